// JobPool.h — a few workers for many small tasks (thumbnails): tasks wait in a queue and at most
// `maxWorkers` run at once, the most urgent first and, among equals, the newest first (what the
// user looked at last). Thread-safe.
//
// The workers are jobs of the pool's own JobOwner and end as soon as the queue is empty, so an idle
// pool holds no thread. A queued task can be taken back by its key (the tile it was for scrolled
// away), and the pool's owner ends everything with endJobs() before what the tasks use goes: queued
// tasks are dropped unrun, running ones are cancelled (Thread::current()->isCancelled()) and waited
// for.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Mutex.h"

namespace platform {

class JobPool {
public:
    using Task = std::function<void()>;

    JobPool(std::string name, size_t maxWorkers);
    // Ends every task (endJobs).
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    // Queues `task`. A task queued earlier under the same non-empty `key` and not yet started is
    // replaced. Higher `priority` runs first; among equals, the task added last.
    void add(Task task, int priority = 0, const std::string& key = {});
    // Takes back the queued task of `key`; whether there was one (a running task is not stopped).
    bool remove(const std::string& key);
    // Drops every queued task and cancels the running ones; new tasks may be added afterwards.
    void cancelAll();
    // Drops every queued task, cancels the running ones and waits for them to end (endJobs of the
    // pool's JobOwner: safe on the main thread).
    void endJobs();
    // Waits until nothing is queued or running (tests; never on the main thread while a task may wait
    // for it).
    void waitUntilIdle();

    size_t queuedCount() const;
    size_t runningCount() const;

private:
    struct Entry {
        Task task;
        std::string key;
    };
    // Ordered by (priority, sequence): the last element runs next.
    using Queue = std::map<std::pair<int, uint64_t>, Entry>;

    void work();

    const std::string name_;
    const size_t maxWorkers_;
    mutable Mutex mutex_;
    std::condition_variable idle_;
    Queue queue_ PZ_GUARDED_BY(mutex_);
    std::map<std::string, Queue::key_type> byKey_ PZ_GUARDED_BY(mutex_);
    uint64_t sequence_ PZ_GUARDED_BY(mutex_) = 0;
    size_t workers_ PZ_GUARDED_BY(mutex_) = 0;  // started and not yet ended
    size_t busy_ PZ_GUARDED_BY(mutex_) = 0;     // running a task
    JobOwner jobs_;                             // last: the workers end before the queue goes
};

}  // namespace platform
