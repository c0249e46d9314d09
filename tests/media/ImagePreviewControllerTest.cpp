// ImagePreviewControllerTest.cpp — the simple picture preview: pictures shrunk to the screen,
// previous and next by buttons and swipes (not while zoomed), the sheet without Print where the
// device cannot print, and the on-demand flavour that fetches through its delegate and deletes
// only its own temporary copies.
#include "ViewerFixture.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "Common/Utils/services/TempDirectoryUtil.h"
#include "TestFiles.h"
#include "media/OnlineImagePreviewController.h"
#include "platform/print/PrintInteractionController.h"
#include "platform/ui/controllers/DocumentInteractionController.h"
#include "platform/ui/input/SwipeGestureRecognizer.h"

using namespace viewer_test;

namespace {
// Keeps the preview under test, so the gesture helper can reach its picture view. Call show()
// before swipe(), which uses the pointer without checking it.
class ImagePreviewTest : public ViewerTest {
public:
    void show(const std::shared_ptr<ImagePreviewController>& p) {
        preview = p;
        mount(p);
    }
    // Looks through the recognizers on the picture view and stops at the first swipe recognizer
    // that accepts the direction, so one call pages once at most. If none accepts it, nothing is
    // paged. The pump then lets the screen catch up before the test looks at it.
    void swipe(platform::ui::SwipeDirection d) {
        for (auto& g : preview->imageViewPreview()->gestureRecognizers())
            if (auto s = std::dynamic_pointer_cast<platform::ui::SwipeGestureRecognizer>(g); s && s->swipe(d)) break;
        driver.pump();
    }
    std::shared_ptr<ImagePreviewController> preview;
};

// Stands in for the source of online pictures: it maps names to local paths and records the
// requests in order. The lock guards both containers, so requests may come from another thread.
struct Fetcher : IImagePreviewDelegate {
    std::map<std::string, std::string> paths;
    std::vector<std::string> asked;
    std::mutex m;
    std::string loadImagePreviewByPath(const std::string& name) override {
        std::lock_guard lock(m);
        asked.push_back(name);
        // The map's index operator adds an empty path for an unknown name, so such a request
        // returns an empty string and does not throw.
        return paths[name];
    }
};
}  // namespace

TEST_F(ImagePreviewTest, PicturesAreShrunkToTheScreenAndPagedByButtonsAndSwipes) {
    const auto screen = ImagePreviewController::screenRealSize();
    // Twice the longer side of the screen makes sure that shrinking is needed. If that side were
    // 1000 pixels, the file would be 2000x1000 and the fitted picture 1000 wide.
    const int big = int(std::max(screen.width, screen.height) * 2);
    ASSERT_TRUE(fixtures::writeQuadrantPicture(docs + "/big.jpg", big, big / 2));
    ASSERT_TRUE(fixtures::writeQuadrantPicture(docs + "/small.png", 40, 30));
    auto p = ImagePreviewController::instance();
    p->setFiles({docs + "/big.jpg", docs + "/small.png"});
    show(p);
    EXPECT_EQ(p->title(), "[1/2]big.jpg");
    auto shown = p->imageViewPreview()->image().image;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixelWidth(), int(std::max(screen.width, screen.height))) << "fitted to the screen's pixels";

    // A swipe to the left goes forward, as the Next button would.
    swipe(platform::ui::SwipeLeft);
    EXPECT_EQ(p->currentIndex(), 1u);
    EXPECT_EQ(p->title(), "[2/2]small.png");
    EXPECT_EQ(p->imageViewPreview()->image().image->pixelWidth(), 40) << "a smaller picture as it is";
    ASSERT_TRUE(driver.tapBarItemWithTag(ImagePreviewController::kPreviousTag)) << driver.dumpScreen();
    EXPECT_EQ(p->currentIndex(), 0u);
    // Item 1 of the toolbar is the previous button.
    EXPECT_FALSE(p->toolbarItems()[1]->isEnabled()) << "no previous at the first";

    // Zoomed in, swipes do nothing.
    p->tapDetectingImageViewGotDoubleTap(*p->imageViewPreview(), {10, 10});
    EXPECT_EQ(p->imageScrollView()->zoomScale(), 2);
    // The first of two pictures is showing, so this swipe would move to index 1 if it were obeyed.
    // Staying at 0 shows that it was ignored, not that there was nowhere to go.
    swipe(platform::ui::SwipeLeft);
    EXPECT_EQ(p->currentIndex(), 0u);
}

