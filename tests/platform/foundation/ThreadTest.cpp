// ThreadTest.cpp — jobs and their owners: the cancelled flag, Thread::current(), an owner that ends
// its jobs (also those waiting for the main thread), the pool of small tasks, and shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ThreadGate.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/JobPool.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

using platform::JobOwner;
using platform::JobPool;
using platform::Thread;

namespace {

constexpr double kThreadWait = 30;  // generous real-time bound for things other threads do

// A job that works item by item until it is cancelled, the way jobs are meant to be written.
void workUntilCancelled(std::atomic<int>& started) {
    ++started;
    while (!Thread::current()->isCancelled()) std::this_thread::yield();
}

bool runMainUntil(const std::function<bool()>& done) { return platform::RunLoop::main().runUntil(done, kThreadWait); }

using fixtures::ThreadGate;

TEST(ThreadTest, JobSeesItsOwnThreadObject) {
    std::shared_ptr<Thread> seen;
    bool jobOnMain = true;
    JobOwner jobs;
    auto thread = jobs.start(
        [&] {
            seen = Thread::current();
            jobOnMain = Thread::isMainThread();
        },
        "worker");
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->name(), "worker");
    ASSERT_TRUE(thread->waitUntilFinished(kThreadWait));
    EXPECT_EQ(seen, thread);
    EXPECT_FALSE(jobOnMain);
    EXPECT_TRUE(thread->isFinished());
    EXPECT_FALSE(thread->isExecuting());
    EXPECT_FALSE(thread->isCancelled());
}

TEST(ThreadTest, CancelIsSeenByTheJobWhichThenEnds) {
    std::atomic<int> started{0};
    JobOwner jobs;
    auto thread = jobs.start([&] { workUntilCancelled(started); });
    EXPECT_TRUE(runMainUntil([&] { return started == 1; }));
    EXPECT_TRUE(thread->isExecuting());
    // The job cannot end by itself, so a short wait must give up.
    EXPECT_FALSE(thread->waitUntilFinished(0.02));
    EXPECT_FALSE(thread->isFinished());

    thread->cancel();
    EXPECT_TRUE(thread->isCancelled());
    EXPECT_FALSE(thread->isAbandoned()) << "a cancel alone still lets the job's end steps reach the screen";
    EXPECT_TRUE(thread->waitUntilFinished(kThreadWait));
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
    EXPECT_FALSE(foreign->waitUntilFinished(0.01)) << "a thread not started by an owner never finishes";
}

// ---- Owners ----

// The case behind a screen closed, or a library destroyed, mid-job: the owner goes while its jobs
// work, and what they use must still be there until each has ended.
TEST(JobOwnerTest, AnOwnerGoingAwayEndsItsJobsBeforeWhatTheyUseGoes) {
    struct Resource {
        std::atomic<bool> alive{true};
        std::atomic<int> usesAfterDeath{0};
        void use() {
            if (!alive) ++usesAfterDeath;
        }
    };
    auto resource = std::make_unique<Resource>();
    std::atomic<int> started{0};
    std::vector<std::shared_ptr<Thread>> threads;
    {
        JobOwner jobs("test");
        for (int i = 0; i < 3; ++i)
            threads.push_back(jobs.start([&] {
                ++started;
                while (!Thread::current()->isCancelled()) resource->use();
                resource->use();  // the last step after the cancel still finds it
            }));
        ASSERT_TRUE(runMainUntil([&] { return started == 3; }));
        EXPECT_EQ(jobs.runningCount(), 3u);
    }  // the owner goes here, before the resource
    for (const auto& t : threads) {
        EXPECT_TRUE(t->isFinished());
        EXPECT_TRUE(t->isAbandoned());
    }
    resource->alive = false;
    EXPECT_EQ(resource->usesAfterDeath, 0);
}

// A job hands its progress to the screen and waits for it; the screen (on the main thread) ends the
// job meanwhile. Waiting there for the job must not wait forever for the main thread.
TEST(JobOwnerTest, EndJobsOnTheMainThreadLetsGoAJobWaitingForTheMainThread) {
    std::atomic<bool> waiting{false}, answered{false}, ran{false};
    std::atomic<int> shown{0};
    JobOwner jobs;
    jobs.start([&] {
        platform::performOnMain([&] { ++shown; }, true);  // one turn answered
        waiting = true;
        const bool r = platform::performOnMain([&] { ran = true; }, true);  // never answered
        answered = !r;
    });
    ASSERT_TRUE(runMainUntil([&] { return shown == 1; }));
    // No turn of the main loop from here on: the job's second question is never answered.
    while (!waiting) std::this_thread::yield();
    jobs.endJobs();
    EXPECT_TRUE(answered) << "the waiting job was answered false";
    EXPECT_FALSE(jobs.hasRunningJobs());
    platform::RunLoop::main().pump();
    EXPECT_FALSE(ran) << "the task of a job that gave up never runs: it refers to the job's own data";
}

