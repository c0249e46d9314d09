// OperationQueue.h — operations run on worker threads, a limited number at a time, by priority. Thread-safe.
#pragma once
#include <condition_variable>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Thread.h"

namespace platform {

class Operation : public std::enable_shared_from_this<Operation> {
public:
    enum class QueuePriority { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

    virtual ~Operation() = default;

    // The work. Runs on a worker thread whose Thread::current()->isCancelled() follows cancel().
    virtual void main() = 0;

    // Runs main() on the calling thread unless already cancelled, then marks the operation
    // finished and calls the completion. The queue calls this; an operation runs once.
    void start();
    // Marks the operation cancelled (and the thread running it). A pending one never runs main().
    void cancel();
    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;
    void waitUntilFinished() const;

    // Set before the operation is added to a queue, which reads it from then on.
    void setQueuePriority(QueuePriority p) { priority_ = p; }
    QueuePriority queuePriority() const { return priority_; }
    // Runs on the worker thread after main() (or after a cancelled operation is dropped).
    void setCompletionBlock(std::function<void()> block);

private:
    enum class State { Ready, Executing, Finished };
    mutable Mutex mutex_;
    mutable std::condition_variable finishedCv_;
    State state_ PZ_GUARDED_BY(mutex_) = State::Ready;
    bool cancelled_ PZ_GUARDED_BY(mutex_) = false;
    std::weak_ptr<Thread> thread_ PZ_GUARDED_BY(mutex_);
    std::function<void()> completion_ PZ_GUARDED_BY(mutex_);
    QueuePriority priority_ = QueuePriority::Normal;
};

class BlockOperation : public Operation {
public:
    explicit BlockOperation(std::function<void()> block) : block_(std::move(block)) {}
    void main() override {
        if (block_) block_();
    }

private:
    std::function<void()> block_;
};

class OperationQueue {
public:
    // No limit of our own: as many at a time as the machine has cores.
    static constexpr int kDefaultMaxConcurrentOperationCount = -1;

    OperationQueue();
    // Waits for the operations that run; pending ones are cancelled first.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

    void addOperation(std::shared_ptr<Operation> op);
    std::shared_ptr<Operation> addOperationWithBlock(std::function<void()> block);
    // Cancels every queued and running operation. The queued ones leave at once, without waiting
    // for a free place (they never run main(); their completions still run); running ones end when
    // their work notices.
    void cancelAllOperations();
    // Blocks until no operation is queued or running.
    void waitUntilAllOperationsAreFinished();
    // Queued plus running operations.
    size_t operationCount() const;

private:
    struct State;
    static void schedule(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state_;
};

}  // namespace platform
