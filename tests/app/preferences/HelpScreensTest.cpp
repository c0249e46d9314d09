// HelpScreensTest.cpp — the instructions page (the bundled help in a web view, its history buttons
// and text sizes on phone and tablet, a failed page) and the help topics (sections read from the
// index, a topic pushed as its page, links that would leave the help folder refused).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PreferencesScreens.h"
#include "app/preferences/HelpCategoryController.h"
#include "app/preferences/WebViewHelpController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/web/WebView.h"

namespace ui = platform::ui;

namespace {

class HelpScreensTest : public PreferencesScreens {
protected:
    void TearDown() override {
        platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
        HelpCategoryController::setPageScreenFactory(nullptr);
        PreferencesScreens::TearDown();
    }
    // The instructions page as the settings row opens it: the root of a stack of its own.
    std::shared_ptr<WebViewHelpController> showInstructions(const std::string& address = {}) {
        auto help = WebViewHelpController::instance();
        help->setFullpath(address);
        show(help);
        settle(*help);
        return help;
    }
    // Runs the loop until the page has ended loading.
    void settle(const WebViewHelpController& help) {
        ASSERT_TRUE(driver->runUntil([&] { return help.defaultWebView() && !help.defaultWebView()->isLoading(); }));
        driver->pump();
    }
    // "enabled" flags of the toolbar's back, forward, enlarge and decrease items.
    static std::vector<bool> buttons(const WebViewHelpController& help) {
        std::vector<bool> out;
        for (const auto& item : help.toolbarItems())
            if (item->systemItem() != ui::SystemItem::FlexibleSpace) out.push_back(item->isEnabled());
        return out;
    }
    static std::string textSize(const WebViewHelpController& help) {
        return help.defaultWebView()->bodyStyle("webkitTextSizeAdjust");
    }
    static std::string helpPage(const std::string& name) {
        return platform::URL::fileURLWithPath((platform::Bundle::main().resourcePath() / "help" / name).string())
            .absoluteString();
    }
};

// What the topics open in these tests: a screen that only keeps its address.
struct PageScreen : ui::ViewController {
    platform::URL page;
    explicit PageScreen(platform::URL p) : page(std::move(p)) {}
};

}  // namespace