// A cancelled job that is not abandoned still gets its end steps done on the main thread ("Cancelled."
// notices, the screen put back).
TEST(JobOwnerTest, ACancelledJobsEndStepsStillRunOnTheMainThread) {
    std::atomic<bool> stepRan{false}, answered{false};
    JobOwner jobs;
    auto thread = jobs.start([&] {
        while (!Thread::current()->isCancelled()) std::this_thread::yield();
        answered = platform::performOnMain([&] { stepRan = true; }, true);
    });
    thread->cancel();
    ASSERT_TRUE(runMainUntil([&] { return thread->isFinished(); }));
    EXPECT_TRUE(stepRan);
    EXPECT_TRUE(answered);
}

// The main thread runs a task a job waits for, and that task ends the job's owner (the last step
// of a job closes its screen). The owner cannot wait there for the job; it must not hang either.
TEST(JobOwnerTest, EndJobsFromInsideTheTaskTheJobWaitsForDoesNotHang) {
    auto jobs = std::make_unique<JobOwner>("closing");
    std::atomic<bool> after{false};
    auto thread = jobs->start([&] {
        platform::performOnMain([&] { jobs->endJobs(); }, true);
        after = true;  // the job goes on once the task has returned, and ends
    });
    ASSERT_TRUE(runMainUntil([&] { return thread->isFinished(); }));
    EXPECT_TRUE(after);
    EXPECT_TRUE(thread->isAbandoned());
    jobs.reset();
}

// A job that waits for a person (a question on screen) stops waiting when its owner ends it.
TEST(JobOwnerTest, AJobWaitingOnAConditionIsLetGoByItsOwner) {
    std::mutex m;
    std::condition_variable cv;
    std::optional<bool> outcome;
    JobOwner jobs;
    auto thread = jobs.start([&] {
        std::unique_lock lock(m);
        outcome = Thread::waitUnlessAbandoned(cv, lock, [] { return false; });  // nobody answers
    });
    ASSERT_TRUE(runMainUntil([&] { return thread->isExecuting(); }));
    jobs.endJobs();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(*outcome);
}

// A job waiting for an answer that a cancel makes pointless wakes at the cancel, without looking
// at its flag on a timer; the same wait of a job that is not cancelled goes on until its answer.
TEST(ThreadTest, ACancelWakesAJobWaitingUnlessCancelled) {
    std::mutex m;
    std::condition_variable cv;
    bool answered = false;
    bool waiting = false;  // the job looked at its answer, under the lock it waits with
    std::optional<bool> outcome;
    JobOwner jobs;
    auto thread = jobs.start([&] {
        std::unique_lock lock(m);
        outcome = Thread::waitUnlessCancelled(cv, lock, [&] { return waiting = true, answered; });
    });
    // Once the job has looked, holding the lock means it waits (it gives the lock back only then).
    ASSERT_TRUE(runMainUntil([&] {
        std::lock_guard lock(m);
        return waiting;
    }));
    thread->cancel();
    const bool woke = thread->waitUntilFinished(kThreadWait);
    EXPECT_TRUE(woke) << "the cancel did not wake the wait";
    if (!woke) {
        std::lock_guard lock(m);
        answered = true;
        cv.notify_all();
    }
    jobs.endJobs();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, !woke);

    outcome.reset();
    answered = false;
    auto answeredLater = jobs.start([&] {
        std::unique_lock lock(m);
        outcome = Thread::waitUnlessCancelled(cv, lock, [&] { return answered; });
    });
    ASSERT_TRUE(runMainUntil([&] { return answeredLater->isExecuting(); }));
    {
        std::lock_guard lock(m);
        answered = true;
    }
    cv.notify_all();
    ASSERT_TRUE(answeredLater->waitUntilFinished(kThreadWait));
    EXPECT_EQ(outcome, std::optional<bool>(true));
}

