// JobPool.h — a few workers for many small tasks: tasks wait in a queue and at most `maxWorkers`
// run at once, the most urgent first and, among equals, in the pool's order: the newest first (a
// tile's thumbnail: what the user looked at last) or the oldest first (the folders of a walk, the
// texts of a search: in the order the work was found). Every pool of the program is one of these.
// Thread-safe.
//
// The workers are jobs of the pool's own JobOwner and end as soon as the queue is empty, so an idle
// pool holds no thread. A queued task can be taken back by its key (the tile it was for scrolled
// away), and the pool's owner ends everything with endJobs() before what the tasks use goes: queued
// tasks are dropped unrun, running ones are cancelled (Thread::current()->isCancelled()) and waited
// for. A task may let go of the last hold on the pool's owner: the pool then ends on that task's
// worker, which finishes its task and goes.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class JobPool {
public:
    using Task = std::function<void()>;
    // Which of the queued tasks of equal priority runs first.
    enum class Order { NewestFirst, OldestFirst };

    JobPool(std::string name, size_t maxWorkers, Order order = Order::NewestFirst);
    // Ends every task (endJobs).
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    // Queues `task`. A task queued earlier under the same non-empty `key` and not yet started is
    // replaced (the new one takes its turn by the pool's order). Higher `priority` runs first.
    void add(Task task, int priority = 0, const std::string& key = {});
    // Takes back the queued task of `key`; whether there was one (a running task is not stopped).
    bool remove(const std::string& key);
    // Drops every queued task and cancels the running ones; new tasks may be added afterwards.
    void cancelAll();
    // Drops every queued task, cancels the running ones and waits for them to end (endJobs of the
    // pool's JobOwner: safe on the main thread, and on a worker of the pool, which is not waited for).
    void endJobs();
    // Waits until nothing is queued or running. Never on the main thread while a task may wait for
    // it, nor on a worker of the pool.
    void waitUntilIdle();

    size_t queuedCount() const;
    size_t runningCount() const;
    // Queued and running.
    size_t count() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform
