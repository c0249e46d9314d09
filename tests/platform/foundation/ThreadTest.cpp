// ThreadTest.cpp — detached jobs, their cancelled flag and Thread::current().
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

using platform::Thread;

namespace {

constexpr double kWait = 10;  // generous real-time bound for things other threads do

// A job that works item by item until it is cancelled, the way jobs are meant to be written.
void workUntilCancelled(std::atomic<int>& started) {
    ++started;
    while (!Thread::current()->isCancelled()) std::this_thread::yield();
}

TEST(ThreadTest, JobSeesItsOwnThreadObject) {
    std::shared_ptr<Thread> seen;
    bool jobOnMain = true;
    auto thread = Thread::detachNewThread([&] {
        seen = Thread::current();
        jobOnMain = Thread::isMainThread();
    }, "worker");
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->name(), "worker");
    ASSERT_TRUE(thread->waitUntilFinished(kWait));
    EXPECT_EQ(seen, thread);
    EXPECT_FALSE(jobOnMain);
    EXPECT_TRUE(thread->isFinished());
    EXPECT_FALSE(thread->isExecuting());
    EXPECT_FALSE(thread->isCancelled());
}

TEST(ThreadTest, CancelIsSeenByTheJobWhichThenEnds) {
    std::atomic<int> started{0};
    auto thread = Thread::detachNewThread([&] { workUntilCancelled(started); });
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return started == 1; }, kWait));
    EXPECT_TRUE(thread->isExecuting());
    // The job cannot end by itself, so a short wait must give up.
    EXPECT_FALSE(thread->waitUntilFinished(0.02));
    EXPECT_FALSE(thread->isFinished());

    thread->cancel();
    EXPECT_TRUE(thread->isCancelled());
    EXPECT_TRUE(thread->waitUntilFinished(kWait));
    EXPECT_TRUE(thread->isFinished());
}

TEST(ThreadTest, CurrentOfThreadsNotStartedHereIsNeverNull) {
    auto mainThread = Thread::current();
    ASSERT_TRUE(mainThread);
    EXPECT_EQ(Thread::current(), mainThread) << "the same object on every call";
    EXPECT_TRUE(Thread::isMainThread());
    EXPECT_FALSE(mainThread->isCancelled());

    std::shared_ptr<Thread> foreign;
    std::thread plain([&] { foreign = Thread::current(); });
    plain.join();
    ASSERT_TRUE(foreign);
    EXPECT_NE(foreign, mainThread);
    EXPECT_FALSE(foreign->waitUntilFinished(0.01)) << "a thread not started here never finishes";
}

TEST(ThreadTest, CancelAllAndWaitCancelsRunningJobs) {
    constexpr int kJobs = 3;
    std::atomic<int> started{0};
    std::vector<std::shared_ptr<Thread>> threads;
    for (int i = 0; i < kJobs; ++i) threads.push_back(Thread::detachNewThread([&] { workUntilCancelled(started); }));
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return started == kJobs; }, kWait));
    EXPECT_GE(Thread::runningCount(), size_t(kJobs));

    EXPECT_TRUE(Thread::cancelAllAndWait(kWait));
    EXPECT_EQ(Thread::runningCount(), 0u);
    for (const auto& t : threads) {
        EXPECT_TRUE(t->isCancelled());
        EXPECT_TRUE(t->isFinished());
    }
    EXPECT_FALSE(Thread::current()->isCancelled()) << "the main thread is not one of the jobs";
}

TEST(ThreadTest, CancelAllAndWaitReportsAJobThatDoesNotEnd) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> started{false};
    // This job ignores cancellation until the test lets it go.
    auto thread = Thread::detachNewThread([&] {
        started = true;
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
    });
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return started.load(); }, kWait));
    EXPECT_FALSE(Thread::cancelAllAndWait(0.02));
    EXPECT_TRUE(thread->isCancelled());
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    EXPECT_TRUE(thread->waitUntilFinished(kWait));
}

}  // namespace

// Shutdown as the program does it: the main loop has stopped, then every job is cancelled and
// waited for. A job that hands its progress to the screen and waits for it (extract, zip and paste
// jobs do) must not keep the program from ending.
TEST(ThreadShutdown, AJobWaitingForTheMainThreadLetsShutdownEnd) {
    platform::RunLoop::main().reopen();  // another test of this program may have shut down
    std::atomic<bool> waiting{false}, ended{false};
    std::atomic<int> shown{0};
    auto job = Thread::detachNewThread([&] {
        while (!Thread::current()->isCancelled()) {
            waiting = true;
            platform::performOnMain([&] { ++shown; }, true);
        }
        ended = true;
    });
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return waiting.load() && shown > 0; }, kWait));
    // The main loop no longer runs: the job is (or is about to be) waiting for a turn that never comes.
    EXPECT_TRUE(Thread::cancelAllAndWait(kWait)) << "the job still waits for the main thread";
    EXPECT_TRUE(ended);
    EXPECT_TRUE(job->isFinished());

    // From now on a job that asks the main thread to wait for it is answered at once, its work not
    // done, and it sees that it is cancelled.
    std::atomic<bool> ran{false}, cancelled{false}, answered{false};
    auto late = Thread::detachNewThread([&] {
        platform::performOnMain([&] { ran = true; }, true);
        answered = true;
        cancelled = Thread::current()->isCancelled();
    });
    ASSERT_TRUE(late->waitUntilFinished(kWait));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(cancelled);
    platform::RunLoop::main().reopen();
}
