// RunLoopTest.cpp — tasks, performOnMain, virtual-clock timers, descriptor sources and loops of
// other threads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"

using platform::RunLoop;

namespace {

constexpr double kLoopWait = 10;  // generous real-time bound for things other threads do

TEST(RunLoopTest, MainLoopIsTheCurrentLoopOfTheFirstThread) {
    EXPECT_TRUE(RunLoop::isMainThread());
    EXPECT_EQ(&RunLoop::current(), &RunLoop::main());
    EXPECT_TRUE(RunLoop::main().isCurrent());
}

TEST(RunLoopTest, PostedTasksRunInOrderOnPump) {
    auto& loop = RunLoop::main();
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) loop.post([&order, i] { order.push_back(i); });
    // A task posted by a task runs too, after the ones queued before it.
    loop.post([&] { loop.post([&] { order.push_back(99); }); });
    loop.post([&order] { order.push_back(5); });
    EXPECT_TRUE(order.empty()) << "posting must not run anything";

    EXPECT_GT(loop.pump(), 0u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 99}));
    EXPECT_EQ(loop.pump(), 0u) << "nothing left to run";
}

TEST(RunLoopTest, ATaskThatWaitsOnTheLoopSeesTheTasksQueuedBehindIt) {
    auto& loop = RunLoop::main();
    bool answered = false, waitEnded = false;
    std::vector<int> order;
    loop.post([&] {
        // A nested wait, as a screen does while it lets queued work land.
        waitEnded = loop.runUntil([&] { return answered; }, 5.0);
        order.push_back(1);
    });
    loop.post([&] {
        answered = true;
        order.push_back(2);
    });
    loop.pump();
    EXPECT_TRUE(waitEnded) << "the task behind the waiting one must run inside the wait";
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(RunLoopTest, PerformOnMainWithWaitFromWorkerRunsOnMainBeforeWorkerGoesOn) {
    std::atomic<bool> ran{false}, ranOnMain{false}, workerReturned{false}, returnedBeforeRun{false};
    std::atomic<bool> sawRanAfterReturn{false};
    std::thread worker([&] {
        platform::performOnMain(
            [&] {
                ranOnMain = RunLoop::isMainThread();
                returnedBeforeRun = workerReturned.load();
                ran = true;
            },
            true);
        sawRanAfterReturn = ran.load();
        workerReturned = true;
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return workerReturned.load(); }, kLoopWait));
    worker.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(sawRanAfterReturn) << "the worker must wait until fn has run";
    EXPECT_FALSE(returnedBeforeRun);
}

TEST(RunLoopTest, PerformOnMainOnMainRunsInline) {
    for (bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "wait" : "no wait");
        bool ran = false;
        platform::performOnMain([&] { ran = true; }, wait);
        EXPECT_TRUE(ran) << "must run before performOnMain returns, without pumping";
        EXPECT_EQ(RunLoop::main().pump(), 0u) << "nothing may be left queued";
    }
}

// An operation that belongs to the main thread goes on there only: called from a job, it is called
// again on the main thread, and the job goes on once it has run.
TEST(RunLoopTest, HopToMainGoesOnOnlyOnTheMainThread) {
    std::vector<std::string> done;  // touched on the main thread only
    std::function<void(std::string)> operation = [&](std::string caller) {
        if (platform::hopToMain([&, caller] { operation(caller); })) return;
        done.push_back(caller + (RunLoop::isMainThread() ? " on main" : " elsewhere"));
    };
    operation("main");
    EXPECT_EQ(done, std::vector<std::string>{"main on main"}) << "at once, without pumping";
    std::atomic<bool> workerReturned{false};
    std::atomic<size_t> doneWhenReturned{0};
    std::thread worker([&] {
        operation("worker");
        doneWhenReturned = done.size();
        workerReturned = true;
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return workerReturned.load(); }, kLoopWait));
    worker.join();
    EXPECT_EQ(done, (std::vector<std::string>{"main on main", "worker on main"}));
    EXPECT_EQ(doneWhenReturned, 2u) << "the job goes on after the operation ran";
}

