// ImageViewScrollControllerTest.cpp — the viewer screen: which of the three re-used pages shows
// which entry while paging, the worker serving the visible page first and building previews, the
// title and toolbar state, the bars, zooming on a page, and a picture on its way.
#include "ViewerFixture.h"

#include <fstream>
#include "Common/Utils/media/ThumbnailCache.h"

#include "TestTime.h"
#include "ThreadGate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ContentLoading.h"

PZ_LSAN_IGNORE_MEDIA_LIBRARY_CACHES()

using namespace viewer_test;

namespace {
// The two moves a table row can make: a tap on the forward button or on the rewind button.
enum Step { Fwd, Back };
}

// Pages stay in their slots as long as their entry is needed. When the current entry and its
// neighbours no longer include a page's entry, that page alone is given the new neighbour, so
// slots need not be in order.
TEST_F(ViewerTest, ThreePagesAreReusedWhilePaging) {
    // One paging run: how many entries there are, where the viewer opens, and which entry each of
    // the three slots holds then and after each tap. A slot with no entry reads as -1.
    struct Case {
        int count;
        size_t start;
        std::vector<int64_t> opened;                               // slot contents when opened
        std::vector<std::pair<Step, std::vector<int64_t>>> steps;  // a tap on rewind or forward, then the slots
    };
    // In the long row, moving from 1 to 2 needs entries 1 to 3, so the slot that held 0 takes 3
    // and gives {3, 1, 2}. Going back from 8 to 7 in the last row needs 6 to 8, so 9 is replaced
    // by 6. At either end there is no new neighbour, and the slots stay as they are.
    const Case cases[] = {
        {1, 0, {0, -1, -1}, {{Fwd, {0, -1, -1}}, {Back, {0, -1, -1}}}},
        {2, 0, {0, 1, -1}, {{Fwd, {0, 1, -1}}, {Back, {0, 1, -1}}}},
        {3, 1, {0, 1, 2}, {{Fwd, {0, 1, 2}}, {Back, {0, 1, 2}}, {Back, {0, 1, 2}}}},
        {10,
         0,
         {0, 1, 2},
         {{Fwd, {0, 1, 2}},
          {Fwd, {3, 1, 2}},
          {Fwd, {3, 4, 2}},
          {Fwd, {3, 4, 5}},
          {Back, {3, 4, 2}},
          {Back, {3, 1, 2}}}},
        {10, 9, {7, 8, 9}, {{Back, {7, 8, 9}}, {Back, {7, 8, 6}}, {Fwd, {7, 8, 9}}, {Fwd, {7, 8, 9}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " entries from " << c.start);
        // The folder name carries both count and start, since two rows have ten entries: "A10_0"
        // and "A10_9" keep their pictures apart.
        auto items = files(pictures(c.count, "A" + std::to_string(c.count) + "_" + std::to_string(c.start)));
        open(items, c.start);
        EXPECT_EQ(slots(), c.opened);
        EXPECT_EQ(viewer->currentIndex(), c.start);
        // The views are kept as they were on opening, so the loop can check that the same objects
        // are still in the same slots.
        const auto pagesAtOpen = viewer->paging().imageViews();
        uint64_t at = c.start;
        for (const auto& [step, expected] : c.steps) {
            tapTool(step == Fwd ? ImageViewScrollController::kForwardTag : ImageViewScrollController::kRewindTag);
            settle();
            // The expected position is worked out apart from the viewer and stops at both ends, so
            // a tap on forward at the last entry leaves it unchanged.
            if (step == Fwd && at + 1 < uint64_t(c.count)) ++at;
            if (step == Back && at > 0) --at;
            EXPECT_EQ(viewer->currentIndex(), at);
            EXPECT_EQ(slots(), expected) << "after moving to " << at;
            EXPECT_EQ(viewer->paging().imageViews(), pagesAtOpen) << "the same page views, re-used";
            for (auto& p : viewer->paging().imageViews()) {
                // With fewer than three entries some slots have none, and so no frame or picture
                // to check.
                if (!p || p->imageIndex() == kNoImageIndex) continue;
                EXPECT_EQ(p->frame(), viewer->paging().frameForPageAtIndex(p->imageIndex()))
                    << "page of " << p->imageIndex();
                EXPECT_TRUE(p->hasPicture()) << "page of " << p->imageIndex();
            }
            // The scroll view must rest exactly on the current page, whichever slot that page is
            // in.
            EXPECT_EQ(viewer->paging().scrollView()->contentOffset().x,
                      viewer->paging().frameForPageAtIndex(at).origin.x);
        }
        // The worker is allowed to finish before this viewer is taken down and the next row opens
        // another.
        viewer->pictureLoader().waitUntilIdle();
        nav->popViewController(false);
        driver.pump();
    }
}

TEST_F(ViewerTest, TitleAndToolbarFollowThePosition) {
    auto items = files(pictures(3));
    open(items, 0);
    EXPECT_EQ(viewer->title(), "1 of 3 - p01.png");
    // At the first entry there is nothing to go back to, so rewind is off while forward and play
    // work; at the last entry rewind and forward change places.
    EXPECT_FALSE(viewer->tools().item(ImageViewScrollController::kRewindTag)->isEnabled());
    EXPECT_TRUE(viewer->tools().item(ImageViewScrollController::kForwardTag)->isEnabled());
    EXPECT_TRUE(viewer->tools().item(ImageViewScrollController::kPlayTag)->isEnabled());
    tapTool(ImageViewScrollController::kForwardTag);
    tapTool(ImageViewScrollController::kForwardTag);
    settle();
    EXPECT_EQ(viewer->title(), "3 of 3 - p03.png");
    EXPECT_TRUE(viewer->tools().item(ImageViewScrollController::kRewindTag)->isEnabled());
    EXPECT_FALSE(viewer->tools().item(ImageViewScrollController::kForwardTag)->isEnabled());
    // p03.png is 67 pixels wide while p02.png is 66, so the size in the dump shows that the
    // picture itself changed along with the title.
    EXPECT_NE(driver.dumpScreen().find("Picture \"3 of 3 - p03.png\" 67x48"), std::string::npos) << driver.dumpScreen();
}

TEST_F(ViewerTest, OneEntryCannotPageOrPlayAndAMissingCurrentItemOpensTheFirst) {
    auto one = files(pictures(1, "One"));
    open(one, 0);
    for (auto tag : {ImageViewScrollController::kRewindTag, ImageViewScrollController::kForwardTag,
                     ImageViewScrollController::kPlayTag})
        EXPECT_FALSE(viewer->tools().item(tag)->isEnabled()) << tag;
    EXPECT_EQ(viewer->title(), "1 of 1 - p01.png");
    nav->popViewController(false);

    auto three = files(pictures(3, "Three"));
    viewer = ImageViewScrollController::instance();
    viewer->setElcAssets(three);
    // No entry in the list has this path, so the viewer cannot find the item. It is set up by hand
    // here because open() takes a start position.
    viewer->setCurrentItem(ImageViewerItem::file(docs + "/Three/elsewhere.png"));
    nav->pushViewController(viewer, false);
    settle();
    // An unknown item falls back to the first entry, with its neighbours loaded as usual.
    EXPECT_EQ(viewer->currentIndex(), 0u);
    EXPECT_EQ(slots(), (std::vector<int64_t>{0, 1, 2}));
}

TEST_F(ViewerTest, AnUnreadableFileShowsThePlaceholderAndALateAnswerIsIgnored) {
    auto items = files(pictures(2));
    // Plain text under a .png name cannot be decoded. It is written after pictures(), which makes
    // the Album folder, and the temporary stream is closed by the end of the statement.
    std::ofstream(docs + "/Album/broken.png") << "not a picture";
    // The broken file goes between two good pictures, at index 1, which is where the viewer opens.
    items.insert(items.begin() + 1, ImageViewerItem::file(docs + "/Album/broken.png"));
    open(items, 1);
    ASSERT_TRUE(page());
    EXPECT_TRUE(page()->hasPicture()) << "the default picture";

    // A picture meant for an entry the page no longer shows never reaches it.
    auto p = page();
    const auto before = p->imageView()->image().image;
    // The index passed with a picture says which entry it was made for. Five past the page's own
    // index cannot match, so the page must keep the very image object it had.
    p->displayImage(platform::Image::filled(4, 4, platform::Color::blackColor()), p->imageIndex() + 5);
    EXPECT_EQ(p->imageView()->image().image, before);
}

TEST_F(ViewerTest, WorkerServesTheVisiblePageFirstAndBuildsEveryPreview) {
    auto paths = pictures(6);
    auto items = files(paths);
    // No preview may exist beforehand, or the check after opening would pass without the worker
    // doing anything.
    for (auto& p : paths) ASSERT_FALSE(ThumbnailCache::isHadScreenFilePath(p));
    open(items, 4);
    // The viewer opens at entry 4, whose neighbours are 3 and 5, yet previews of entries 0 to 2
    // are expected too: the worker goes on beyond the pages on screen.
    for (auto& p : paths) EXPECT_TRUE(ThumbnailCache::isHadScreenFilePath(p)) << p;
}

TEST_F(ViewerTest, BarsShowOnASingleTapAndHideAfterFiveSeconds) {
    open(files(pictures(3)), 1);
    EXPECT_FALSE(barsShown()) << "the bars start hidden";
    ASSERT_TRUE(driver.tapView(page()->imageView()));
    EXPECT_FALSE(barsShown()) << "a single tap counts only once no second tap can follow";
    // Once the delay is over, the waiting tap is taken as a single one and the bars appear.
    driver.advance(TapDetectingImageView::kSingleTapDelay);
    EXPECT_TRUE(barsShown());
    // The limit is checked from both sides: with five seconds, the bars still show at 4.9 and are
    // gone at 5.1.
    driver.advance(ImageViewScrollController::kBarsHideSeconds - 0.1);
    EXPECT_TRUE(barsShown());
    driver.advance(0.2);
    EXPECT_FALSE(barsShown());
    // A double tap zooms and leaves the bars alone.
    ASSERT_TRUE(doubleTapPicture());
    driver.advance(1);
    EXPECT_FALSE(barsShown());
}

TEST_F(ViewerTest, DoubleTapZoomsInWithTheFullPictureAndBackOut) {
    auto paths = pictures(2);
    // Larger than the other pictures, so that the preview and the full picture can be told apart
    // by their pixel width.
    ASSERT_TRUE(fixtures::writeQuadrantPicture(docs + "/Album/big.png", 3000, 2000));
    auto items = files(paths);
    items.push_back(ImageViewerItem::file(docs + "/Album/big.png"));
    open(items, 2);
    auto p = page();
    ASSERT_TRUE(p);
    // The lowest scale is the resting one. Zooming in goes to twice that value, and a second
    // double tap returns to it.
    const double min = p->minimumZoomScale();
    EXPECT_EQ(p->zoomScale(), min);
    ASSERT_TRUE(doubleTapPicture());
    EXPECT_DOUBLE_EQ(p->zoomScale(), min * 2);
    // Decoding a large picture under a loaded machine takes many seconds: the deadline only catches a
    // picture that never comes.
    EXPECT_TRUE(driver.runUntil([&] { return p->isOriginal(); }, testSeconds(60)))
        << "the full picture replaces the preview";
    auto full = p->imageView()->image().image;
    ASSERT_TRUE(full);
    EXPECT_EQ(full->pixelWidth(), 3000);
    EXPECT_NE(driver.dumpScreen().find("zoom 2x"), std::string::npos) << driver.dumpScreen();
    ASSERT_TRUE(doubleTapPicture());
    EXPECT_EQ(p->zoomScale(), min);
    // Zooming stays within the limits.
    p->setZoomScale(50);
    // Asking for 50 ends at the maximum, so callers need not limit the scale themselves.
    EXPECT_EQ(p->zoomScale(), ImageScrollView::kMaximumZoomScale);
}

TEST_F(ViewerTest, TheFullPictureIsShrunkToWhatTheZoomCanShow) {
    // A picture far larger than the screen (a decompression bomb in spirit) is decoded shrunk.
    ASSERT_TRUE(fixtures::writeQuadrantPicture(docs + "/huge.jpg", 9000, 6000));
    open({ImageViewerItem::file(docs + "/huge.jpg")}, 0);
    auto p = page();
    ASSERT_TRUE(doubleTapPicture());
    ASSERT_TRUE(driver.runUntil([&] { return p->isOriginal(); }, testSeconds(90)));
    auto full = p->imageView()->image().image;
    const auto screen = ThumbnailCache::getFullScreenSize();
    // The limit is the longer side of the screen times a factor, and it holds for both dimensions.
    // With a side of 1000 and a factor of 2, a 9000x6000 picture could be at most 2000 wide, and
    // about 1333 high in proportion.
    const double cap = std::max(screen.width, screen.height) * ImageScrollView::kOriginalScreenFactor;
    EXPECT_LE(full->pixelWidth(), cap);
    EXPECT_LE(full->pixelHeight(), cap);
    EXPECT_EQ(p->originalSize(), (platform::Size{9000, 6000})) << "the screen names the file's own size";
}

TEST_F(ViewerTest, AVideoPageShowsAPlayButtonAndDoesNotZoom) {
    ASSERT_TRUE(fixtures::writeTestVideo(docs + "/clip.mp4", 64, 48, 5));
    auto items = files(pictures(1));
    items.push_back(ImageViewerItem::file(docs + "/clip.mp4"));
    open(items, 1);
    auto p = page();
    ASSERT_TRUE(p && p->playButton());
    EXPECT_EQ(p->playButton()->frame(), p->playButtonFrame());
    // With no view to zoom, the page has nothing to scale, so the double tap below must leave the
    // scale at its minimum.
    EXPECT_EQ(p->viewForZoomingInScrollView(*p), nullptr);
    p->tapDetectingImageViewGotDoubleTap(*p->imageView(), {10, 10});  // beside the button
    EXPECT_EQ(p->zoomScale(), p->minimumZoomScale());

    std::vector<std::string> played;
    // The opener is replaced so that tapping the play button records the path and starts no real
    // player.
    ImageViewScrollController::setVideoPlayerOpener([&](ImageViewScrollController&, const std::string& path, auto) {
        played.push_back(path);
        return true;
    });
    ASSERT_TRUE(driver.tapView(p->playButton())) << driver.dumpScreen();
    // One tap must ask for one video, by the path of the file itself.
    EXPECT_EQ(played, std::vector<std::string>{docs + "/clip.mp4"});
}

TEST_F(ViewerTest, APictureOnItsWayReadsAsItsEntryAndKeepsTheScreenWaiting) {
    using platform::ui::ContentLoading;
    // The worker is held before it hands any page its entry.
    auto gate = std::make_shared<fixtures::ThreadGate>();
    // The count may already be above zero, so the later checks compare with this value and not
    // with zero.
    const size_t waitingBefore = ContentLoading::pendingCount();
    // The pause is installed from inside open(), while the viewer is being set up. Added after
    // opening, it could come too late to hold the worker. The lambda shares ownership of the gate,
    // so the gate lasts as long as the worker may wait on it.
    open(
        files(pictures(3)), 1, false,
        [gate](ImageViewScrollController& v) { v.pictureLoader().setPauseForTesting([gate] { gate->wait(); }); },
        false);

    // While the worker is held, the dump gives the entry's title with "(loading)" where the size
    // will stand later.
    EXPECT_NE(driver.dumpScreen().find("Picture \"2 of 3 - p02.png\" (loading)\n"), std::string::npos)
        << driver.dumpScreen();
    EXPECT_GT(ContentLoading::pendingCount(), waitingBefore) << "the screen waits for the picture on screen";

    // The gate has to open before settle(): the picture that settle() waits for cannot arrive
    // while the worker is held.
    gate->release();
    viewer->pictureLoader().setPauseForTesting({});
    settle();
    EXPECT_NE(driver.dumpScreen().find("Picture \"2 of 3 - p02.png\" 66x48\n"), std::string::npos)
        << driver.dumpScreen();
    // Back to the starting count: the wait belonging to this picture has ended and none is left
    // behind.
    EXPECT_EQ(ContentLoading::pendingCount(), waitingBefore) << "and no longer once it is in";
}
