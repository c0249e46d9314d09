// OperationQueueTest.cpp — the concurrency limit, priorities, cancellation, waiting and
// completion blocks of OperationQueue.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Thread.h"

using platform::Operation;
using platform::OperationQueue;

namespace {

constexpr auto kWait = std::chrono::seconds(10);  // generous bound for things other threads do

// A gate that operations block on until the test opens it.
class Gate {
public:
    // The flag changes under the mutex. Otherwise a waiter could find it false, miss the
    // notification and sleep until its time runs out. Once open, the gate stays open, so later
    // callers pass at once.
    void open() {
        {
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // False when the gate stayed shut for the whole generous wait.
    bool pass() {
        // The condition is tested before sleeping and after each wake-up, so a gate opened earlier
        // and a spurious wake-up both come out right.
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, kWait, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

// A flag one thread raises and another waits for.
class Signal {
public:
    void raise() {
        {
            std::lock_guard lock(m_);
            raised_ = true;
        }
        cv_.notify_all();
    }
    // Returns false after the time limit, so a queue that never starts the work fails the test
    // instead of hanging it. A signal raised before the call returns true at once.
    bool wait() {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, kWait, [&] { return raised_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool raised_ = false;
};

TEST(OperationQueueTest, NeverRunsMoreThanTheMaximumAtOnce) {
    constexpr int kMax = 3;
    constexpr int kOperations = 20;
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(kMax);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), kMax);

    // Guards the three counters below while operations run. They are read without it after the
    // queue has been waited for, when no operation is left to change them.
    std::mutex m;
    std::condition_variable cv;
    int running = 0, maxRunning = 0, done = 0;
    std::atomic<int> stuck{0};
    for (int i = 0; i < kOperations; ++i) {
        queue.addOperationWithBlock([&] {
            std::unique_lock lock(m);
            ++running;
            maxRunning = std::max(maxRunning, running);
            cv.notify_all();
            // Hold on until the queue is full (or every operation has started), so that the
            // operations really overlap; a queue without a limit would start more meanwhile.
            if (!cv.wait_for(lock, kWait, [&] { return running >= kMax || running + done == kOperations; })) ++stuck;
            --running;
            // Changed together with running under the lock, so running + done is the number of
            // operations started. With 18 done and 2 running the sum is 20, which lets the last
            // two go although three can no longer be reached.
            ++done;
            cv.notify_all();
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(done, kOperations);
    // Equality checks both sides: the queue does not exceed its limit, and it does make use of it.
    EXPECT_EQ(maxRunning, kMax);
    EXPECT_EQ(stuck, 0);
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueueTest, HigherPriorityOperationsRunFirst) {
    using P = Operation::QueuePriority;
    OperationQueue queue;
    // With one operation at a time, the order in which the names are recorded is the order in
    // which the queue chose them.
    queue.setMaxConcurrentOperationCount(1);
    Gate gate;
    Signal blockerRunning;
    queue.addOperationWithBlock([&] {
        blockerRunning.raise();
        gate.pass();
    });
    // The blocker must occupy the single place before the others are added. Otherwise one of them
    // could start at once, before its rivals are in the queue.
    ASSERT_TRUE(blockerRunning.wait());

    std::mutex m;
    std::vector<std::string> order;
    const std::vector<std::pair<std::string, P>> added = {
        {"normal1", P::Normal},  {"low", P::Low},    {"high1", P::High},       {"normal2", P::Normal},
        {"veryLow", P::VeryLow}, {"high2", P::High}, {"veryHigh", P::VeryHigh}};
    for (const auto& [name, priority] : added) {
        // Each block keeps its own copy of the name, while order and m are shared by reference.
        auto op = std::make_shared<platform::BlockOperation>([&, name = name] {
            std::lock_guard lock(m);
            order.push_back(name);
        });
        // Set before the operation is added, so the queue knows the priority from the start.
        op->setQueuePriority(priority);
        queue.addOperation(op);
    }
    // Seven waiting operations and the running blocker make 8: the count includes what is
    // executing.
    EXPECT_EQ(queue.operationCount(), added.size() + 1);
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    // Equal priorities keep the order in which they were added, high1 before high2, although other
    // operations were added between them.
    EXPECT_EQ(order, (std::vector<std::string>{"veryHigh", "high1", "high2", "normal1", "normal2", "low", "veryLow"}));
}

TEST(OperationQueueTest, CancelAllOperationsStopsRunningAndDropsPending) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    Signal running;
    std::atomic<bool> runningSawCancel{false};
    std::atomic<int> pendingRan{0}, completions{0};

    auto first = queue.addOperationWithBlock([&] {
        running.raise();
        const auto until = std::chrono::steady_clock::now() + kWait;
        // Work finds out about the cancel by asking its current thread. The time limit ends the
        // loop if the cancel never arrives, and runningSawCancel then stays false.
        while (!platform::Thread::current()->isCancelled() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        runningSawCancel = platform::Thread::current()->isCancelled();
    });
    // Setting the block after adding is in time here: the first operation spins until the cancel,
    // and with one place the others cannot start before it ends.
    first->setCompletionBlock([&] { ++completions; });
    std::vector<std::shared_ptr<Operation>> pending;
    for (int i = 0; i < 3; ++i) {
        pending.push_back(queue.addOperationWithBlock([&] { ++pendingRan; }));
        pending.back()->setCompletionBlock([&] { ++completions; });
    }
    // Without this wait the cancel could reach the first operation before it started, and its main
    // would have no chance to see the flag.
    ASSERT_TRUE(running.wait());
    EXPECT_EQ(queue.operationCount(), 4u);

    queue.cancelAllOperations();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(runningSawCancel);
    EXPECT_EQ(pendingRan, 0) << "a cancelled pending operation never runs main()";
    EXPECT_EQ(completions, 4) << "completions run for dropped operations too";
    EXPECT_TRUE(first->isCancelled());
    for (const auto& op : pending) {
        EXPECT_TRUE(op->isCancelled());
        EXPECT_TRUE(op->isFinished());
    }
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueueTest, CancelledPendingOperationsLeaveAtOnceBehindARunningOneThatIgnoresTheCancel) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    Gate gate;
    Signal running;
    // Work that does not look at its cancelled flag (a picture being decoded, a blocking call).
    queue.addOperationWithBlock([&] {
        // Raised from inside the block, so the cancel below comes when this operation already
        // holds the only place.
        running.raise();
        gate.pass();
    });
    std::atomic<int> pendingRan{0}, completions{0};
    std::vector<std::shared_ptr<Operation>> pending;
    for (int i = 0; i < 4; ++i) {
        pending.push_back(queue.addOperationWithBlock([&] { ++pendingRan; }));
        pending.back()->setCompletionBlock([&] { ++completions; });
    }
    ASSERT_TRUE(running.wait());
    queue.cancelAllOperations();
    // Nothing else would release the running one: the queued ones must leave without it.
    const auto until = std::chrono::steady_clock::now() + kWait;
    while (queue.operationCount() > 1 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    // What is left is the blocked operation itself: the cancel takes the four queued ones out but
    // does not pretend that running work has ended.
    EXPECT_EQ(queue.operationCount(), 1u);
    for (const auto& op : pending) {
        // The gate is still shut, so this returns early only if a cancelled operation is marked
        // finished without its turn having come.
        op->waitUntilFinished();
        EXPECT_TRUE(op->isFinished());
    }
    EXPECT_EQ(pendingRan, 0);
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    // Four, not five: the running operation was given no completion block.
    EXPECT_EQ(completions, 4);
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueueTest, WaitUntilAllOperationsAreFinishedWaitsForWorkAndCompletions) {
    constexpr int kOperations = 8;
    OperationQueue queue;  // default limit
    EXPECT_EQ(queue.maxConcurrentOperationCount(), OperationQueue::kDefaultMaxConcurrentOperationCount);
    Gate gate;
    std::atomic<int> finished{0}, completions{0};
    std::vector<std::shared_ptr<Operation>> ops;
    for (int i = 0; i < kOperations; ++i) {
        auto op = std::make_shared<platform::BlockOperation>([&] {
            gate.pass();
            ++finished;
        });
        // The block is stored in the operation, so it captures a bare pointer; a shared pointer
        // would form a cycle and the operation would never be freed.
        op->setCompletionBlock([&, op = op.get()] {
            if (op->isFinished()) ++completions;  // runs after the operation is marked finished
        });
        ops.push_back(op);
        queue.addOperation(op);
    }
    // The count covers running and waiting operations alike, so it is 8 whatever the default limit
    // is.
    EXPECT_EQ(queue.operationCount(), size_t(kOperations)) << "nothing can finish before the gate opens";
    EXPECT_EQ(finished, 0);

    // Opened from another thread while this one is already waiting.
    std::thread opener([&] { gate.open(); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(finished, kOperations);
    // Checked right after the wait, with no further delay: waiting for the queue has to include
    // the completion blocks, not just the work.
    EXPECT_EQ(completions, kOperations);
    EXPECT_EQ(queue.operationCount(), 0u);
    for (const auto& op : ops) {
        EXPECT_TRUE(op->isFinished());
        EXPECT_FALSE(op->isExecuting());
        EXPECT_FALSE(op->isCancelled());
    }
    opener.join();
}

// A subclass whose main() reads the cancelled flag the way long jobs do.
class LongOperation : public Operation {
public:
    // Keeps a reference, so the signal has to outlive the operation's run.
    explicit LongOperation(Signal& started) : started_(started) {}
    void main() override {
        started_.raise();
        const auto until = std::chrono::steady_clock::now() + kWait;
        while (!platform::Thread::current()->isCancelled() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        // Tells the two ways out of the loop apart: true after a cancel, false when the time ran
        // out.
        endedByCancel = platform::Thread::current()->isCancelled();
    }
    // Atomic because the operation's thread writes it and the test's thread reads it.
    std::atomic<bool> endedByCancel{false};

private:
    Signal& started_;
};

TEST(OperationQueueTest, CancellingOneOperationReachesItsThread) {
    OperationQueue queue;
    Signal started;
    auto op = std::make_shared<LongOperation>(started);
    queue.addOperation(op);
    // The cancel has to come while main is running; an operation cancelled earlier would not run
    // main at all, and endedByCancel would stay false.
    ASSERT_TRUE(started.wait());
    EXPECT_TRUE(op->isExecuting());
    // Cancelled through the operation, not the queue, yet main must see it through the thread it
    // runs on.
    op->cancel();
    op->waitUntilFinished();
    EXPECT_TRUE(op->isCancelled());
    EXPECT_TRUE(op->isFinished());
    EXPECT_TRUE(op->endedByCancel);
}

TEST(OperationQueueTest, StartingACancelledOperationDirectlyLeavesTheCallerUncancelled) {
    // start() is public: run here on the main thread, an operation must not leave its cancelled
    // state behind on the thread that ran it.
    bool ran = false, completed = false;
    auto cancelled = std::make_shared<platform::BlockOperation>([&] { ran = true; });
    cancelled->setCompletionBlock([&] { completed = true; });
    cancelled->cancel();
    // Runs on the calling thread. The block is skipped because the cancel came first, but the
    // operation still becomes finished and its completion block still runs.
    cancelled->start();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_FALSE(platform::Thread::current()->isCancelled());

    // The block needs the operation that is only being built around it, so it refers to this
    // variable, which is filled before start. As the capture is by reference, the operation does
    // not own itself.
    std::shared_ptr<Operation> self;
    auto cancelsItself = std::make_shared<platform::BlockOperation>([&] { self->cancel(); });
    self = cancelsItself;
    cancelsItself->start();
    self.reset();
    EXPECT_TRUE(cancelsItself->isCancelled());
    // The cancel came from inside the block, on this very thread, so start has to clear the
    // thread's cancelled state before it returns.
    EXPECT_FALSE(platform::Thread::current()->isCancelled());
}

}  // namespace