TEST_F(HelpScreensTest, TheInstructionsPageShowsTheBundledHelpAndFollowsItsLinksBackAndForth) {
    auto help = showInstructions();
    const auto web = help->defaultWebView();
    ASSERT_TRUE(web);
    EXPECT_EQ(help->title(), "Instructions");
    EXPECT_EQ(web->currentURL(), helpPage("index.html"));
    EXPECT_NE(driver->dumpScreen().find("link 2 \"Documents and archives\""), std::string::npos)
        << driver->dumpScreen();
    EXPECT_EQ(buttons(*help), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(textSize(*help), "250%") << "a phone opens the page larger";

    std::string why;
    ASSERT_TRUE(ui::tapWebLink(*driver, 2, &why)) << why;
    settle(*help);
    EXPECT_EQ(web->currentURL(), helpPage("files.html"));
    EXPECT_EQ(web->document().title, "Documents and archives");
    EXPECT_EQ(buttons(*help), (std::vector<bool>{true, false, true, true}));
    ASSERT_TRUE(driver->tapBarItem("rewindWeb.png"));
    settle(*help);
    EXPECT_EQ(web->currentURL(), helpPage("index.html"));
    EXPECT_EQ(buttons(*help), (std::vector<bool>{false, true, true, true}));
    ASSERT_TRUE(driver->tapBarItem("forwardWeb.png"));
    settle(*help);
    EXPECT_EQ(web->currentURL(), helpPage("files.html"));
    // At the ends of the history the buttons do nothing.
    help->nextWeb();
    settle(*help);
    EXPECT_EQ(web->currentURL(), helpPage("files.html"));
    EXPECT_TRUE(driver->tapBarItem("Done")) << "shown on its own, it closes with Done";
}

// What the help pages say is what the product does: documents are read inside their archives (no
// route puts one in a folder of the first tab but the editor's own copies), and sharing serves from
// the first launch, with nothing to turn on.
TEST_F(HelpScreensTest, TheHelpPagesSayWhatTheProductDoes) {
    const struct {
        int link;
        const char* title;
        std::vector<const char*> said, notSaid;
    } pages[] = {
        {2,
         "Documents and archives",
         {"An album shows its pictures and videos only", "Documents are read inside their archives", "then View File",
          "\"Text files bak\""},
         {"kept in an album open", "the other folders of the first tab"}},
        {3,
         "Wi-Fi sharing",
         {"serves from the first launch", "\"Open Automatically\" turned off", "(Settings, Authentication)"},
         {"Turn on Wi-Fi sharing"}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.title);
        auto help = showInstructions();
        std::string why;
        ASSERT_TRUE(ui::tapWebLink(*driver, page.link, &why)) << why;
        settle(*help);
        const std::string text = help->defaultWebView()->document().text;
        ASSERT_NE(text.find(page.title), std::string::npos) << text;
        for (const char* s : page.said) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        for (const char* s : page.notSaid) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
    }
}

TEST_F(HelpScreensTest, TextSizeStepsStopAtTheirLimitsAndATabletKeepsTheChosenSize) {
    auto help = showInstructions();
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(driver->tapBarItemWithTag(WebViewHelpController::kEnlargeTag));
    EXPECT_EQ(help->textFontSize(), WebViewHelpController::kMaxTextSize);
    EXPECT_EQ(textSize(*help), "600%");
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(driver->tapBarItemWithTag(WebViewHelpController::kDecreaseTag));
    EXPECT_EQ(help->textFontSize(), WebViewHelpController::kMinTextSize);
    EXPECT_EQ(textSize(*help), "50%");

    // On a tablet the page keeps the size chosen, from page to page.
    platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
    help = showInstructions();
    EXPECT_EQ(help->textFontSize(), 100);
    ASSERT_TRUE(driver->tapBarItemWithTag(WebViewHelpController::kEnlargeTag));
    EXPECT_EQ(textSize(*help), "110%");
    std::string why;
    ASSERT_TRUE(ui::tapWebLink(*driver, 1, &why)) << why;
    settle(*help);
    EXPECT_EQ(help->defaultWebView()->currentURL(), helpPage("albums.html"));
    EXPECT_EQ(help->textFontSize(), 110);
    EXPECT_EQ(textSize(*help), "110%");
}

TEST_F(HelpScreensTest, AfterAFailedPageTheButtonsFollowTheHistory) {
    const auto missing = container_.home() / "no such page.html";
    auto help = showInstructions(platform::URL::fileURLWithPath(missing.string()).absoluteString());
    EXPECT_EQ(buttons(*help), (std::vector<bool>{false, false, true, true}));
    EXPECT_TRUE(help->defaultWebView()->document().text.empty());
    // A page, then the missing one again: back leads to the page.
    help->defaultWebView()->loadRequest(*platform::URL::URLWithString(helpPage("settings.html")));
    settle(*help);
    help->loadData();
    settle(*help);
    EXPECT_EQ(buttons(*help), (std::vector<bool>{true, false, true, true}));
    // Text that is no web address loads nothing.
    help->setFullpath("not an address");
    help->loadData();
    settle(*help);
    EXPECT_EQ(help->defaultWebView()->currentURL(), platform::URL::fileURLWithPath(missing.string()).absoluteString());
}

TEST_F(HelpScreensTest, TopicsComeFromTheIndexAndOpenTheirPageTitledWithTheTopic) {
    std::vector<std::string> asked;
    HelpCategoryController::setPageScreenFactory([&](const platform::URL& page) {
        asked.push_back(page.absoluteString());
        return std::make_shared<PageScreen>(page);
    });
    auto topics = HelpCategoryController::instance();
    show(topics);
    EXPECT_EQ(topics->title(), "Help");
    EXPECT_EQ(rows(*topics->tableView()),
              (std::vector<std::string>{"# Albums and files", "Albums and pictures", "Documents and archives",
                                        "# Sharing", "Wi-Fi sharing", "Settings"}));
    ASSERT_TRUE(driver->tapRowWithText("Wi-Fi sharing"));
    driver->advance(1);
    EXPECT_EQ(asked, (std::vector<std::string>{helpPage("sharing.html")}));
    ASSERT_EQ(nav->topViewController()->title(), "Wi-Fi sharing");
    ASSERT_TRUE(driver->back());
    driver->advance(1);
    // The information button opens the topic too.
    ASSERT_TRUE(driver->tapAccessory(2, 0));
    driver->advance(1);
    EXPECT_EQ(asked.back(), helpPage("settings.html"));
    EXPECT_EQ(nav->topViewController()->title(), "Settings");
}

TEST_F(HelpScreensTest, IndexShapesAndLinksThatWouldLeaveTheHelpFolder) {
    struct Case {
        const char* what;
        const char* html;
        std::vector<std::vector<std::string>> sections;
        std::vector<std::string> headers;
    };
    const Case cases[] = {
        {"no body", "<html><ul><li><a href='a.html'>A</a></li></ul></html>", {}, {}},
        {"not well-formed", "<body><ul><li><a href='a.html'>A</li></ul></body>", {}, {}},
        {"a section whose titles are all empty is left out",
         "<BODY> <ul><li><span>Empty</span><ul><li><a href='x.html'> </a></li></ul></li>"
         "<li><span>B &amp; C</span><ul><li><a href='b.html'>B</a></li><li><a href='c.html'>C "
         "&lt;1&gt;</a></li></ul></li>"
         "<li><a href='d.html'>D</a></li></ul> </BODY>",
         {{"B", "C <1>"}, {"D"}},
         {"B & C", ""}},
    };
    for (const auto& c : cases) {
        auto topics = HelpCategoryController::instance();
        topics->parseHelpIndex(c.html);
        EXPECT_EQ(topics->sectionArray(), c.sections) << c.what;
        EXPECT_EQ(topics->sectionTitle(), c.headers) << c.what;
    }

    int made = 0;
    HelpCategoryController::setPageScreenFactory([&](const platform::URL& page) {
        ++made;
        return std::make_shared<PageScreen>(page);
    });
    auto topics = HelpCategoryController::instance();
    show(topics);
    topics->releaseHelpCategoryController();
    topics->parseHelpIndex(
        "<body><ul><li><a href='../help-other/a.html'>Beside</a></li><li><a href='/etc/passwd'>Absolute</a></li>"
        "<li><a href='../../x.html'>Up</a></li><li><a href='sub/../files.html'>Inside</a></li></ul></body>");
    for (int64_t row = 0; row < 3; ++row) topics->openTopic({row, 0});
    driver->advance(1);
    EXPECT_EQ(made, 0) << "no link leaves the help folder";
    EXPECT_EQ(nav->topViewController(), topics);
    topics->openTopic({3, 0});
    driver->advance(1);
    EXPECT_EQ(made, 1);
    auto page = std::dynamic_pointer_cast<PageScreen>(nav->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->page.absoluteString(), helpPage("files.html"));

    // Without a screen for pages, a topic opens nothing.
    HelpCategoryController::setPageScreenFactory(nullptr);
    topics->openTopic({3, 0});
    driver->advance(1);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(nav->topViewController(), page);
}
