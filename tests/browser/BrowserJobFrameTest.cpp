// BrowserJobFrameTest.cpp — the frame of a browser screen's jobs in front of a stand-in screen: a
// replaced job reaches nothing any more while the screen gets back at once what it left; the
// user's Cancel lets the job's closing steps run and takes back, when the job ends, what it left;
// a job that ends of itself lets what waited for it start; the status line reads as the user sees
// it, with a job's last report shown however the reports were folded.
#include <gtest/gtest.h>

#include <atomic>

#include "Common/Utils/resources/BundleUtil.h"
#include "JobsEnd.h"
#include "TestTime.h"
#include "ThreadGate.h"
#include "browser/BrowserJobFrame.h"
#include "browser/engine/FilePropertyBase.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

namespace {

// A browser screen as its job frame sees it. Main thread only.
struct StandInFrameScreen : BrowserJobFrame::Screen {
    std::shared_ptr<int> life = std::make_shared<int>(0);  // what its jobs keep alive
    bool busy = false, watching = true;
    int reloads = 0, lookTakenBack = 0, endedOfItself = 0;
    uint64_t done = 0, total = 0;
    std::vector<std::string> shown;

    std::shared_ptr<FileManagerJob> newJob(BrowserJobFrame& frame) override {
        return std::make_shared<FileManagerJob>(frame, std::shared_ptr<const void>(life));
    }
    void startBusy() override { busy = true; }
    void stopBusy() override { busy = false; }
    bool isBusy() const override { return busy; }
    void takeSearchLookBack() override { ++lookTakenBack; }
    void pauseWatcher() override { watching = false; }
    void resumeWatcher() override { watching = true; }
    void reload() override { ++reloads; }
    void jobEndedOfItself() override { ++endedOfItself; }
    uint64_t progressDone() const override { return done; }
    void setProgressDone(uint64_t d) override { done = d; }
    uint64_t progressTotal() const override { return total; }
    void setProgressTotal(uint64_t t) override { total = t; }
    void showStatus(float, const std::string& text) override { shown.push_back(text); }
};

using Gate = fixtures::ThreadGate;

class BrowserJobFrameTest : public ::testing::Test {
protected:
    void TearDown() override {
        frame.reset();
        waitForJobsToEnd();
    }
    bool runUntil(const std::function<bool()>& done) {
        return platform::RunLoop::main().runUntil(done, testSeconds(30));
    }
    // A job that pauses the watcher, sets a total of `total`, waits at `gate`, then reports and
    // counts its closing step in `closingSteps` when it reaches the screen.
    void startHeld(Gate& gate, uint64_t total, bool animating, std::atomic<int>& closingSteps) {
        frame->start(
            [this, &gate, total, &closingSteps](FileManagerJob& job) {
                job.pauseWatcher();
                frame->setTotal(total);
                gate.wait();
                frame->progressFinished(7);
                frame->setActionObject("late");
                job.onMain([&closingSteps] { ++closingSteps; });
            },
            animating, "held");
    }

