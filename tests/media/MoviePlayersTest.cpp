// MoviePlayersTest.cpp — the two player screens on generated media, opened as the browser and the
// picture viewer open them: the play-next order of a folder, the end of the list, files that do
// not play, Done, leaving the application, and the idle-timer hold back where it was after each.
#include "../browser/BrowserScreenFixture.h"
#include "Common/Utils/services/GlobalUtil.h"
#include "MediaFixtures.h"
#include "media/ImageViewScrollController.h"
#include "media/MediaBrowserService.h"
#include "media/SHBAVController.h"
#include "media/UMoviePlayController.h"
#include "media/UMoviePlayer.h"
#include "media/ViewUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/PlayerControlsView.h"
#include "platform/ui/ContentLoading.h"

using namespace browser_test;

namespace {

// Media is generated into a folder, a player is opened by a tap or directly, and the driver's
// virtual clock is moved by hand while title, time label, top screen and hold count are compared.
// The hold count belongs to the whole process, so it is checked only as an offset from the value
// read in SetUp. A file is read outside the virtual clock, so a test calls untilLoaded before it
// relies on what the player learnt from the file. Tests that tap an item write their files before
// they show the folder.
class MoviePlayersTest : public BrowserScreenTest {
public:
    // The media service goes in after the base set-up and before any folder is shown, so taps on
    // media reach it. The hold count is read while no player of the test exists.
    void SetUp() override {
        BrowserScreenTest::SetUp();
        BrowserServices::setMedia(std::make_shared<MediaBrowserService>());
        holdsBefore = GlobalUtil::holdCount();
        folder("Media");
    }
    // The opener is set through a static function, so one left behind would reach the next test.
    // It is emptied before the base class tears down.
    void TearDown() override {
        ImageViewScrollController::setVideoPlayerOpener({});
        BrowserScreenTest::TearDown();
    }
    // The name carries a media extension, so the folder lists the file as media, but its 4000
    // equal bytes do not decode.
    void damaged(const std::string& rel) { write(rel, std::string(4000, '\x5A')); }
    // The text of a label of the player on screen, by its tag.
    std::string shown(int64_t tag) {
        auto v = driver.findReachableView([tag](platform::ui::View& v) { return v.tag() == tag; });
        auto label = std::dynamic_pointer_cast<platform::ui::Label>(v);
        return label ? label->text() : "<none>";
    }
    std::string title() { return shown(platform::PlayerControlsView::kTitleTag); }
    // Until every item a player made has read its file (a job of the item's does, in the decode
    // helper) and the player has taken what it learnt; the virtual clock stands still meanwhile.
    void untilLoaded() {
        // A failed ASSERT returns from this helper only; the calling test runs on and fails at its
        // own checks.
        ASSERT_TRUE(driver.runUntil([] { return platform::ui::ContentLoading::pendingCount() == 0; }));
        driver.pump();
    }
    std::string time() { return shown(platform::PlayerControlsView::kTimeTag); }

    int32_t holdsBefore = 0;
};

// Each call adds an entry, so an empty list proves that no end was told, and a list of one proves
// that it was told once.
struct Recorder : IUMoviePlayer {
    std::vector<std::string> finished;
    void onFinishedPlayer(const std::string& url, const platform::Value&) override { finished.push_back(url); }
};

}  // namespace

