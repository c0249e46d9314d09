// RunningFileJobsTest.cpp — the count of running file jobs and the cache clearing's turn: refused
// while jobs run, and a job that starts during a clearing waits for its end.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Common/Utils/files/RunningFileJobs.h"
#include "platform/foundation/RunLoop.h"

TEST(RunningFileJobs, ClearingIsRefusedWhileJobsRunAndGrantedAfter) {
    EXPECT_EQ(RunningFileJobs::count(), 0u);
    {
        RunningFileJobs::Scope a;
        RunningFileJobs::Scope b;
        EXPECT_EQ(RunningFileJobs::count(), 2u);
        EXPECT_FALSE(RunningFileJobs::tryBeginClearing());
    }
    EXPECT_EQ(RunningFileJobs::count(), 0u);
    ASSERT_TRUE(RunningFileJobs::tryBeginClearing());
    EXPECT_TRUE(RunningFileJobs::isClearing());
    EXPECT_FALSE(RunningFileJobs::tryBeginClearing()) << "one clearing at a time";
    RunningFileJobs::endClearing();
    EXPECT_FALSE(RunningFileJobs::isClearing());
}

TEST(RunningFileJobs, AJobStartingDuringAClearingWaitsForItsEnd) {
    ASSERT_TRUE(RunningFileJobs::tryBeginClearing());
    std::atomic<bool> started{false};
    std::atomic<bool> waiting{false};
    std::thread job([&] {
        waiting = true;
        RunningFileJobs::Scope scope;
        started = true;
    });
    // The job has reached its Scope; give it every chance to (wrongly) get through.
    while (!waiting) std::this_thread::yield();
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_FALSE(started.load());
    EXPECT_EQ(RunningFileJobs::count(), 0u);
    RunningFileJobs::endClearing();
    job.join();
    EXPECT_TRUE(started.load());
    EXPECT_EQ(RunningFileJobs::count(), 0u);
}

TEST(RunningFileJobs, ATryScopeNeverWaitsAndIsRefusedDuringAClearing) {
    {
        auto job = RunningFileJobs::tryScope();
        ASSERT_TRUE(job);
        EXPECT_EQ(RunningFileJobs::count(), 1u);
        EXPECT_FALSE(RunningFileJobs::tryBeginClearing()) << "it holds a clearing off like any job";
    }
    EXPECT_EQ(RunningFileJobs::count(), 0u);
    ASSERT_TRUE(RunningFileJobs::tryBeginClearing());
    EXPECT_FALSE(RunningFileJobs::tryScope()) << "refused at once, not waited for";
    EXPECT_EQ(RunningFileJobs::count(), 0u);
    RunningFileJobs::endClearing();
}
