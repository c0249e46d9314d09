// ScreenJobsTest.cpp — the frame of a screen's jobs: under the "dropped" rule a cancel ends at once
// the wait of a job for the main thread and its step never runs; under the "still run" rule a
// replaced job's steps still run while the screen lives; a stopped job (the user's Cancel) stays
// the screen's until it ends, and its steps still run; no step runs once the screen is gone; the
// idle-timer hold comes back once, however the job ends; a screen that goes does not wait for its
// jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "Common/Utils/services/GlobalUtil.h"
#include "ThreadGate.h"
#include "app/screens/ScreenJobs.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

namespace {

constexpr double kThreadWait = 30;  // generous real-time bound for things other threads do

bool runMainUntil(const std::function<bool()>& done) { return platform::RunLoop::main().runUntil(done, kThreadWait); }

// What one job saw: whether its step ran and what onMain answered.
struct Outcome {
    std::atomic<bool> asking{false};
    std::atomic<bool> stepRan{false};
    // What onMain answered, once it has (written by the job, read by the main thread meanwhile).
    struct Answer {
        std::atomic<int> value{-1};
        Answer& operator=(bool answer) {
            value = answer ? 1 : 0;
            return *this;
        }
        std::optional<bool> get() const { return value < 0 ? std::nullopt : std::optional<bool>(value == 1); }
        bool has_value() const { return value >= 0; }
        bool operator*() const { return value == 1; }
    } answered;
};

}  // namespace

// The main thread does not run its loop here (it is busy elsewhere): the cancel alone must let the
// job go, and the step it asked for never runs, neither then nor later.
TEST(ScreenJobsTest, ACancelEndsTheWaitOfAJobWhoseStepsAreDropped) {
    const int holdsBefore = GlobalUtil::holdCount();
    auto screen = std::make_shared<int>(0);
    ScreenJobs jobs("test", ScreenJob::Replaced::Dropped);
    Outcome out;
    auto job = jobs.start<ScreenJob>(
        std::make_shared<ScreenJob>(), screen,
        [&](ScreenJob& j) {
            j.holdIdleTimer();
            j.holdIdleTimer();  // one hold however often it is asked for
            out.asking = true;
            out.answered = j.onMain([&] { out.stepRan = true; });
        },
        "dropped");
    while (!out.asking) std::this_thread::yield();
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore + 1);
    const auto thread = jobs.currentThread();
    ASSERT_TRUE(thread);
    EXPECT_TRUE(jobs.cancel());
    EXPECT_FALSE(job->isCurrent());
    ASSERT_TRUE(thread->waitUntilFinished(kThreadWait)) << "the cancel did not end the wait for the main thread";
    EXPECT_EQ(out.answered.get(), std::optional<bool>(false));
    EXPECT_EQ(GlobalUtil::holdCount(), holdsBefore) << "the hold comes back when the job ends";
    // Whatever the main thread still finds of the job does nothing.
    ASSERT_TRUE(runMainUntil([&] { return job.use_count() == 1; }));
    EXPECT_FALSE(out.stepRan);
    EXPECT_FALSE(jobs.hasRunningJobs());
}