TEST_F(MoviePlayersTest, AMovieOfAFolderPlaysOnThroughTheFollowingMoviesAndClosesAtTheEnd) {
    // The lengths differ, so the time label also tells which movie plays, and they set the clock
    // steps below: 4 seconds for b, 2 for d.
    ASSERT_TRUE(fixtures::writeTestVideo(path("Media/a.mp4"), 64, 48, 3));
    ASSERT_TRUE(fixtures::writeTestVideo(path("Media/b.mov"), 64, 48, 4));
    // The damaged movie still counts among the player's files, which is why there are 4 and why
    // the index later goes from 1 to 3.
    damaged("Media/c.mp4");
    ASSERT_TRUE(fixtures::writeTestVideo(path("Media/d.m4v"), 64, 48, 2));
    ASSERT_TRUE(fixtures::writeTestAudio(path("Media/song.mp3"), 1, "Song"));
    show("Media");
    ASSERT_TRUE(tapItem("b.mov")) << driver.dumpScreen();
    // Loading comes before the clock moves, so the one second that follows is a second of play and
    // the label reads 0:01.
    untilLoaded();
    driver.advance(1);
    auto player = std::dynamic_pointer_cast<UMoviePlayController>(driver.topViewController());
    ASSERT_TRUE(player) << driver.dumpScreen();
    EXPECT_EQ(player->files().size(), 4u) << "the folder's movies, not its song";
    EXPECT_EQ(player->currentIndex(), 1u);
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore + 1);
    EXPECT_EQ(title(), "b.mov");
    EXPECT_EQ(time(), "0:01 / 0:04") << driver.dumpScreen();

    driver.advance(3);  // b ends; c does not decode and is passed over; d plays
    untilLoaded();
    driver.advance(0.5);
    EXPECT_EQ(player->currentIndex(), 3u);
    EXPECT_EQ(title(), "d.m4v");
    // Still one hold: going on to another movie must not add a second one.
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore + 1);
    // With the half second above this makes 3 seconds, past d's 2, which leaves time for the
    // screen to close.
    driver.advance(2.5);
    EXPECT_EQ(driver.topViewController(), screen) << "closed after the last movie\n" << driver.dumpScreen();
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore);
}

TEST_F(MoviePlayersTest, DoneAndLeavingTheApplicationGiveTheHoldBack) {
    // Thirty seconds is far more than this test advances, so no movie ends by itself and the
    // changes in the count come from the background notice, Play and Done.
    ASSERT_TRUE(fixtures::writeTestVideo(path("Media/a.mp4"), 64, 48, 30));
    ASSERT_TRUE(fixtures::writeTestVideo(path("Media/b.mp4"), 64, 48, 30));
    show("Media");
    ASSERT_TRUE(tapItem("a.mp4"));
    driver.advance(1);
    auto player = std::dynamic_pointer_cast<UMoviePlayController>(driver.topViewController());
    ASSERT_TRUE(player);
    // No driver step follows, so the player has to pause and release its hold while the
    // notification is being delivered.
    platform::NotificationCenter::defaultCenter().postNotification("UIApplicationDidEnterBackgroundNotification");
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore) << "nothing plays in the background";
    EXPECT_FALSE(player->player()->isPlaying());
    ASSERT_TRUE(driver.tapButton("Play")) << driver.dumpScreen();
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore + 1);
    ASSERT_TRUE(driver.tapButton("Done")) << driver.dumpScreen();
    driver.advance(1);
    EXPECT_EQ(driver.topViewController(), screen) << "Done closes at once, with a movie left";
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore);
    std::weak_ptr<UMoviePlayController> gone = player;
    // The test gives up its own reference and compares the count again: a second release after the
    // one at Done would take it below the starting value.
    player.reset();
    driver.advance(1);
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore);
}