TEST(RunLoopTest, PerformOnMainWithoutWaitFromWorkerQueues) {
    std::atomic<int> calls{0};
    std::atomic<bool> onMain{false};
    std::thread worker([&] {
        platform::performOnMain(
            [&] {
                onMain = RunLoop::isMainThread();
                ++calls;
            },
            false);
    });
    worker.join();  // returned without the main loop running
    EXPECT_EQ(calls, 0);
    RunLoop::main().pump();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
}

TEST(RunLoopTest, RealClockTimerAddedFromWorkerFiresWhileMainWaits) {
    ASSERT_FALSE(RunLoop::isVirtualClock());
    std::atomic<bool> fired{false}, onMain{false};
    std::thread worker([&] {
        RunLoop::main().addTimer(0.01, false, [&] {
            onMain = RunLoop::isMainThread();
            fired = true;
        });
    });
    worker.join();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fired.load(); }, kLoopWait));
    EXPECT_TRUE(onMain);
}

TEST(RunLoopTest, ReadableDescriptorCallsBackUntilRemoved) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto& loop = RunLoop::main();
    int calls = 0;
    std::string got;
    auto id = loop.addSource(fds[0], [&] {
        char buf[16];
        auto n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
        ++calls;
    });

    loop.pump();
    EXPECT_EQ(calls, 0) << "not readable yet";

    ASSERT_EQ(::write(fds[1], "ab", 2), 2);
    loop.pump();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, "ab");

    loop.removeSource(id);
    ASSERT_EQ(::write(fds[1], "c", 1), 1);
    loop.pump();
    EXPECT_EQ(calls, 1) << "a removed source is not called";
    ::close(fds[0]);
    ::close(fds[1]);
}

// The program's stop signals come as a stop source. Long work on the loop's thread that runs no
// turn learns of them between its steps, and a wait begun inside the turn (the console's wait for a
// screen to settle) ends without running another turn: the stop is never held up by what the turn
// waits for. run() then returns, and the next run() starts afresh.
TEST(RunLoopTest, AStopSourceIsSeenBetweenStepsAndEndsTheWaitsInsideTheTurn) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto& loop = RunLoop::main();
    const auto id = loop.addStopSource(fds[0], [&] {
        char buf[16];
        [[maybe_unused]] auto n = ::read(fds[0], buf, sizeof buf);
        loop.stop();
    });
    int steps = 0, turnsWaited = 0;
    bool waitedFor = true, stoppingAfterRun = true;
    loop.post([&] {
        EXPECT_FALSE(loop.isStopping());
        for (; steps < 1000 && !loop.isStopping(); ++steps) {
            if (steps == 3) {
                ASSERT_EQ(::write(fds[1], "x", 1), 1);
            }
        }
        waitedFor = loop.runUntil(
            [&] {
                ++turnsWaited;
                return false;
            },
            kLoopWait);
    });
    loop.run();
    stoppingAfterRun = loop.isStopping();
    loop.removeSource(id);
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(steps, 4) << "the signal written at step 3 is seen before step 4";
    EXPECT_FALSE(waitedFor);
    EXPECT_LE(turnsWaited, 2) << "a wait begun once the stop was asked runs no turn";
    EXPECT_FALSE(stoppingAfterRun) << "run() returned for the stop";
}

TEST(RunLoopTest, StopFromAnotherThreadMakesRunReturn) {
    std::mutex m;
    std::condition_variable cv;
    bool running = false;
    std::thread stopper([&] {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return running; });
        RunLoop::main().stop();
    });
    // Told only once run() is really running, so that the stop cannot come before it.
    RunLoop::main().post([&] {
        std::lock_guard lock(m);
        running = true;
        cv.notify_all();
    });
    RunLoop::main().run();
    stopper.join();
    SUCCEED();
}