TEST_F(ImagePreviewTest, TheSheetLeavesOutPrintWhereTheDeviceCannotPrint) {
    ASSERT_TRUE(fixtures::writeQuadrantPicture(docs + "/a.png", 40, 30));
    // Printing is switched off before the sheet is built, because the sheet's buttons depend on
    // it.
    platform::print::PrintInteractionController::setPrintingAvailable(false);
    auto p = ImagePreviewController::instance();
    p->setFiles({docs + "/a.png"});
    show(p);
    p->actionItem();
    auto sheet = driver.topAlert();
    ASSERT_TRUE(sheet);
    std::vector<std::string> titles;
    for (int64_t i = 0; i < sheet->numberOfButtons(); ++i) titles.push_back(sheet->buttonTitleAtIndex(i));
    // The whole list is compared, so the order counts as well as the missing Print.
    EXPECT_EQ(titles, (std::vector<std::string>{"Open In...", "Email", "Cancel"}));
    driver.answerAlert("Cancel");
    // The setting is static and would otherwise carry over to later tests in the same process.
    platform::print::PrintInteractionController::setPrintingAvailable(true);
}

// No screen of the product opens the preview: it is presented here, and then worked by finger.
TEST_F(ImagePreviewTest, OpenInHandsThePictureOnScreenToTheChosenApplication) {
    ASSERT_TRUE(fixtures::writeQuadrantPicture(docs + "/a.png", 40, 30));
    // The two sizes differ, so the contents of a.png and b.png differ as well and the final
    // comparison can tell which one was handed over.
    ASSERT_TRUE(fixtures::writeQuadrantPicture(docs + "/b.png", 30, 20));
    const auto shared = platform::ui::DocumentInteractionController::sharedFolder();
    auto p = ImagePreviewController::instance();
    p->setFiles({docs + "/a.png", docs + "/b.png"});
    show(p);
    // Moving to the second picture first lets the test tell "the one on screen" from "the first in
    // the list".
    swipe(platform::ui::SwipeLeft);
    ASSERT_EQ(p->currentIndex(), 1u);
    const struct {
        const char* choice;
        bool handed;
    } cases[] = {{"Cancel", false}, {"Files", true}};
    // The order of the cases matters. Cancel comes first, while b.png is not yet in the shared
    // folder; after Files it stays there, and a later Cancel could no longer be seen to do
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        ASSERT_TRUE(driver.tapBarItem("Action")) << driver.dumpScreen();
        driver.pump();
        ASSERT_TRUE(driver.answerAlert("Open In...")) << driver.dumpScreen();
        driver.pump();
        const std::string menu = driver.dumpScreen();
        EXPECT_NE(menu.find("b.png"), std::string::npos) << "the menu is about the picture on screen\n" << menu;
        ASSERT_TRUE(driver.answerAlert(c.choice)) << menu;
        driver.pump();
        // With an error code, exists() reports a failure as false and does not throw, so the check
        // also works when the shared folder is not there.
        std::error_code ec;
        EXPECT_EQ(std::filesystem::exists(shared / "b.png", ec), c.handed);
        EXPECT_FALSE(std::filesystem::exists(shared / "a.png", ec));
    }
    EXPECT_EQ(fixtures::readText(shared / "b.png"), fixtures::readText(docs + "/b.png"));
}