    StandInFrameScreen screen;
    std::unique_ptr<BrowserJobFrame> frame = std::make_unique<BrowserJobFrame>(screen);
};

TEST_F(BrowserJobFrameTest, AReplacedJobReachesNothingAndTheScreenTakesBackAtOnceWhatItLeft) {
    Gate first, second;
    std::atomic<int> firstSteps{0}, secondSteps{0};
    startHeld(first, 10, true, firstSteps);
    ASSERT_TRUE(runUntil([&] { return first.isReached() && screen.total == 10; }));
    auto firstThread = frame->currentThread();
    EXPECT_TRUE(screen.busy);
    EXPECT_FALSE(screen.watching);

    startHeld(second, 20, false, secondSteps);
    EXPECT_TRUE(firstThread->isCancelled());
    EXPECT_FALSE(screen.busy) << "the replaced job's overlay";
    EXPECT_TRUE(screen.watching);
    EXPECT_EQ(screen.reloads, 1) << "the folder may have changed while the watcher was paused";
    EXPECT_EQ(screen.lookTakenBack, 1);
    ASSERT_TRUE(runUntil([&] { return second.isReached() && screen.total == 20; }));

    first.release();
    ASSERT_TRUE(runUntil([&] { return firstThread->isFinished(); }));
    platform::RunLoop::main().pump();
    EXPECT_EQ(firstSteps, 0);
    EXPECT_EQ(screen.done, 0u);
    EXPECT_EQ(frame->actionObject(), "");
    EXPECT_FALSE(screen.watching) << "the replaced job's end resumed the watcher under the new job";
    EXPECT_EQ(screen.endedOfItself, 0);

    second.release();
    ASSERT_TRUE(runUntil([&] { return screen.endedOfItself == 1; }));
    EXPECT_EQ(secondSteps, 1);
    EXPECT_EQ(screen.done, 7u);
    EXPECT_EQ(frame->actionObject(), "late");
    EXPECT_TRUE(screen.watching);
    EXPECT_EQ(screen.reloads, 1) << "a job that ended of itself changed the folder under its own steps";
}

TEST_F(BrowserJobFrameTest, TheUsersCancelLetsTheClosingStepsRunAndTakesBackWhatTheJobLeftWhenItEnds) {
    int cancelPosts = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        FilePropertyBase::kCancelNotification, [&](const platform::Notification&) { ++cancelPosts; });
    Gate gate;
    std::atomic<int> steps{0};
    startHeld(gate, 10, true, steps);
    ASSERT_TRUE(runUntil([&] { return gate.isReached() && !screen.watching; }));
    auto thread = frame->currentThread();

    frame->cancelByUser();
    EXPECT_EQ(cancelPosts, 1) << "the measuring jobs are told to stop";
    EXPECT_TRUE(thread->isCancelled());
    EXPECT_EQ(screen.lookTakenBack, 1);
    EXPECT_TRUE(screen.busy) << "the stopped job still changes the screen under its overlay";
    EXPECT_FALSE(screen.watching);
    EXPECT_TRUE(frame->isExecuting());

    gate.release();
    ASSERT_TRUE(runUntil([&] { return !frame->isExecuting() && screen.watching; }));
    platform::RunLoop::main().pump();
    EXPECT_EQ(steps, 1) << "a stopped job's closing steps still run";
    EXPECT_EQ(frame->actionObject(), "late");
    EXPECT_FALSE(screen.busy);
    EXPECT_EQ(screen.reloads, 1);
    EXPECT_EQ(screen.endedOfItself, 0) << "what waited for a job the user stopped does not start";
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(BrowserJobFrameTest, TheStatusLineShowsTheNameAndThePartDone) {
    struct Case {
        std::string name;
        uint64_t total, added;
        std::string shown;
    };
    const Case cases[] = {
        {"", 0, 0, BasicLocalizedString("Loading...")},
        {"a.txt", 0, 5, "a.txt"},
        {"a.txt", 200, 50, "25.0% a.txt"},
        {"b", 3, 1, "33.3% b"},
        {"", 4, 4, "100.0% " + BasicLocalizedString("Loading...")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        frame->setActionObject(c.name);
        frame->setTotal(c.total);
        frame->progressFinished(c.added);
        ASSERT_FALSE(screen.shown.empty());
        EXPECT_EQ(screen.shown.back(), c.shown);
    }

    // A job of many small steps: however its reports were folded, its last word is shown.
    frame->start(
        [this](FileManagerJob&) {
            frame->setTotal(1000);
            for (int i = 0; i < 1000; ++i) {
                frame->setActionObject("item " + std::to_string(i));
                frame->progressFinished(1);
            }
        },
        true, "steps");
    ASSERT_TRUE(runUntil([&] { return screen.endedOfItself == 1; }));
    EXPECT_EQ(screen.done, 1000u);
    EXPECT_EQ(screen.shown.back(), "100.0% item 999");
}

}  // namespace
