/*
 * Runs operations on job threads and tracks them in two lists under the state's mutex, pending and
 * running. schedule moves operations from the first to the second; adding, changing the limit,
 * cancelling and a job's end all call it, so a freed place is filled at once. Jobs hold the shared
 * State rather than the queue. Where both mutexes are needed, the state's is taken before the
 * operation's, and main() and completions run with neither held.
 */
#include "platform/foundation/OperationQueue.h"

#include "platform/foundation/JobOwner.h"

#include <algorithm>
#include <thread>

namespace platform {

void Operation::start() {
    std::function<void()> completion;
    bool run;
    {
        MutexLock lock(mutex_);
        // A second start() returns here, so neither main() nor the completion runs twice.
        if (state_ != State::Ready) return;
        run = !cancelled_;
        state_ = State::Executing;
        // Only a job thread of its own (as the queue gives each operation) follows cancel(): the
        // flag of the main thread, or of any thread that outlives this call, must not stay set.
        auto current = Thread::current();
        if (current->isExecuting()) {
            thread_ = current;
            // cancelled_ and thread_ change under one mutex, so no cancel falls between them: an
            // earlier one is seen here, a later one finds thread_ set.
            if (cancelled_) current->cancel();
        }
    }
    if (run) main();
    {
        MutexLock lock(mutex_);
        state_ = State::Finished;
        thread_.reset();
        completion = std::move(completion_);
    }
    // Waiters wake before the completion has run, so waitUntilFinished may return while it is
    // still going. The queue's own wait covers the completion too, since the operation stays in
    // running until start() returns.
    finishedCv_.notify_all();
    if (completion) completion();
}

void Operation::cancel() {
    std::shared_ptr<Thread> thread;
    {
        MutexLock lock(mutex_);
        cancelled_ = true;
        thread = thread_.lock();
    }
    if (thread) thread->cancel();
}

bool Operation::isCancelled() const {
    MutexLock lock(mutex_);
    return cancelled_;
}

bool Operation::isExecuting() const {
    MutexLock lock(mutex_);
    return state_ == State::Executing;
}

bool Operation::isFinished() const {
    MutexLock lock(mutex_);
    return state_ == State::Finished;
}

void Operation::waitUntilFinished() const {
    MutexLock lock(mutex_);
    finishedCv_.wait(lock.native(), [this]() PZ_REQUIRES(mutex_) { return state_ == State::Finished; });
}

void Operation::setCompletionBlock(std::function<void()> block) {
    MutexLock lock(mutex_);
    completion_ = std::move(block);
}

struct OperationQueue::State {
    Mutex mutex;
    std::condition_variable idle;
    std::vector<std::shared_ptr<Operation>> pending PZ_GUARDED_BY(mutex);  // in arrival order
    std::vector<std::shared_ptr<Operation>> running PZ_GUARDED_BY(mutex);
    int maxConcurrent PZ_GUARDED_BY(mutex) = kDefaultMaxConcurrentOperationCount;
    JobOwner jobs{"OperationQueue"};  // the threads that run the operations