// Several jobs wait for one thing each and take it when the wait returns: what the wait saw still
// holds then, so nothing is taken twice (a wait that gave its lock back after looking let another
// job take what it saw, and a parallel deflate claimed a block beyond its window and hung).
TEST(ThreadTest, WhatAWakingWaitSawStillHoldsWhenItReturns) {
    constexpr int kJobs = 8;
    constexpr int kItems = 100000;
    std::mutex m;
    std::condition_variable cv;
    int available = 0;
    int given = 0;
    int taken = 0;
    bool overdrawn = false;
    {
        JobOwner jobs;
        for (int i = 0; i < kJobs; ++i)
            jobs.start([&] {
                std::unique_lock lock(m);
                for (;;) {
                    Thread::waitWaking(cv, lock, [&] { return available > 0 || given == kItems; });
                    if (available <= 0 && given == kItems) return;  // all given and taken
                    if (--available < 0) overdrawn = true;
                    ++taken;
                }
            });
        for (int i = 0; i < kItems; ++i) {
            std::lock_guard lock(m);
            ++available;
            ++given;
            cv.notify_all();
        }
        jobs.waitAll();
    }
    EXPECT_FALSE(overdrawn) << "a job took an item another had taken after its wait looked";
    EXPECT_EQ(taken, kItems);
}

TEST(JobOwnerTest, WaitAllWaitsWithoutCancelling) {
    ThreadGate gate;
    JobOwner jobs;
    auto thread = jobs.start([&] { gate.wait(); });
    EXPECT_FALSE(jobs.waitAll(0.02));
    gate.release();
    EXPECT_TRUE(jobs.waitAll(kThreadWait));
    EXPECT_FALSE(thread->isCancelled());
    EXPECT_EQ(jobs.runningCount(), 0u);
}

// A job can release the last hold on its own owner (a screen let go by its job): no self-join.
TEST(JobOwnerTest, AJobMayDestroyItsOwnOwner) {
    auto holder = std::make_shared<std::optional<JobOwner>>();
    holder->emplace("self");
    std::atomic<bool> done{false};
    auto thread = (*holder)->start([holder, &done]() mutable {
        holder->reset();  // the owner is destroyed on its own job's thread
        done = true;
    });
    holder.reset();
    ASSERT_TRUE(runMainUntil([&] { return done.load() && thread->isFinished(); }));
}

// ---- The pool ----

TEST(JobPoolTest, RunsAtMostItsWorkersAtOnceAndHoldsNoThreadWhenIdle) {
    JobPool pool("test", 2);
    std::atomic<int> running{0}, most{0}, done{0};
    for (int i = 0; i < 12; ++i)
        pool.add([&] {
            const int now = ++running;
            int seen = most;
            while (now > seen && !most.compare_exchange_weak(seen, now)) {}
            std::this_thread::yield();
            --running;
            ++done;
        });
    ASSERT_TRUE(runMainUntil([&] { return done == 12 && pool.runningCount() == 0 && pool.queuedCount() == 0; }));
    pool.waitUntilIdle();
    EXPECT_LE(most, 2);
    EXPECT_GE(most, 1);
}

TEST(JobPoolTest, TheMostUrgentThenTheNewestRunFirstAndATaskCanBeTakenBack) {
    JobPool pool("order", 1);
    ThreadGate gate;
    std::mutex m;
    std::vector<std::string> order;
    auto record = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(m);
            order.push_back(name);
        };
    };
    std::atomic<bool> holding{false};
    pool.add([&] {
        holding = true;
        gate.wait();
    });
    ASSERT_TRUE(runMainUntil([&] { return holding.load(); }));
    pool.add(record("old"), 0, "a");
    pool.add(record("new"), 0, "b");
    pool.add(record("urgent"), 5, "c");
    pool.add(record("gone"), 0, "d");
    pool.add(record("replaced"), 0, "e");
    pool.add(record("replacement"), 0, "e");
    EXPECT_TRUE(pool.remove("d"));
    EXPECT_FALSE(pool.remove("d"));
    EXPECT_EQ(pool.queuedCount(), 4u);
    gate.release();
    pool.waitUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"urgent", "replacement", "new", "old"}));
}

TEST(JobPoolTest, EndJobsDropsWhatIsQueuedAndEndsWhatRuns) {
    JobPool pool("end", 1);
    std::atomic<bool> running{false}, queuedRan{false};
    std::atomic<int> destroyed{0};
    struct Capture {
        explicit Capture(std::atomic<int>* d) : destroyed(d) {}
        std::atomic<int>* destroyed;
        ~Capture() { ++*destroyed; }
    };
    pool.add([&] {
        running = true;
        while (!Thread::current()->isCancelled()) std::this_thread::yield();
    });
    ASSERT_TRUE(runMainUntil([&] { return running.load(); }));
    auto capture = std::make_shared<Capture>(&destroyed);
    pool.add([&, capture] { queuedRan = true; });
    capture.reset();
    pool.endJobs();
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(destroyed, 1) << "what a dropped task held is let go";
    EXPECT_EQ(pool.runningCount(), 0u);
    // The pool takes work again afterwards.
    std::atomic<bool> later{false};
    pool.add([&] { later = true; });
    pool.waitUntilIdle();
    EXPECT_TRUE(later);
}

