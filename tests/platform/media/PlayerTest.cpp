// PlayerTest.cpp — the platform player on generated media: items learn their streams, length,
// title and whether they decode from a job of theirs, and hear it on the main loop; the player's clock is the run
// loop's (virtual here), with pause, resume, the end of the item and the full-screen movie player's finish reasons,
// and the time its controls show.
#include "platform/media/Player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>

#include "MediaFixtures.h"
#include "TestTime.h"
#include "UITestEnvironment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/media/PlayerControlsView.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/Driver.h"

using platform::MoviePlayerController;
using platform::Player;
using platform::PlayerItem;
using platform::RunLoop;

namespace {

class PlayerTest : public UITestEnvironment {
protected:
    std::string path(const std::string& name) const { return (container_.home() / name).string(); }
    std::string damaged(const std::string& name) {
        // An MP4 whose header is there and whose data is gone, and an "MP3" of noise.
        const std::string p = path(name);
        if (name.ends_with(".mp4")) {
            EXPECT_TRUE(fixtures::writeTestVideo(p, 64, 48, 3));
            std::filesystem::resize_file(p, 200);
        } else {
            std::ofstream(p, std::ios::binary) << std::string(3000, '\x5A');
        }
        return p;
    }
    // Until every item made so far has learnt what its file holds, and told its observers.
    static void untilLoaded() {
        ASSERT_TRUE(RunLoop::main().runUntil([] { return platform::ui::ContentLoading::pendingCount() == 0; },
                                             testSeconds(60)));
        RunLoop::main().pump();
    }
};

}  // namespace

TEST_F(PlayerTest, ItemsLearnTheirStreamsLengthAndTitleOffTheMainLoop) {
    ASSERT_TRUE(fixtures::writeTestAudio(path("song.mp3"), 2.0, "First Song"));
    ASSERT_TRUE(fixtures::writeTestAudio(path("tune.m4a"), 3.0, "A Tune"));
    ASSERT_TRUE(fixtures::writeTestVideo(path("clip.mp4"), 64, 48, 4));
    ASSERT_TRUE(fixtures::writeTestVideo(path("clip.mov"), 64, 48, 5));
    struct Case {
        std::string file;
        PlayerItem::Status status;
        double duration;
        bool video;
        std::string title;
    } cases[] = {
        {path("song.mp3"), PlayerItem::Status::ReadyToPlay, 2.0, false, "First Song"},
        {path("tune.m4a"), PlayerItem::Status::ReadyToPlay, 3.0, false, "A Tune"},
        {path("clip.mp4"), PlayerItem::Status::ReadyToPlay, 4.0, true, ""},
        {path("clip.mov"), PlayerItem::Status::ReadyToPlay, 5.0, true, ""},
        {damaged("cut.mp4"), PlayerItem::Status::Failed, 0, false, ""},
        {damaged("noise.mp3"), PlayerItem::Status::Failed, 0, false, ""},
        {path("absent.mp3"), PlayerItem::Status::Failed, 0, false, ""},
    };
    for (const auto& c : cases) {
        auto item = PlayerItem::create(c.file);
        std::vector<std::string> heard;
        item->addObserver([&](const std::string& key) { heard.push_back(key); });
        EXPECT_EQ(item->status(), PlayerItem::Status::Unknown) << c.file;
        untilLoaded();
        EXPECT_EQ(item->status(), c.status) << c.file;
        EXPECT_EQ(heard, (std::vector<std::string>{"loadedTimeRanges", "status"})) << c.file;
        EXPECT_NEAR(item->duration(), c.duration, 0.15) << c.file;
        EXPECT_EQ(item->info().hasVideo, c.video) << c.file;
        EXPECT_EQ(item->info().title, c.title) << c.file;
        EXPECT_EQ(item->info().error.empty(), c.status != PlayerItem::Status::Failed) << c.file;
    }
}