    // Zero or a negative count means the number of cores: on 8 cores, -1 gives 8, while 3 gives 3.
    // hardware_concurrency may answer 0 when it does not know, and the floor of 1 keeps the queue
    // moving.
    size_t limit() const PZ_REQUIRES(mutex) {
        if (maxConcurrent > 0) return static_cast<size_t>(maxConcurrent);
        return std::max(1u, std::thread::hardware_concurrency());
    }
};

OperationQueue::OperationQueue() : state_(std::make_shared<State>()) {}

OperationQueue::~OperationQueue() {
    {
        MutexLock lock(state_->mutex);
        for (auto& op : state_->pending) op->cancel();
    }
    // Moves the operations just cancelled out of pending; the wait below ends only when both lists
    // are empty.
    schedule(state_);
    waitUntilAllOperationsAreFinished();
    // Every operation has ended; their threads are joined before the queue goes.
    state_->jobs.waitAll();
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    {
        MutexLock lock(state_->mutex);
        state_->maxConcurrent = count;
    }
    // A higher limit can start pending work now. A lower one stops nothing: new operations start
    // only once enough running ones have ended.
    schedule(state_);
}

int OperationQueue::maxConcurrentOperationCount() const {
    MutexLock lock(state_->mutex);
    return state_->maxConcurrent;
}

void OperationQueue::addOperation(std::shared_ptr<Operation> op) {
    if (!op) return;
    {
        MutexLock lock(state_->mutex);
        state_->pending.push_back(std::move(op));
    }
    schedule(state_);
}

std::shared_ptr<Operation> OperationQueue::addOperationWithBlock(std::function<void()> block) {
    auto op = std::make_shared<BlockOperation>(std::move(block));
    addOperation(op);
    return op;
}

void OperationQueue::schedule(const std::shared_ptr<State>& state) {
    std::vector<std::shared_ptr<Operation>> toStart, dropped;
    {
        MutexLock lock(state->mutex);
        // A cancelled operation does no work: it leaves at once instead of waiting for a free
        // place behind running ones, which may take long to notice their own cancel. It counts as
        // running until its completion has run.
        for (auto it = state->pending.begin(); it != state->pending.end();) {
            if ((*it)->isCancelled()) {
                // This ignores the limit, so running may exceed it: with a limit of 2, two at work
                // and three dropped make five, and nothing else starts until fewer than two are
                // left.
                state->running.push_back(*it);
                dropped.push_back(*it);
                it = state->pending.erase(it);
            } else {
                ++it;
            }
        }
        while (!state->pending.empty() && state->running.size() < state->limit()) {
            // Highest priority first; among equals, the earliest added.
            auto best = state->pending.begin();
            // The strict comparison keeps the earlier of two equals: from Normal, High, High the
            // second is taken.
            for (auto it = state->pending.begin(); it != state->pending.end(); ++it)
                if ((*it)->queuePriority() > (*best)->queuePriority()) best = it;
            state->running.push_back(*best);
            toStart.push_back(*best);
            state->pending.erase(best);
        }
    }
    if (!dropped.empty()) {
        // One thread ends them all, in the order they were added.
        state->jobs.start(
            [state, dropped] {
                for (const auto& op : dropped) {
                    op->start();
                    // The lock ends with each pass, so the next operation's completion runs
                    // without it and may use the queue.
                    MutexLock lock(state->mutex);
                    state->running.erase(std::find(state->running.begin(), state->running.end(), op));
                }
                schedule(state);
                state->idle.notify_all();
            },
            "OperationQueue");
    }
    // Threads are started after the mutex is released, since each job takes it again when its
    // operation ends.
    for (auto& op : toStart) {
        state->jobs.start(
            [state, op] {
                op->start();
                {
                    MutexLock lock(state->mutex);
                    // schedule pushed one element for each job, so find meets one even if the same
                    // operation was added twice.
                    state->running.erase(std::find(state->running.begin(), state->running.end(), op));
                }
                // Called with the mutex released, because schedule locks it itself.
                schedule(state);
                state->idle.notify_all();
            },
            "OperationQueue");
    }
}

void OperationQueue::cancelAllOperations() {
    std::vector<std::shared_ptr<Operation>> all;
    {
        MutexLock lock(state_->mutex);
        // Copied so that the cancels run outside the queue's mutex. One that moves from pending to
        // running meanwhile is still reached through its pointer.
        all = state_->pending;
        all.insert(all.end(), state_->running.begin(), state_->running.end());
    }
    for (auto& op : all) op->cancel();
    schedule(state_);
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    MutexLock lock(state_->mutex);
    // An operation of this queue must not call this: it counts as running itself, so the wait
    // would not end.
    state_->idle.wait(lock.native(), [this]() PZ_REQUIRES(state_->mutex) {
        return state_->pending.empty() && state_->running.empty();
    });
}

size_t OperationQueue::operationCount() const {
    MutexLock lock(state_->mutex);
    return state_->pending.size() + state_->running.size();
}

}  // namespace platform