// Among tasks of one priority the pool's order decides: the newest first (what the user looked at
// last) or the oldest first (a walk, a search: in the order the work was found).
TEST(JobPoolTest, TheOrderAmongEqualsIsThePoolsChoice) {
    struct Case {
        JobPool::Order order;
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {JobPool::Order::NewestFirst, {"urgent", "third", "second", "first"}},
        {JobPool::Order::OldestFirst, {"urgent", "first", "second", "third"}},
    };
    for (const auto& c : cases) {
        JobPool pool("order", 1, c.order);
        ThreadGate gate;
        std::atomic<bool> holding{false};
        pool.add([&] {
            holding = true;
            gate.wait();
        });
        ASSERT_TRUE(runMainUntil([&] { return holding.load(); }));
        std::mutex m;
        std::vector<std::string> order;
        for (const std::string name : {"first", "second", "third", "urgent"})
            pool.add(
                [&, name] {
                    std::lock_guard lock(m);
                    order.push_back(name);
                },
                name == "urgent" ? 1 : 0);
        EXPECT_EQ(pool.count(), 5u);
        gate.release();
        pool.waitUntilIdle();
        EXPECT_EQ(order, c.ran);
        EXPECT_EQ(pool.count(), 0u);
    }
}

// A cancel drops what is queued at once, even behind a running task that does not look at its
// cancel (a picture being decoded), and reaches the running ones; the pool takes work afterwards.
TEST(JobPoolTest, CancelAllDropsTheQueueAtOnceAndReachesWhatRuns) {
    JobPool pool("cancel", 2, JobPool::Order::OldestFirst);
    ThreadGate gate;
    std::atomic<int> running{0};
    std::atomic<bool> sawCancel{false}, queuedRan{false};
    pool.add([&] {
        ++running;
        gate.wait();  // does not look at its cancel
    });
    pool.add([&] {
        ++running;
        while (!Thread::current()->isCancelled()) std::this_thread::yield();
        sawCancel = true;
    });
    ASSERT_TRUE(runMainUntil([&] { return running == 2; }));
    for (int i = 0; i < 4; ++i) pool.add([&] { queuedRan = true; });
    EXPECT_EQ(pool.queuedCount(), 4u);
    pool.cancelAll();
    EXPECT_EQ(pool.queuedCount(), 0u) << "nothing waits for a free worker to leave";
    ASSERT_TRUE(runMainUntil([&] { return sawCancel.load(); }));
    std::atomic<bool> later{false};
    pool.add([&] { later = true; });
    gate.release();
    pool.waitUntilIdle();
    EXPECT_FALSE(queuedRan);
    EXPECT_TRUE(later);
}

// A task may let go of the last hold on what owns the pool (a search whose last reference its own
// task held): the pool ends on that task's worker, which finishes and goes.
TEST(JobPoolTest, ATaskMayEndItsOwnPool) {
    auto holder = std::make_shared<std::optional<JobPool>>();
    holder->emplace("self", 2);
    std::atomic<bool> done{false};
    (*holder)->add([holder, &done]() mutable {
        holder->reset();  // the pool is destroyed on its own worker
        done = true;
    });
    holder.reset();
    ASSERT_TRUE(runMainUntil([&] { return done.load() && Thread::runningCount() == 0; }));
}

// ---- Shutdown ----

TEST(ThreadShutdown, EveryOwnersJobsEndAndTheirNamesAreKnownMeanwhile) {
    std::atomic<int> started{0};
    JobOwner a("first"), b("second");
    a.start([&] { workUntilCancelled(started); }, "alpha");
    b.start([&] { workUntilCancelled(started); }, "beta");
    ASSERT_TRUE(runMainUntil([&] { return started == 2; }));
    const auto names = Thread::runningNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "alpha"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "beta"), names.end());
    JobOwner::endEveryOwnersJobs();
    EXPECT_FALSE(a.hasRunningJobs());
    EXPECT_FALSE(b.hasRunningJobs());
}

