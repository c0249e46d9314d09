// The MHT viewer with the application's isSupportViewMht switch on: opened from the browser, it
// shows the decoded page with its picture read from the written folder; "Convert to source files"
// copies the folder into the browser's folder under a free name, decodes again when the staging
// copy has been emptied, and says when it failed; closing while decoding loads nothing.
#include "viewers/mht/MhtViewController.h"

#include <gtest/gtest.h>

#include "../MhtFixtures.h"
#include "../WebScreenFixture.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "TestFiles.h"
#include "app/shell/CommonApplication.h"
#include "browser/BrowserServices.h"
#include "browser/FileManagerController.h"
#include "viewers/ViewersBrowserService.h"
#include "viewers/engine/MhtFormatParser.h"

using namespace web_test;
namespace ui = platform::ui;

namespace {

// The product switch on; the file browser is the test's navigation stack.
class SwitchOnApp : public CommonApplication {
public:
    bool isSupportViewMht() const override { return true; }
    std::shared_ptr<ui::NavigationController> getFileNavigationController() const override { return nav.lock(); }
    std::weak_ptr<ui::NavigationController> nav;
};

std::string savedPage() {
    mht_test::Mht m;
    m.parts.push_back({{{"Content-Type", "text/html; charset=utf-8"},
                        {"Content-Transfer-Encoding", "quoted-printable"},
                        {"Content-Location", "http://www.example.com/a/page.htm"}},
                       "<html><head><title>Saved page</title></head><body><p>Hello =E2=82=AC</p>"
                       "<a href=3D\"http://www.example.com/a/img/p.png\">picture</a>"
                       "<img src=3D\"http://www.example.com/a/img/p.png\"></body></html>"});
    m.parts.push_back({{{"Content-Type", "image/png"},
                        {"Content-Transfer-Encoding", "base64"},
                        {"Content-Location", "http://www.example.com/a/img/p.png"}},
                       mht_test::base64Lines(mht_test::pictureBytes())});
    return m.text();
}

class MhtViewerTest : public WebScreenTest {
public:
    void SetUp() override {
        WebScreenTest::SetUp();
        BrowserServices::reset();
        BrowserServices::setViewers(std::make_shared<ViewersBrowserService>());
        app = std::make_shared<SwitchOnApp>();
        app->nav = rootNav;
        ui::Application::shared().setDelegate(app);
        fs::create_directories(path("Docs/page"));  // "page" is taken: a conversion makes "page 2"
        file = write("Docs/page.mht", savedPage());
        browser = std::make_shared<FileManagerController>();
        browser->setFolder("/Docs");
        rootNav->pushViewController(browser, false);
        driver.pump();
    }
    void TearDown() override {
        if (viewer) driver.runUntil([&] { return !viewer->currentThread(); }, 20);
        ui::Application::shared().setDelegate(nullptr);
        BrowserServices::reset();
        WebScreenTest::TearDown();
    }

    // Taps the file's row in the browser and waits for the page.
    void open() {
        const auto& sections = browser->sectionsArray();
        for (size_t s = 0; s < sections.size(); ++s)
            for (size_t r = 0; r < sections[s].size(); ++r)
                if (FileUtil::getFileName(sections[s][r]) == "page.mht") {
                    ASSERT_TRUE(driver.tapRow(int64_t(s), int64_t(r)));
                }
        driver.pump();
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(rootNav->presentedViewController());
        ASSERT_TRUE(nav) << driver.dumpScreen();
        viewer = std::dynamic_pointer_cast<MhtViewController>(nav->topViewController());
        ASSERT_TRUE(viewer) << driver.dumpScreen();
        waitIdle();
    }
    void waitIdle() {
        ASSERT_TRUE(driver.runUntil([&] { return !viewer->currentThread(); }, 20));
        settle();
    }
    bool convert() {
        if (!driver.tapBarItem("Action")) return false;
        driver.pump();
        if (!driver.answerAlert(BasicLocalizedString("Convert to source files"))) return false;
        driver.pump();
        waitIdle();
        return true;
    }

    std::shared_ptr<SwitchOnApp> app;
    std::shared_ptr<FileManagerController> browser;
    std::shared_ptr<MhtViewController> viewer;
    std::string file;
};

}  // namespace