TEST_F(MoviePlayersTest, ASongPlaysInThePlayerWithItsTitleTag) {
    // The length of 2.5 seconds shows as 0:02, since the label drops the fraction.
    ASSERT_TRUE(fixtures::writeTestAudio(path("Media/song.m4a"), 2.5, "My Song"));
    // A second song in the folder, so that a player which went on to the next song would be
    // noticed.
    ASSERT_TRUE(fixtures::writeTestAudio(path("Media/other.mp3"), 1, "Other"));
    show("Media");
    ASSERT_TRUE(tapItem("song.m4a"));
    untilLoaded();
    auto player = std::dynamic_pointer_cast<UMoviePlayer>(driver.topViewController());
    ASSERT_TRUE(player) << driver.dumpScreen();
    EXPECT_EQ(player->files(), std::vector<std::string>{path("Media/song.m4a")}) << "a song plays alone";
    // The player's own title is the file name, while the label on screen shows the tag once the
    // file is read.
    EXPECT_EQ(player->title(), "song.m4a");
    EXPECT_EQ(title(), "My Song");
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore + 1);
    driver.advance(1.0);
    EXPECT_EQ(time(), "0:01 / 0:02");
    ASSERT_TRUE(driver.tapButton("Pause")) << driver.dumpScreen();
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore);
    // Five seconds is more than the 1.5 left, so a song that was not really paused would have
    // ended and closed the screen.
    driver.advance(5);
    EXPECT_EQ(time(), "0:01 / 0:02") << "paused";
    ASSERT_TRUE(driver.tapButton("Play"));
    // One second was played before the pause, and 2 more pass the end at 2.5.
    driver.advance(2);
    EXPECT_EQ(driver.topViewController(), screen);
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore);
}

TEST_F(MoviePlayersTest, APlayListStartedAtItsSecondEntryPlaysTheRestThenTellsItsDelegate) {
    ASSERT_TRUE(fixtures::writeTestAudio(path("Media/1.mp3"), 1, "One"));
    ASSERT_TRUE(fixtures::writeTestAudio(path("Media/2.m4a"), 2, "Two"));
    ASSERT_TRUE(fixtures::writeTestVideo(path("Media/3.mp4"), 64, 48, 3));
    show("Media");
    auto delegate = std::make_shared<Recorder>();
    // The middle entry is a file URL and the others are plain paths, so both forms must work in
    // one list.
    const std::vector<std::string> list = {path("Media/1.mp3"), "file://" + path("Media/2.m4a"), path("Media/3.mp4")};
    auto player = ViewUtil::openMediaController(list[1], list, *screen, delegate);
    untilLoaded();
    EXPECT_EQ(player->currentIndex(), 1u);
    EXPECT_EQ(title(), "Two");
    // The end of another player's item is not this player's end.
    platform::NotificationCenter::defaultCenter().postNotification(platform::Player::kDidPlayToEndTimeNotification,
                                                                   platform::PlayerItem::create(path("Media/1.mp3")));
    EXPECT_EQ(player->currentIndex(), 1u);
    // Just past the 2 seconds of the second entry, so the player has moved on to index 2.
    driver.advance(2.1);
    EXPECT_EQ(player->currentIndex(), 2u);
    EXPECT_EQ(player->title(), "3.mp4");
    // The delegate hears nothing between entries, only after the last one.
    EXPECT_TRUE(delegate->finished.empty());
    untilLoaded();
    driver.advance(3.1);
    EXPECT_EQ(delegate->finished, std::vector<std::string>{list[1]});
    EXPECT_EQ(driver.topViewController(), screen);
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore);
}

TEST_F(MoviePlayersTest, AFileThatDoesNotPlayKeepsTheScreenAndReleasesTheHold) {
    damaged("Media/bad.mp3");
    show("Media");
    auto delegate = std::make_shared<Recorder>();
    auto player = ViewUtil::openMediaController(path("Media/bad.mp3"), {path("Media/bad.mp3")}, *screen, delegate);
    untilLoaded();
    EXPECT_EQ(driver.topViewController(), player);
    EXPECT_EQ(shown(platform::PlayerControlsView::kKindTag), "Cannot play this file");
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore);
    // A file that fails is not treated as one that ended: however long the clock runs, the
    // delegate is not told and the screen waits for Done.
    driver.advance(30);
    EXPECT_TRUE(delegate->finished.empty());
    ASSERT_TRUE(driver.tapButton("Done")) << driver.dumpScreen();
    driver.advance(1);
    EXPECT_EQ(driver.topViewController(), screen);
    // The hold went when the file failed, so Done must not release it again.
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore);
}

