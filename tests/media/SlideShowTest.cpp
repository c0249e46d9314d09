// SlideShowTest.cpp — the slide show on the virtual clock: its steps with each transition and
// direction, each picture shown from its transition's start, repeat on and off, a video on the
// way, and the idle-timer hold given back on every way out.
#include "ViewerFixture.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>

#include "Common/Utils/services/GlobalUtil.h"
#include "TestTime.h"
#include "app/preferences/ImageSlideUtil.h"
#include "platform/ui/Animation.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/input/SwipeGestureRecognizer.h"

using namespace viewer_test;
using platform::ui::Animation;

namespace {
class SlideShowTest : public ViewerTest {
public:
    void SetUp() override {
        ViewerTest::SetUp();
        holdsBefore = GlobalUtil::holdCount();
        ImageSlideUtil::saveSlideInterval(2);
        ImageSlideUtil::saveRepeateShow(false);
        ImageSlideUtil::saveSlideType(0);
        ImageSlideUtil::saveSlideDirectionType(0);
    }
    void play() {
        ASSERT_TRUE(tapTool(ImageViewScrollController::kPlayTag)) << driver.dumpScreen();
        ASSERT_TRUE(viewer->isAutoPlay());
        ASSERT_TRUE(viewer->slideShow().view());
        EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore + 1);
    }
    // Moves the clock on by `seconds` as a show runs on a device, where a picture is read in next to
    // no time beside the show's seconds: the worker's reads are waited for before the clock moves.
    void runShow(double seconds) {
        const double end = platform::RunLoop::now() + seconds;
        for (;;) {
            settle();
            const auto due = platform::RunLoop::main().nextOneShotDue();
            if (!due || *due > end) break;
            driver.advance(*due - platform::RunLoop::now());
        }
        driver.advance(std::max(0.0, end - platform::RunLoop::now()));
        settle();
    }
    // The transition running on the show's page ("" when none).
    std::string transition() const {
        auto list = Animation::transitionsOf(*viewer->slideShow().view());
        return list.empty() ? "" : list.front().describe();
    }
    void expectStopped(const std::string& how) {
        EXPECT_FALSE(viewer->isAutoPlay()) << how;
        EXPECT_FALSE(viewer->slideShow().view()) << how;
        EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore) << how << ": the idle-timer hold is given back";
    }
    // The pause item: the bars are hidden while the show runs (a tap on the picture would stop
    // it by itself), so the item's own action is what is checked.
    void pauseItem() {
        auto item = viewer->tools().item(ImageViewScrollController::kPauseTag);
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->isEnabled());
        item->tap();
        settle();
    }
    int32_t holdsBefore = 0;
};

// Stops the viewer's worker after it took its copy of the pending requests, one run at a time,
// so that the main thread can move on in between. Opened, and the worker waited for, when it goes.
class SlideWorkerGate {
public:
    explicit SlideWorkerGate(std::shared_ptr<ImageViewScrollController> viewer) : viewer_(std::move(viewer)) {
        viewer_->pictureLoader().setPauseForTesting([this] { pass(); });
    }
    ~SlideWorkerGate() {
        letThrough(INT_MAX);
        viewer_->pictureLoader().setPauseForTesting({});
        viewer_->pictureLoader().waitUntilIdle();
    }
    // Whether `n` worker runs have reached the gate (waits for them, with a generous deadline).
    bool reached(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(testSeconds(60)), [&] { return arrived_ >= n; });
    }
    // Lets the first `n` runs that reach the gate go on.
    void letThrough(int n) {
        std::lock_guard lock(mutex_);
        allowed_ = n;
        changed_.notify_all();
    }

private:
    void pass() {
        std::unique_lock lock(mutex_);
        const int me = ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return allowed_ >= me; });
    }
    std::shared_ptr<ImageViewScrollController> viewer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    int allowed_ = 0;
};
}  // namespace