// The end of the program waits for every owner's jobs within one bound: a job inside a call that
// never looks at its flag (a library reading a damaged file for minutes) is abandoned and left
// running past it, and the answer says so; every other owner's jobs are abandoned all the same.
TEST(ThreadShutdown, EndingEveryOwnersJobsWithinABoundLeavesAJobThatIgnoresItsFlag) {
    ThreadGate gate;
    std::atomic<int> started{0};
    JobOwner working("working"), stuck("stuck");
    auto worker = working.start([&] { workUntilCancelled(started); }, "worker");
    auto held = stuck.start([&] { gate.wait(); }, "held");
    ASSERT_TRUE(runMainUntil([&] { return started == 1 && gate.isReached(); }));
    EXPECT_FALSE(JobOwner::endEveryOwnersJobs(0.05)) << "a job still runs";
    EXPECT_TRUE(held->isAbandoned());
    EXPECT_FALSE(held->isFinished());
    EXPECT_TRUE(worker->isAbandoned()) << "the other owner's job is told to end all the same";
    EXPECT_TRUE(worker->waitUntilFinished(kThreadWait));
    gate.release();
    EXPECT_TRUE(JobOwner::endEveryOwnersJobs(kThreadWait));
    EXPECT_TRUE(held->isFinished());
}

TEST(ThreadShutdown, CancelAllAndWaitReportsAJobThatDoesNotEnd) {
    ThreadGate gate;
    std::atomic<bool> started{false};
    JobOwner jobs;
    // This job ignores cancellation until the test lets it go.
    auto thread = jobs.start([&] {
        started = true;
        gate.wait();
    });
    EXPECT_TRUE(runMainUntil([&] { return started.load(); }));
    EXPECT_FALSE(Thread::cancelAllAndWait(0.02));
    EXPECT_TRUE(thread->isCancelled());
    gate.release();
    EXPECT_TRUE(thread->waitUntilFinished(kThreadWait));
    platform::RunLoop::main().reopen();
}

// An owner whose jobs hold what they use retires them: it goes at once, without waiting for a job
// held in a step that does not look at its flag; the job is cancelled and let go from any wait for
// the main thread, still counts among the running jobs, and the end of the program waits for it.
TEST(ThreadShutdown, ARetiredJobIsNotWaitedForByItsOwnerButByTheEndOfTheProgram) {
    platform::RunLoop::main().reopen();  // another test of this program may have shut down
    ThreadGate gate;
    std::atomic<bool> sawAbandoned{false}, ended{false};
    std::shared_ptr<Thread> thread;
    {
        JobOwner owner("retiring");
        thread = owner.start(
            [&] {
                gate.wait();  // a step that does not look at the flag
                sawAbandoned = Thread::current()->isAbandoned();
                ended = true;
            },
            "retired");
        ASSERT_TRUE(runMainUntil([&] { return gate.isReached(); }));
        owner.retireJobs();
    }
    EXPECT_FALSE(ended) << "the owner waited for its job";
    EXPECT_TRUE(thread->isCancelled());
    const auto names = Thread::runningNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "retired"), names.end());
    EXPECT_FALSE(Thread::cancelAllAndWait(0.02)) << "the end of the program does not know the job";
    gate.release();
    EXPECT_TRUE(Thread::cancelAllAndWait(kThreadWait));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(sawAbandoned);
    EXPECT_EQ(Thread::runningCount(), 0u);
    platform::RunLoop::main().reopen();
}

// Shutdown as the program does it: the main loop has stopped, then every job is cancelled and
// waited for. A job that hands its progress to the screen and waits for it (extract, zip and paste
// jobs do) must not keep the program from ending.
TEST(ThreadShutdown, AJobWaitingForTheMainThreadLetsShutdownEnd) {
    platform::RunLoop::main().reopen();  // another test of this program may have shut down
    std::atomic<bool> waiting{false}, ended{false};
    std::atomic<int> shown{0};
    JobOwner jobs;
    auto job = jobs.start([&] {
        while (!Thread::current()->isCancelled()) {
            waiting = true;
            platform::performOnMain([&] { ++shown; }, true);
        }
        ended = true;
    });
    ASSERT_TRUE(runMainUntil([&] { return waiting.load() && shown > 0; }));
    // The main loop no longer runs: the job is (or is about to be) waiting for a turn that never comes.
    EXPECT_TRUE(Thread::cancelAllAndWait(kThreadWait)) << "the job still waits for the main thread";
    EXPECT_TRUE(ended);
    EXPECT_TRUE(job->isFinished());

    // From now on a job that asks the main thread to wait for it is answered at once, its work not
    // done, and it sees that it is cancelled.
    std::atomic<bool> ran{false}, cancelled{false}, answered{false};
    auto late = jobs.start([&] {
        platform::performOnMain([&] { ran = true; }, true);
        answered = true;
        cancelled = Thread::current()->isCancelled();
    });
    ASSERT_TRUE(late->waitUntilFinished(kThreadWait));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(cancelled);
    platform::RunLoop::main().reopen();
}

}  // namespace