TEST(RunLoopTest, WorkerThreadHasItsOwnLoop) {
    std::mutex m;
    std::condition_variable cv;
    RunLoop* workerLoop = nullptr;
    std::atomic<bool> mainTaskRanOnWorker{false};
    bool fromMainRan = false, fromMainOnWorker = false, ownTaskRan = false, sameLoopTwice = false;
    bool workerIsMain = true, workerLoopIsCurrent = false;
    std::atomic<bool> mainTaskRan{false};

    std::thread worker([&] {
        RunLoop& loop = RunLoop::current();
        sameLoopTwice = &loop == &RunLoop::current();
        workerIsMain = RunLoop::isMainThread();
        workerLoopIsCurrent = loop.isCurrent() && !RunLoop::main().isCurrent();
        // Work for the main loop must not be run by this loop.
        RunLoop::main().post([&] {
            mainTaskRanOnWorker = !RunLoop::isMainThread();
            mainTaskRan = true;
        });
        loop.post([&] { ownTaskRan = true; });
        loop.pump();
        {
            std::lock_guard lock(m);
            workerLoop = &loop;
        }
        cv.notify_all();
        loop.runUntil([&] { return fromMainRan; }, kLoopWait);
    });
    RunLoop* loop = nullptr;
    {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return workerLoop != nullptr; });
        loop = workerLoop;
    }
    if (!loop) {
        worker.join();
        FAIL() << "the worker never published its loop";
    }
    EXPECT_NE(loop, &RunLoop::main());
    const auto mainId = std::this_thread::get_id();
    loop->post([&, mainId] {
        fromMainOnWorker = std::this_thread::get_id() != mainId && !RunLoop::isMainThread();
        fromMainRan = true;
    });
    worker.join();
    EXPECT_TRUE(sameLoopTwice);
    EXPECT_FALSE(workerIsMain);
    EXPECT_TRUE(workerLoopIsCurrent);
    EXPECT_TRUE(ownTaskRan);
    EXPECT_TRUE(fromMainRan) << "a task posted from main to the worker's loop runs there";
    EXPECT_TRUE(fromMainOnWorker);
    EXPECT_FALSE(mainTaskRan) << "the worker's loop must not run the main loop's tasks";
    RunLoop::main().pump();
    EXPECT_TRUE(mainTaskRan);
    EXPECT_FALSE(mainTaskRanOnWorker);
}

// Timers under the virtual clock; the clock is process-wide, so it is switched back afterwards.
class RunLoopVirtualClockTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::setVirtualClock(true); }
    void TearDown() override {
        for (auto id : timers_) loop().cancelTimer(id);
        loop().pump();
        RunLoop::setVirtualClock(false);
    }
    static RunLoop& loop() { return RunLoop::main(); }
    RunLoop::TimerId add(double interval, bool repeats, std::function<void()> fn) {
        auto id = loop().addTimer(interval, repeats, std::move(fn));
        timers_.push_back(id);
        return id;
    }
    std::vector<RunLoop::TimerId> timers_;
};

TEST_F(RunLoopVirtualClockTest, OneShotTimerFiresOnceWhenTheClockPassesIt) {
    int calls = 0;
    auto id = add(2.0, false, [&] { ++calls; });
    EXPECT_TRUE(loop().hasTimer(id));
    loop().pump();
    loop().advance(1.9);
    EXPECT_EQ(calls, 0) << "not due yet";
    loop().advance(0.2);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(loop().hasTimer(id));
    loop().advance(10);
    EXPECT_EQ(calls, 1);
}

// A chain of timers (a transition of `a` seconds, then a pause of `b`) against one advance of
// a + b: the chain's sum can round a few units of the last place past the advance's, and the
// step it ends with must fire all the same. Whether a pair rounds that way depends on the clock's
// value (the machine's uptime), so the pair is looked for at the clock as it stands.
TEST_F(RunLoopVirtualClockTest, AChainOfTimersDueAtTheEndOfAnAdvanceFiresWhateverTheRounding) {
    const double t = RunLoop::now();
    double a = 0, b = 0;
    for (int i = 1; i <= 50 && a == 0; ++i)
        for (int j = 1; j <= 50; ++j)
            if ((t + i / 10.0) + j / 10.0 > t + (i / 10.0 + j / 10.0)) {
                a = i / 10.0;
                b = j / 10.0;
                break;
            }
    if (a == 0) GTEST_SKIP() << "no pair of steps rounds past its sum at the clock's value " << t;
    bool ended = false;
    add(a, false, [&] { add(b, false, [&] { ended = true; }); });
    loop().advance(a + b);
    EXPECT_TRUE(ended) << "steps of " << a << " and " << b << " s from " << t;
    EXPECT_GE(RunLoop::now(), t + (a + b)) << "the clock never goes back";
}