TEST_F(PlayerTest, PlaysOnTheClockPausesResumesAndReportsItsOwnEnd) {
    ASSERT_TRUE(fixtures::writeTestVideo(path("clip.mp4"), 64, 48, 4));
    auto item = PlayerItem::create(path("clip.mp4"));
    auto player = Player::create(item);
    std::vector<double> ticks;
    player->addPeriodicTimeObserver(1.0, [&](double t) { ticks.push_back(t); });
    std::vector<std::shared_ptr<PlayerItem>> ended;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        Player::kDidPlayToEndTimeNotification, [&](const platform::Notification& n) {
            if (auto i = n.objectAs<std::shared_ptr<PlayerItem>>()) ended.push_back(*i);
        });

    player->play();  // before the item is ready: it starts when it is
    EXPECT_FALSE(player->isRunning());
    untilLoaded();
    ASSERT_TRUE(player->isRunning());
    RunLoop::main().advance(1.5);
    EXPECT_NEAR(player->currentTime(), 1.5, 1e-6);
    player->pause();
    RunLoop::main().advance(10);
    EXPECT_NEAR(player->currentTime(), 1.5, 1e-6) << "a paused player keeps its place";
    EXPECT_TRUE(ended.empty());
    player->play();
    RunLoop::main().advance(2.0);
    EXPECT_TRUE(ended.empty());
    RunLoop::main().advance(1.0);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], item);
    EXPECT_EQ(player->rate(), 0);
    EXPECT_NEAR(player->currentTime(), item->duration(), 1e-6);
    // Ticks at the starts and stops and once a second of play, never beyond the end.
    ASSERT_FALSE(ticks.empty());
    EXPECT_NEAR(ticks.back(), item->duration(), 1e-6);
    for (double t : ticks) EXPECT_LE(t, item->duration() + 1e-6);

    // The next item starts at 0; a failing one never plays and never ends.
    player->replaceCurrentItemWithPlayerItem(PlayerItem::create(damaged("cut.mp4")));
    player->play();
    untilLoaded();
    RunLoop::main().advance(10);
    EXPECT_FALSE(player->isRunning());
    EXPECT_EQ(player->currentTime(), 0);
    EXPECT_EQ(ended.size(), 1u);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(PlayerTest, TheMoviePlayerTellsWhyEachFileFinished) {
    ASSERT_TRUE(fixtures::writeTestVideo(path("clip.mp4"), 64, 48, 3));
    const std::string bad = damaged("noise.mp3");
    std::vector<int64_t> reasons;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        MoviePlayerController::kPlaybackDidFinishNotification, [&](const platform::Notification& n) {
            reasons.push_back(n.userInfo.asDictionary()->at(MoviePlayerController::kFinishReasonKey).integerValue());
        });
    auto movie = MoviePlayerController::create(path("clip.mp4"));
    auto window = platform::ui::Window::create();
    auto root = std::make_shared<platform::ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(movie->view());
    movie->play();
    untilLoaded();
    RunLoop::main().advance(3.1);
    EXPECT_EQ(reasons, std::vector<int64_t>{MoviePlayerController::PlaybackEnded});

    movie->setContentURL(bad);
    movie->play();
    untilLoaded();
    EXPECT_EQ(reasons.back(), MoviePlayerController::PlaybackError);

    movie->setContentURL(path("clip.mp4"));
    movie->play();
    untilLoaded();
    RunLoop::main().advance(1);
    platform::ui::Driver driver(window);
    ASSERT_TRUE(driver.tapButton("Done")) << driver.dumpScreen();
    EXPECT_EQ(reasons.back(), MoviePlayerController::UserExited);
    EXPECT_EQ(movie->player()->rate(), 0);
    EXPECT_EQ(reasons.size(), 3u);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// One second after play begins the controls show 0:01, wherever the clock stands: also where it
// passes a power of two, and one second later read back comes out a rounding short of a second.
TEST_F(PlayerTest, TheControlsShowTheWholeSecondsPlayedWhereverTheClockStands) {
    ASSERT_TRUE(fixtures::writeTestVideo(path("clip.mp4"), 64, 48, 3));
    auto window = platform::ui::Window::create();
    auto root = std::make_shared<platform::ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    platform::ui::Driver driver(window);
    const auto timeShown = [&driver] {
        auto view = driver.findReachableView(
            [](platform::ui::View& v) { return v.tag() == platform::PlayerControlsView::kTimeTag; });
        auto label = std::dynamic_pointer_cast<platform::ui::Label>(view);
        return label ? label->text() : "<none>";
    };
    // A second's play from each reading: as it stands, and just short of the next power of two at
    // a reading where the sum is rounded down.
    const auto shortOfASecond = [] {
        const double t = RunLoop::now();
        return (t + 1.0) - t < 1.0;
    };
    for (const bool passesAPowerOfTwo : {false, true}) {
        SCOPED_TRACE(passesAPowerOfTwo);
        if (passesAPowerOfTwo) {
            const double now = RunLoop::now();
            RunLoop::main().advance(std::exp2(std::ceil(std::log2(now + 2))) - 0.75 - now);
            // A step of the clock's last place at a time: one in two readings with their last bit
            // set is rounded down when a second is added.
            for (int i = 0; i < 64 && !shortOfASecond(); ++i) {
                const double t = RunLoop::now();
                RunLoop::main().advance(std::nextafter(t, 2 * t) - t);
            }
            ASSERT_TRUE(shortOfASecond()) << std::setprecision(17) << RunLoop::now();
        }
        auto movie = MoviePlayerController::create(path("clip.mp4"));
        root->view()->addSubview(movie->view());
        movie->play();
        untilLoaded();
        ASSERT_TRUE(movie->player()->isRunning());
        EXPECT_EQ(timeShown(), "0:00 / 0:03");
        RunLoop::main().advance(1);
        EXPECT_EQ(timeShown(), "0:01 / 0:03") << std::setprecision(17) << movie->player()->currentTime();
        movie->stop();
        movie->view()->removeFromSuperview();
    }
}