TEST_F(ImagePreviewTest, OnlinePicturesAreFetchedOnDemandAndOnlyTemporaryCopiesAreDeleted) {
    // The copy gets a folder of its own below the temporary folder. The clean-up is expected to
    // remove that whole folder, not just the picture.
    const std::string tempCopy = TempDirectoryUtil::tempDirectoryGUID() + "/remote.png";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(tempCopy, 40, 30));
    fs::create_directories(docs + "/Keep");
    ASSERT_TRUE(fixtures::writeQuadrantPicture(docs + "/Keep/local.png", 40, 30));
    auto fetcher = std::make_shared<Fetcher>();
    // "one" leads to a temporary copy and "two" to a file in the documents, so a single clean-up
    // meets both kinds.
    fetcher->paths = {{"one", tempCopy}, {"two", docs + "/Keep/local.png"}};
    auto p = OnlineImagePreviewController::instance();
    // Neither picture has a path yet. The names set next, in the same order, are what the delegate
    // is asked for.
    p->setFiles({std::nullopt, std::nullopt});
    p->setFilesName({"one", "two"});
    p->setDelegate(fetcher);
    show(p);
    // Fetching goes on after show() returns, so the test waits for both the end of the fetch and a
    // picture on the page, for ten seconds at most.
    ASSERT_TRUE(driver.runUntil([&] { return !p->isFetching() && p->imageViewPreview()->hasImage(); }, 10));
    driver.pump();
    // The fetched path fills the empty entry, and the title then takes its name from that path:
    // "remote.png", not the requested "one".
    EXPECT_EQ(p->files()[0], tempCopy);
    EXPECT_EQ(p->title(), "[1/2]remote.png");
    p->fowardImage();
    ASSERT_TRUE(driver.runUntil([&] { return !p->isFetching() && p->files()[1].has_value(); }, 10));
    driver.pump();
    EXPECT_EQ(fetcher->asked, (std::vector<std::string>{"one", "two"}));

    // Both entries hold a path by now, so what is deleted has to be decided by where each file
    // lies.
    p->removeTempFiles();
    EXPECT_FALSE(fs::exists(fs::path(tempCopy).parent_path())) << "the fetched copy's own folder goes";
    EXPECT_TRUE(fs::exists(docs + "/Keep/local.png")) << "a folder outside the temporary folder stays";
    // Removing the copy's folder must stop there: the temporary folder above it is still needed.
    EXPECT_TRUE(fs::exists(TempDirectoryUtil::tempDirectory()));
}

TEST_F(ImagePreviewTest, ATapShowsTheBarsForSixSecondsAndAnotherPictureBringsThemBack) {
    ASSERT_TRUE(fixtures::writeQuadrantPicture(docs + "/a.png", 40, 30));
    ASSERT_TRUE(fixtures::writeQuadrantPicture(docs + "/b.png", 40, 30));
    auto p = ImagePreviewController::instance();
    p->setFiles({docs + "/a.png", docs + "/b.png"});
    show(p);
    auto nav = p->navigationController();
    ASSERT_TRUE(nav);
    // True only when both bars show, so either one missing counts as not shown.
    auto barsShown = [&] { return !nav->isNavigationBarHidden() && !nav->isToolbarHidden(); };
    EXPECT_FALSE(barsShown()) << "the first appearance hides them";
    // A tap takes effect after the time in which a second tap could still make it a double tap, so
    // the helper moves the clock on by that delay.
    auto tapPicture = [&] {
        ASSERT_TRUE(driver.tapView(p->imageViewPreview())) << driver.dumpScreen();
        driver.advance(TapDetectingImageView::kSingleTapDelay);
    };
    tapPicture();
    EXPECT_TRUE(barsShown());
    // The two steps straddle the limit. With six seconds, the bars are checked at 5.9, still
    // shown, and at 6.1, gone.
    driver.advance(ImagePreviewController::kBarsHideSeconds - 0.1);
    EXPECT_TRUE(barsShown()) << "a second longer than the album's viewer";
    driver.advance(0.2);
    EXPECT_FALSE(barsShown());

    // A second tap hides them at once, and nothing shows them again.
    tapPicture();
    tapPicture();
    EXPECT_FALSE(barsShown());
    // Twice the hiding time passes, so nothing left waiting from the earlier taps may bring the
    // bars back.
    driver.advance(ImagePreviewController::kBarsHideSeconds * 2);
    EXPECT_FALSE(barsShown());

    // Moved on while they are hidden, the bars come back for a while.
    swipe(platform::ui::SwipeLeft);
    EXPECT_EQ(p->currentIndex(), 1u);
    EXPECT_TRUE(barsShown());
    // Bars brought back by paging get the same time limit as bars brought back by a tap.
    driver.advance(ImagePreviewController::kBarsHideSeconds + 0.1);
    EXPECT_FALSE(barsShown());
}