TEST_F(RunLoopVirtualClockTest, RepeatingTimerFiresOncePerPeriodAtItsDueTimes) {
    const double start = RunLoop::now();
    std::vector<double> seen;
    add(1.0, true, [&] { seen.push_back(RunLoop::now() - start); });
    loop().advance(3.5);
    ASSERT_EQ(seen.size(), 3u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], double(i + 1), 1e-9) << "call " << i;
    EXPECT_NEAR(RunLoop::now() - start, 3.5, 1e-9);
    loop().advance(0.5);
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(RunLoopVirtualClockTest, TimersFireInDueOrderWithTheirPostedTasksInBetween) {
    const double start = RunLoop::now();
    std::vector<std::pair<std::string, double>> seen;
    auto note = [&](std::string what) { seen.emplace_back(std::move(what), RunLoop::now() - start); };
    add(3.0, false, [&] { note("c"); });
    add(1.0, false, [&] {
        note("a");
        loop().post([&] { note("a-task"); });
    });
    add(2.0, false, [&] { note("b"); });
    add(1.25, true, [&] { note("r"); });
    loop().advance(4.0);

    const std::vector<std::pair<std::string, double>> expected = {{"a", 1.0}, {"a-task", 1.0}, {"r", 1.25}, {"b", 2.0},
                                                                  {"r", 2.5}, {"c", 3.0},      {"r", 3.75}};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].first, expected[i].first) << "at " << i;
        EXPECT_NEAR(seen[i].second, expected[i].second, 1e-9) << "at " << i;
    }
}

TEST_F(RunLoopVirtualClockTest, CancelledTimersDoNotFireAgain) {
    // Cancelled from its own callback.
    int selfCalls = 0;
    RunLoop::TimerId self = 0;
    self = add(1.0, true, [&] {
        if (++selfCalls == 2) loop().cancelTimer(self);
    });
    // Cancelled by another timer's callback before its next period.
    int victimCalls = 0;
    auto victim = add(0.75, true, [&] { ++victimCalls; });
    add(1.0, false, [&] { loop().cancelTimer(victim); });
    loop().advance(5.0);
    EXPECT_EQ(selfCalls, 2);
    EXPECT_FALSE(loop().hasTimer(self));
    EXPECT_EQ(victimCalls, 1);
    EXPECT_FALSE(loop().hasTimer(victim));
}

TEST_F(RunLoopVirtualClockTest, TimerCancelledByAnotherDueAtTheSameTimeDoesNotFire) {
    // Both fall due at once; whichever fires first cancels the other.
    int calls = 0;
    RunLoop::TimerId first = 0, second = 0;
    first = add(1.0, false, [&] {
        ++calls;
        loop().cancelTimer(second);
    });
    second = add(1.0, false, [&] {
        ++calls;
        loop().cancelTimer(first);
    });
    loop().advance(2.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(RunLoopVirtualClockTest, TimerAddedFromWorkerFiresOnMainLoop) {
    int calls = 0;
    bool onMain = false;
    RunLoop::TimerId id = 0;
    std::thread worker([&] {
        id = loop().addTimer(1.0, false, [&] {
            onMain = RunLoop::isMainThread();
            ++calls;
        });
    });
    worker.join();
    timers_.push_back(id);
    loop().advance(0.5);
    EXPECT_EQ(calls, 0);
    loop().advance(1.0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
}

}  // namespace