TEST_F(MhtViewerTest, OpensFromTheBrowserAndShowsThePageWithItsPictureFromTheWrittenFolder) {
    open();
    const auto& doc = viewer->webView()->document();
    EXPECT_EQ(doc.title, "Saved page");
    EXPECT_NE(doc.text.find("Hello \xE2\x82\xAC"), std::string::npos) << doc.text;
    ASSERT_EQ(doc.links.size(), 1u);
    EXPECT_EQ(doc.links[0].href, "img/p.png");
    const auto picture = platform::URL::filePathOf(doc.links[0].url);
    ASSERT_TRUE(picture) << doc.links[0].url;
    EXPECT_EQ(fixtures::readText(*picture), mht_test::pictureBytes());
    EXPECT_TRUE(platform::SafePath::isWithin(MhtFormatParser::mhtTempDirectory(), *picture)) << *picture;
    EXPECT_EQ(viewer->navigationItem().title(), "page.mht");
    EXPECT_TRUE(viewer->isCanCanceled());
    EXPECT_FALSE(viewer->isSearching()) << "the busy overlay is gone";

    // A second opening empties what the first one wrote.
    const std::string first = viewer->tempPath();
    ASSERT_TRUE(driver.tapBarItem("Cancel"));
    driver.advance(1);
    open();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(viewer->tempPath() + "/index.html"));
}

TEST_F(MhtViewerTest, ConvertToSourceFilesCopiesTheFolderUnderAFreeNameAndSaysWhere) {
    open();
    ASSERT_TRUE(convert());
    EXPECT_EQ(mht_test::tree(path("Docs/page 2")), (std::set<std::string>{"index.html", "img/p.png"}));
    EXPECT_NE(screenText().find("Save the File To/Docs/page 2"), std::string::npos) << screenText();
    EXPECT_TRUE(fs::is_empty(path("Docs/page")));

    // The staging folder is emptied by every start and stop of the share server: the file is
    // decoded again, straight into the new folder.
    FileUtil::removeUITempDirectory();
    driver.advance(5);
    ASSERT_TRUE(convert());
    EXPECT_EQ(mht_test::tree(path("Docs/page 3")), (std::set<std::string>{"index.html", "img/p.png"}));
    EXPECT_NE(fixtures::readText(path("Docs/page 3/index.html")).find("href=\"img/p.png\""), std::string::npos);

    // Nothing to copy and nothing to decode: a failure is reported and nothing is left behind.
    FileUtil::removeUITempDirectory();
    fs::remove(file);
    driver.advance(5);
    ASSERT_TRUE(convert());
    EXPECT_FALSE(fs::exists(path("Docs/page 4")));
    EXPECT_NE(screenText().find(BasicLocalizedString("SaveFailed")), std::string::npos) << screenText();
}

TEST_F(MhtViewerTest, TheActionButtonTogglesTheSheetAndWaitsForALoad) {
    open();
    ASSERT_TRUE(driver.tapBarItem("Action"));
    driver.pump();
    ASSERT_TRUE(viewer->actionSheet());
    EXPECT_EQ(viewer->actionSheet()->tag(), MhtViewController::kActionSheetTag);
    EXPECT_EQ(viewer->actionSheet()->numberOfButtons(), 2);
    EXPECT_EQ(viewer->actionSheet()->buttonTitleAtIndex(1), BasicLocalizedString("Cancel"));
    viewer->actionItemText();  // the button again while the sheet is open
    driver.pump();
    EXPECT_FALSE(viewer->actionSheet());
    EXPECT_FALSE(driver.topAlert());

    ui::Application::shared().setNetworkActivityIndicatorVisible(true);  // a load is running
    viewer->actionItemText();
    EXPECT_FALSE(viewer->actionSheet());
    ui::Application::shared().setNetworkActivityIndicatorVisible(false);
}

TEST_F(MhtViewerTest, ClosingWhileDecodingLoadsNothing) {
    auto screen = MhtViewController::instance();
    screen->setUrl(platform::URL::fileURLWithPath(file));
    screen->setIsCanCanceled(true);
    auto nav = ui::NavigationController::create(screen);
    root->presentViewController(nav, false);  // the view loads: the decoding starts
    auto worker = screen->currentThread();
    ASSERT_TRUE(worker);
    screen->cancelAct();  // before the worker could hand anything over
    EXPECT_TRUE(worker->isCancelled());
    ASSERT_TRUE(driver.runUntil([&] { return worker->isFinished(); }, 20));
    driver.advance(1);
    settle();
    EXPECT_TRUE(screen->tempPath().empty());
    EXPECT_TRUE(!screen->webView() || screen->webView()->document().title.empty());
}

TEST_F(MhtViewerTest, ConvertBeforeAnyDecodingDoesNothing) {
    auto screen = MhtViewController::instance();
    screen->copyToFileManager();
    EXPECT_FALSE(screen->currentThread());
    EXPECT_FALSE(fs::exists(path("Docs/page 2")));
}