// Under "still run" a replaced job (the delete the user started before an import) still puts the
// screen back; under "dropped" it does not. Once the screen is gone no step runs under either rule.
TEST(ScreenJobsTest, AReplacedJobsStepsFollowTheScreensRuleAndNeverOutliveTheScreen) {
    struct Case {
        ScreenJob::Replaced rule;
        bool replacedStepRuns;
    };
    for (const Case c : {Case{ScreenJob::Replaced::StillRun, true}, Case{ScreenJob::Replaced::Dropped, false}}) {
        SCOPED_TRACE(c.rule == ScreenJob::Replaced::StillRun ? "still run" : "dropped");
        auto screen = std::make_shared<int>(0);
        ScreenJobs jobs("test", c.rule);
        fixtures::ThreadGate firstGate, lastGate;
        Outcome first, last;
        const auto body = [](fixtures::ThreadGate& gate, Outcome& out) {
            return [&gate, &out](ScreenJob& j) {
                gate.wait();
                out.answered = j.onMain([&] { out.stepRan = true; });
            };
        };
        auto older =
            jobs.start<ScreenJob>(std::make_shared<ScreenJob>(), screen, body(firstGate, first), "older", false);
        auto newer = jobs.start<ScreenJob>(std::make_shared<ScreenJob>(), screen, body(lastGate, last), "newer", false);
        EXPECT_FALSE(older->isCurrent());
        EXPECT_TRUE(newer->isCurrent());
        EXPECT_EQ(jobs.currentJob(), newer);

        firstGate.release();
        ASSERT_TRUE(runMainUntil([&] { return first.answered.has_value(); }));
        EXPECT_EQ(*first.answered, c.replacedStepRuns);
        EXPECT_EQ(first.stepRan, c.replacedStepRuns);

        // The screen goes while the newer job still works: its step finds nobody to run for.
        screen.reset();
        lastGate.release();
        ASSERT_TRUE(runMainUntil([&] { return last.answered.has_value() && !jobs.hasRunningJobs(); }));
        EXPECT_FALSE(*last.answered);
        EXPECT_FALSE(last.stepRan);
    }
}

// The user's Cancel stops the job without replacing it: a wait for the main thread that the stop
// comes in the middle of still gets its step, and so does every step after it (the job's end
// steps), until a newer job replaces it. Under either rule.
TEST(ScreenJobsTest, AStoppedJobStaysTheScreensUntilItEndsAndItsStepsStillRun) {
    for (const auto rule : {ScreenJob::Replaced::Dropped, ScreenJob::Replaced::StillRun}) {
        SCOPED_TRACE(rule == ScreenJob::Replaced::Dropped ? "dropped" : "still run");
        auto screen = std::make_shared<int>(0);
        ScreenJobs jobs("test", rule);
        Outcome report, closing;
        fixtures::ThreadGate afterStop;
        auto job = jobs.start<ScreenJob>(
            std::make_shared<ScreenJob>(), screen,
            [&](ScreenJob& j) {
                report.asking = true;
                report.answered = j.onMain([&] { report.stepRan = true; });
                afterStop.wait();
                closing.answered = j.onMain([&] { closing.stepRan = j.isCancelled(); });
            },
            "stopped");
        // The main thread does not run its loop while the job asks: the stop finds it waiting.
        while (!report.asking) std::this_thread::yield();
        const auto thread = jobs.currentThread();
        ASSERT_TRUE(thread);
        EXPECT_TRUE(jobs.stop());
        EXPECT_TRUE(thread->isCancelled());
        EXPECT_TRUE(job->isCurrent());
        EXPECT_EQ(jobs.currentJob(), job);
        EXPECT_TRUE(jobs.isExecuting()) << "the stopped job still runs";
        ASSERT_TRUE(runMainUntil([&] { return report.answered.has_value(); }));
        EXPECT_EQ(report.answered.get(), std::optional<bool>(true)) << "the step the stop came in the middle of";
        EXPECT_TRUE(report.stepRan);

        afterStop.release();
        ASSERT_TRUE(runMainUntil([&] { return closing.answered.has_value() && !jobs.hasRunningJobs(); }));
        EXPECT_EQ(closing.answered.get(), std::optional<bool>(true));
        EXPECT_TRUE(closing.stepRan) << "the end step runs, and sees the cancel";
        ASSERT_TRUE(runMainUntil([&] { return !jobs.currentJob(); })) << "the frame forgets it once it ended";
    }

    // A newer job replaces a stopped one: what the stopped one still asks is the screen's rule's.
    auto screen = std::make_shared<int>(0);
    ScreenJobs jobs("test", ScreenJob::Replaced::Dropped);
    fixtures::ThreadGate gate;
    Outcome late;
    auto stopped = jobs.start<ScreenJob>(
        std::make_shared<ScreenJob>(), screen,
        [&](ScreenJob& j) {
            gate.wait();
            late.answered = j.onMain([&] { late.stepRan = true; });
        },
        "stopped");
    EXPECT_TRUE(jobs.stop());
    auto newer = jobs.start<ScreenJob>(
        std::make_shared<ScreenJob>(), screen, [](ScreenJob&) {}, "newer");
    EXPECT_FALSE(stopped->isCurrent());
    gate.release();
    ASSERT_TRUE(runMainUntil([&] { return late.answered.has_value() && !jobs.hasRunningJobs(); }));
    EXPECT_FALSE(*late.answered);
    EXPECT_FALSE(late.stepRan);
}

