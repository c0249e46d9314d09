// ScreenJobsTest.cpp — the frame of a screen's jobs: under the "dropped" rule a cancel ends at once
// the wait of a job for the main thread and its step never runs; under the "still run" rule a
// replaced job's steps still run while the screen lives; no step runs once the screen is gone; the
// idle-timer hold comes back once, however the job ends.
#include <gtest/gtest.h>

#include <atomic>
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
    std::optional<bool> answered;  // written by the job before it ends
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
    EXPECT_EQ(out.answered, std::optional<bool>(false));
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