TEST_F(SlideShowTest, StepsOnTheClockWithEveryTransitionAndDirection) {
    ImageSlideUtil::saveRepeateShow(true);
    open(files(pictures(4)), 0);
    play();
    EXPECT_EQ(viewer->tools().item(ImageViewScrollController::kPauseTag)->tag(), ImageViewScrollController::kPauseTag);
    EXPECT_FALSE(viewer->tools().item(ImageViewScrollController::kPlayTag));
    EXPECT_FALSE(viewer->paging().scrollView()->isScrollEnabled());
    driver.advance(ViewerSlideShow::kStartDelay);
    EXPECT_EQ(transition(), "") << "the first step comes 1.1 s after the start";
    EXPECT_EQ(viewer->currentIndex(), 0u);
    runShow(ViewerSlideShow::kStepDelay);
    uint64_t at = 1;
    for (int64_t kind = 0; kind < 8; ++kind)
        for (int64_t dir = 0; dir < 4; ++dir) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " direction " << dir);
            // The settings are read at each step: the next step takes these.
            ImageSlideUtil::saveSlideType(kind);
            ImageSlideUtil::saveSlideDirectionType(dir);
            EXPECT_EQ(viewer->currentIndex(), at);
            EXPECT_EQ(viewer->title(), "" + std::to_string(at + 1) + " of 4 - p0" + std::to_string(at + 1) + ".png");
            runShow(2 + ViewerSlideShow::kStepDelay);  // the transition, then the pause
            at = (at + 1) % 4;
            auto [type, subtype] = ViewerSlideShow::transition(kind, dir);
            EXPECT_EQ(transition(), type + " " + subtype + " 2s");
            EXPECT_EQ(viewer->slideShow().view()->imageIndex(), at);
        }
    settle();
    EXPECT_TRUE(viewer->slideShow().view()->hasPicture());
    pauseItem();
    expectStopped("the pause item");
    auto shown = slots();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<int64_t>{int64_t(at) - 1, int64_t(at), int64_t(at) + 1})) << "at " << at;
    EXPECT_EQ(viewer->currentIndex(), at) << "the pages are rebuilt around the entry the show reached";
    EXPECT_TRUE(viewer->tools().item(ImageViewScrollController::kPlayTag));
    EXPECT_TRUE(viewer->paging().scrollView()->isScrollEnabled());
    EXPECT_EQ(viewer->paging().scrollView()->contentOffset().x, viewer->paging().frameForPageAtIndex(at).origin.x);
}

// A step asks the worker for its picture: until the picture is in, the show's page shows the
// entry before as it was (no transition over it, no other entry's name on it), and then picture,
// entry and transition come together. A read the worker still holds for a show that has ended is
// not taken by the next show.
TEST_F(SlideShowTest, AStepsPictureComesWithItsTransitionAndNoReadOfAnEndedShowIsTaken) {
    ImageSlideUtil::saveRepeateShow(true);
    open(files(pictures(5)), 0);
    play();
    settle();
    driver.advance(ViewerSlideShow::kStartDelay);
    auto page = viewer->slideShow().view();
    {
        SlideWorkerGate gate(viewer);
        driver.advance(ViewerSlideShow::kStepDelay);
        ASSERT_TRUE(gate.reached(1)) << "the worker takes the step's request";
        EXPECT_EQ(page->describeSelf(), "Picture \"1 of 5 - p01.png\" 65x48");
        driver.advance(2 + ViewerSlideShow::kStepDelay);  // a transition's time, and more
        EXPECT_EQ(page->describeSelf(), "Picture \"1 of 5 - p01.png\" 65x48");
        EXPECT_EQ(viewer->title(), "1 of 5 - p01.png");
    }
    settle();
    EXPECT_EQ(page->describeSelf(), "Picture \"2 of 5 - p02.png\" 66x48 (push fromTop 2s)");
    EXPECT_EQ(page->imageView()->image().size.width, 66) << "its own picture";
    EXPECT_EQ(viewer->title(), "2 of 5 - p02.png");

    {
        SlideWorkerGate gate(viewer);
        driver.advance(2 + ViewerSlideShow::kStepDelay);
        ASSERT_TRUE(gate.reached(1)) << "the worker takes the next step's request";
        viewer->tools().item(ImageViewScrollController::kPauseTag)->tap();
        driver.pump();
        ASSERT_FALSE(viewer->isAutoPlay());
        viewer->tools().item(ImageViewScrollController::kPlayTag)->tap();
        driver.pump();
        ASSERT_TRUE(viewer->isAutoPlay());
    }
    settle();
    EXPECT_EQ(viewer->currentIndex(), 1u) << "the read for the show before was taken";
    EXPECT_EQ(viewer->slideShow().view()->describeSelf(), "Picture \"2 of 5 - p02.png\" 66x48");
    runShow(ViewerSlideShow::kStartDelay + ViewerSlideShow::kStepDelay);
    EXPECT_EQ(viewer->title(), "3 of 5 - p03.png") << "the new show steps on from where it started";
    pauseItem();
    expectStopped("the pause item");
}