// A stopped job that waits for its step while the main thread is busy elsewhere is let go at once
// when a newer job replaces it: its step would be dropped.
TEST(ScreenJobsTest, AReplacementEndsTheWaitOfAStoppedJob) {
    auto screen = std::make_shared<int>(0);
    ScreenJobs jobs("test", ScreenJob::Replaced::Dropped);
    Outcome out;
    jobs.start<ScreenJob>(
        std::make_shared<ScreenJob>(), screen,
        [&](ScreenJob& j) {
            out.asking = true;
            out.answered = j.onMain([&] { out.stepRan = true; });
        },
        "stopped");
    while (!out.asking) std::this_thread::yield();
    const auto thread = jobs.currentThread();
    ASSERT_TRUE(thread);
    EXPECT_TRUE(jobs.stop());  // the main loop does not run: the job cannot have its step
    jobs.start<ScreenJob>(
        std::make_shared<ScreenJob>(), screen, [](ScreenJob&) {}, "newer");
    ASSERT_TRUE(thread->waitUntilFinished(kThreadWait)) << "the replacement did not end the wait";
    EXPECT_EQ(out.answered.get(), std::optional<bool>(false));
    ASSERT_TRUE(runMainUntil([&] { return !jobs.hasRunningJobs(); }));
    EXPECT_FALSE(out.stepRan);
}

namespace {

// A step of a job that does not look at its flag: it ends when the test opens it, or after the
// bound, so that a frame that waits for it holds a failing test only that long.
struct HeldScreenJobStep {
    std::mutex m;
    std::condition_variable cv;
    bool reached = false, open = false;
    void wait() {
        std::unique_lock lock(m);
        reached = true;
        cv.wait_for(lock, std::chrono::duration<double>(kThreadWait), [&] { return open; });
    }
    bool isReached() {
        std::lock_guard lock(m);
        return reached;
    }
    void release() {
        {
            std::lock_guard lock(m);
            open = true;
        }
        cv.notify_all();
    }
};

}  // namespace

// A screen goes while its job is in a step that does not look at the flag: the frame goes at once,
// the job is told to stop, and what it still asks of the screen never runs. The job still counts
// among the running ones until it ends.
TEST(ScreenJobsTest, AScreenThatGoesDoesNotWaitForItsJob) {
    for (const auto rule : {ScreenJob::Replaced::Dropped, ScreenJob::Replaced::StillRun}) {
        SCOPED_TRACE(rule == ScreenJob::Replaced::Dropped ? "dropped" : "still run");
        auto screen = std::make_shared<int>(0);
        auto gate = std::make_shared<HeldScreenJobStep>();
        auto out = std::make_shared<Outcome>();
        std::shared_ptr<platform::Thread> thread;
        {
            ScreenJobs jobs("test", rule);
            // What the job uses it holds itself: the frame and the screen go before it ends.
            jobs.start<ScreenJob>(
                std::make_shared<ScreenJob>(), screen,
                [gate, out](ScreenJob& j) {
                    out->asking = true;
                    gate->wait();
                    out->answered = j.onMain([out] { out->stepRan = true; });
                },
                "held");
            thread = jobs.currentThread();
            ASSERT_TRUE(runMainUntil([&] { return gate->isReached(); }));
            screen.reset();
        }
        ASSERT_TRUE(thread);
        EXPECT_TRUE(thread->isCancelled());
        EXPECT_FALSE(thread->isFinished()) << "the frame waited for its job";
        EXPECT_GT(platform::Thread::runningCount(), 0u);
        gate->release();
        ASSERT_TRUE(runMainUntil([&] { return out->answered.has_value() && platform::Thread::runningCount() == 0; }));
        EXPECT_FALSE(*out->answered);
        EXPECT_FALSE(out->stepRan);
    }
}