TEST_F(MoviePlayersTest, APlayerDestroyedWhilePlayingGivesItsHoldBack) {
    // The clock is not advanced in this test, so even a one-second file cannot end and release the
    // hold that way.
    ASSERT_TRUE(fixtures::writeTestAudio(path("Media/long.mp3"), 1, "Long"));
    {
        auto player = UMoviePlayer::instanceWithURL(path("Media/long.mp3"));
        player->view();  // loads and starts
        driver.pump();
        EXPECT_TRUE(player->holdsIdleTimer());
        EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore + 1);
        // This player counts as soon as it is made, before its view is asked for, and two players
        // hold separately: the count is 2 above the start.
        auto movie = UMoviePlayController::instanceWithURL(path("Media/long.mp3"));
        EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore + 2);
    }
    driver.pump();
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore);
}

TEST_F(MoviePlayersTest, AVideoOfThePictureViewerPlaysInThePlayer) {
    ASSERT_TRUE(fixtures::writeQuadrantPicture(path("Media/a.png"), 40, 30));
    ASSERT_TRUE(fixtures::writeTestVideo(path("Media/clip.mp4"), 64, 48, 2));
    show("Media");
    ASSERT_TRUE(tapItem("clip.mp4"));
    untilLoaded();
    driver.advance(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<UMoviePlayController>(driver.topViewController())) << driver.dumpScreen();
    // 3.5 seconds in all, past the clip's 2, so the browser's player has closed before the viewer
    // is tried.
    driver.advance(2.5);
    EXPECT_EQ(driver.topViewController(), screen);

    // From the picture viewer: its page's play button.
    auto viewer = ImageViewScrollController::instance();
    viewer->setElcAssets({ImageViewerItem::file(path("Media/a.png")), ImageViewerItem::file(path("Media/clip.mp4"))});
    // The current item is made anew from the same path, not taken from the list set just before.
    viewer->setCurrentItem(ImageViewerItem::file(path("Media/clip.mp4")));
    auto nav = platform::ui::NavigationController::create(viewer);
    screen->presentViewController(nav, false);
    driver.pump();
    // The loader works outside the driver: wait for its jobs first, then pump so that the page
    // takes their result.
    viewer->pictureLoader().waitUntilIdle();
    driver.pump();
    auto page = viewer->getCurrentScrollView();
    ASSERT_TRUE(page && page->playButton()) << driver.dumpScreen();
    ASSERT_TRUE(driver.tapView(page->playButton())) << driver.dumpScreen();
    untilLoaded();
    // The viewer opens a UMoviePlayer, whereas the tap in the folder gave a UMoviePlayController.
    auto player = std::dynamic_pointer_cast<UMoviePlayer>(driver.topViewController());
    ASSERT_TRUE(player) << driver.dumpScreen();
    EXPECT_EQ(title(), "clip.mp4");
    driver.advance(2.5);
    // Closing uncovers the screen that opened the player, here the viewer and not the folder.
    EXPECT_EQ(driver.topViewController(), viewer) << driver.dumpScreen();
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore);
    // No picture job may still be running when the test tears down.
    viewer->pictureLoader().waitUntilIdle();
}

TEST_F(MoviePlayersTest, TheSingleVideoScreenPlaysItsFile) {
    ASSERT_TRUE(fixtures::writeTestVideo(path("Media/clip.mp4"), 64, 48, 3));
    show("Media");
    auto host = SHBAVController::initWithUrl("file://" + path("Media/clip.mp4"));
    screen->presentViewController(host, false);
    untilLoaded();
    ASSERT_TRUE(host->player());
    EXPECT_TRUE(host->player()->isRunning());
    EXPECT_TRUE(host->playerController()->allowsPictureInPicturePlayback());
    EXPECT_EQ(title(), "clip.mp4");
    driver.advance(1);
    EXPECT_EQ(time(), "0:01 / 0:03");
    EXPECT_TRUE(host->playerViewControllerShouldAutomaticallyDismissAtPictureInPictureStart(*host->playerController()));
    // Checked while the video is running, when the other players would count one more.
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore) << "this screen takes no hold";
}