TEST_F(SlideShowTest, WithoutRepeatTheShowEndsAtTheLastEntry) {
    auto items = files(pictures(3));
    open(items, 2);
    play();
    driver.advance(ViewerSlideShow::kStartDelay + 0.01);
    expectStopped("the end of the list, at the first step");
    EXPECT_EQ(viewer->currentIndex(), 2u);
    settle();

    // From the first entry it runs to the last and stops there.
    tapTool(ImageViewScrollController::kRewindTag);
    tapTool(ImageViewScrollController::kRewindTag);
    settle();
    ASSERT_EQ(viewer->currentIndex(), 0u);
    play();
    runShow(1.1 + 2 * 2.1 + 0.2);
    expectStopped("the end of the list");
    EXPECT_EQ(viewer->currentIndex(), 2u);
}

TEST_F(SlideShowTest, WithRepeatTheLastEntryIsFollowedByTheFirst) {
    ImageSlideUtil::saveRepeateShow(true);
    open(files(pictures(3)), 2);
    play();
    runShow(1.1);
    EXPECT_EQ(viewer->currentIndex(), 0u);
    EXPECT_TRUE(viewer->isAutoPlay());
    pauseItem();
    expectStopped("pause");
}

TEST_F(SlideShowTest, AVideoOnTheWayPlaysAndTheShowGoesOnWhenItEnds) {
    auto paths = pictures(2);
    ASSERT_TRUE(fixtures::writeTestVideo(docs + "/Album/clip.mp4", 64, 48, 5));
    std::vector<ImageViewerItem> items = {ImageViewerItem::file(paths[0]),
                                          ImageViewerItem::file(docs + "/Album/clip.mp4"),
                                          ImageViewerItem::file(paths[1])};
    std::vector<std::string> played;
    std::weak_ptr<IUMoviePlayer> player;
    ImageViewScrollController::setVideoPlayerOpener([&](ImageViewScrollController&, const std::string& path, auto d) {
        played.push_back(path);
        player = d;
        return true;
    });
    open(items, 0);
    play();
    runShow(1.1);
    EXPECT_EQ(viewer->currentIndex(), 1u);
    EXPECT_TRUE(played.empty()) << "the video plays once its transition has ended";
    runShow(2);
    ASSERT_EQ(played, std::vector<std::string>{docs + "/Album/clip.mp4"});
    driver.advance(30);
    EXPECT_EQ(viewer->currentIndex(), 1u) << "no step while the player plays";
    EXPECT_TRUE(viewer->isAutoPlay());
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore + 1);
    auto p = player.lock();
    ASSERT_TRUE(p);
    p->onFinishedPlayer(played[0], platform::Value());
    runShow(0.1);
    EXPECT_EQ(viewer->currentIndex(), 2u);
    runShow(2.1);
    expectStopped("the end of the list after the video");
}

TEST_F(SlideShowTest, EveryWayOutGivesTheIdleTimerHoldBack) {
    using Exit = std::function<void(SlideShowTest&)>;
    const std::pair<const char*, Exit> exits[] = {
        {"a tap on the picture",
         [](SlideShowTest& t) {
             t.driver.tapView(t.viewer->slideShow().view()->imageView());
             t.driver.advance(TapDetectingImageView::kSingleTapDelay);
         }},
        {"a swipe",
         [](SlideShowTest& t) {
             for (auto& g : t.viewer->slideShow().view()->imageView()->gestureRecognizers())
                 if (auto s = std::dynamic_pointer_cast<platform::ui::SwipeGestureRecognizer>(g);
                     s && s->swipe(platform::ui::SwipeLeft))
                     break;
         }},
        {"the application going to the background",
         [](SlideShowTest&) { platform::ui::Application::shared().enterBackground(); }},
        {"leaving the screen",
         [](SlideShowTest& t) {
             t.nav->popViewController(false);
             t.driver.pump();
         }},
        {"the screen's end",
         [](SlideShowTest& t) {
             t.nav->popViewController(false);
             t.viewer->pictureLoader().waitUntilIdle();
             std::weak_ptr<ImageViewScrollController> weak = t.viewer;
             t.viewer.reset();
             // The worker hands its last reference back to the main thread.
             EXPECT_TRUE(t.driver.runUntil([&] { return weak.expired(); }, 10));
         }},
    };
    for (auto& [how, exit] : exits) {
        SCOPED_TRACE(how);
        platform::ui::Application::shared().enterForeground();
        ImageSlideUtil::saveRepeateShow(true);
        open(files(pictures(3, std::string("X") + std::to_string(std::hash<std::string>()(how) % 1000))), 0);
        play();
        driver.advance(1.1);
        exit(*this);
        EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore) << how;
        if (viewer) {
            EXPECT_FALSE(viewer->isAutoPlay());
            viewer->pictureLoader().waitUntilIdle();
        }
        driver.pump();
    }
}
