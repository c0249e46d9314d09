#include "platform/foundation/JobPool.h"

#include <algorithm>

#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "JobPool";
}  // namespace

namespace platform {

JobPool::JobPool(std::string name, size_t maxWorkers)
    : name_(std::move(name)), maxWorkers_(std::max<size_t>(1, maxWorkers)), jobs_(name_) {}

JobPool::~JobPool() { endJobs(); }

// Dropped tasks are destroyed outside the pool's lock: what they captured may take other locks as
// it goes.
void JobPool::add(Task task, int priority, const std::string& key) {
    if (!task) return;
    Queue::node_type replaced;
    MutexLock lock(mutex_);
    if (!key.empty()) {
        if (auto it = byKey_.find(key); it != byKey_.end()) {
            replaced = queue_.extract(it->second);
            byKey_.erase(it);
        }
    }
    const Queue::key_type order{priority, ++sequence_};
    queue_.emplace(order, Entry{std::move(task), key});
    if (!key.empty()) byKey_[key] = order;
    if (workers_ < maxWorkers_ && workers_ - busy_ < queue_.size()) {
        ++workers_;
        jobs_.start([this] { work(); }, name_);
    }
}

bool JobPool::remove(const std::string& key) {
    Queue::node_type removed;
    MutexLock lock(mutex_);
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return false;
    removed = queue_.extract(it->second);
    byKey_.erase(it);
    return true;
}

void JobPool::cancelAll() {
    Queue dropped;
    {
        MutexLock lock(mutex_);
        dropped.swap(queue_);
        byKey_.clear();
    }
    jobs_.cancelAll();
}

void JobPool::endJobs() {
    Queue dropped;
    {
        MutexLock lock(mutex_);
        dropped.swap(queue_);
        byKey_.clear();
    }
    jobs_.endJobs();
}

void JobPool::waitUntilIdle() {
    MutexLock lock(mutex_);
    idle_.wait(lock.native(), [&]() PZ_REQUIRES(mutex_) { return queue_.empty() && workers_ == 0; });
}

size_t JobPool::queuedCount() const {
    MutexLock lock(mutex_);
    return queue_.size();
}

size_t JobPool::runningCount() const {
    MutexLock lock(mutex_);
    return busy_;
}

void JobPool::work() {
    const auto self = Thread::current();
    for (;;) {
        Entry entry;
        Queue dropped;
        {
            MutexLock lock(mutex_);
            if (self->isAbandoned()) {
                // The owner ends everything: what is still queued is dropped.
                dropped.swap(queue_);
                byKey_.clear();
            }
            if (queue_.empty() || self->isCancelled()) {
                // Idle, or its task was cancelled: this worker ends. Tasks queued after a cancel
                // get a worker of their own.
                --workers_;
                if (!queue_.empty() && workers_ < maxWorkers_) {
                    ++workers_;
                    jobs_.start([this] { work(); }, name_);
                }
                if (workers_ == 0) idle_.notify_all();
                break;
            }
            auto last = std::prev(queue_.end());
            entry = std::move(last->second);
            if (!entry.key.empty()) byKey_.erase(entry.key);
            queue_.erase(last);
            ++busy_;
        }
        try {
            entry.task();
        } catch (const std::exception& e) {
            PZ_LOG_ERROR(kLogClass, __func__, "pool={} task failed: {}", name_, e.what());
        }
        entry.task = nullptr;  // what the task captured goes before the pool hears it ended
        MutexLock lock(mutex_);
        --busy_;
    }
}

}  // namespace platform
