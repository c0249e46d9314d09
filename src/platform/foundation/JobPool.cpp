#include "platform/foundation/JobPool.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>

#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"

namespace {
constexpr const char* kLogClass = "JobPool";
}  // namespace

namespace platform {

// Held by the pool and by each of its workers, so that a worker may outlive the pool it works for.
struct JobPool::State {
    State(std::string n, size_t most, Order o)
        : name(std::move(n)), maxWorkers(std::max<size_t>(1, most)), order(o), jobs(name) {}

    struct Entry {
        Task task;
        std::string key;
    };
    // Ordered by (priority, turn): the last element runs next.
    using Queue = std::map<std::pair<int, uint64_t>, Entry>;

    const std::string name;
    const size_t maxWorkers;
    const Order order;
    mutable Mutex mutex;
    std::condition_variable idle;
    Queue queue PZ_GUARDED_BY(mutex);
    std::map<std::string, Queue::key_type> byKey PZ_GUARDED_BY(mutex);
    uint64_t sequence PZ_GUARDED_BY(mutex) = 0;
    size_t workers PZ_GUARDED_BY(mutex) = 0;  // started and not yet ended
    size_t busy PZ_GUARDED_BY(mutex) = 0;     // running a task
    JobOwner jobs;                            // last: the workers end before the queue goes

    // The place of a task added now: later ones run earlier when the newest go first.
    Queue::key_type turn(int priority) PZ_REQUIRES(mutex) {
        ++sequence;
        return {priority, order == Order::NewestFirst ? sequence : std::numeric_limits<uint64_t>::max() - sequence};
    }
    // Starts a worker when one more may run and the queue has work nobody takes.
    void spawnIfNeeded(const std::shared_ptr<State>& self) PZ_REQUIRES(mutex) {
        if (workers < maxWorkers && workers - busy < queue.size()) {
            ++workers;
            jobs.start([self] { work(self); }, name);
        }
    }
    static void work(const std::shared_ptr<State>& state);
};

JobPool::JobPool(std::string name, size_t maxWorkers, Order order)
    : state_(std::make_shared<State>(std::move(name), maxWorkers, order)) {}

JobPool::~JobPool() { endJobs(); }

// Dropped tasks are destroyed outside the pool's lock: what they captured may take other locks as
// it goes.
void JobPool::add(Task task, int priority, const std::string& key) {
    if (!task) return;
    State::Queue::node_type replaced;
    State& s = *state_;
    MutexLock lock(s.mutex);
    if (!key.empty()) {
        if (auto it = s.byKey.find(key); it != s.byKey.end()) {
            replaced = s.queue.extract(it->second);
            s.byKey.erase(it);
        }
    }
    const State::Queue::key_type order = s.turn(priority);
    s.queue.emplace(order, State::Entry{std::move(task), key});
    if (!key.empty()) s.byKey[key] = order;
    s.spawnIfNeeded(state_);
}

bool JobPool::remove(const std::string& key) {
    State::Queue::node_type removed;
    State& s = *state_;
    MutexLock lock(s.mutex);
    auto it = s.byKey.find(key);
    if (it == s.byKey.end()) return false;
    removed = s.queue.extract(it->second);
    s.byKey.erase(it);
    return true;
}

void JobPool::cancelAll() {
    State::Queue dropped;
    {
        MutexLock lock(state_->mutex);
        dropped.swap(state_->queue);
        state_->byKey.clear();
    }
    state_->jobs.cancelAll();
}

void JobPool::endJobs() {
    State::Queue dropped;
    {
        MutexLock lock(state_->mutex);
        dropped.swap(state_->queue);
        state_->byKey.clear();
    }
    state_->jobs.endJobs();
}

void JobPool::waitUntilIdle() {
    State& s = *state_;
    MutexLock lock(s.mutex);
    s.idle.wait(lock.native(), [&]() PZ_REQUIRES(s.mutex) { return s.queue.empty() && s.workers == 0; });
}

size_t JobPool::queuedCount() const {
    MutexLock lock(state_->mutex);
    return state_->queue.size();
}

size_t JobPool::runningCount() const {
    MutexLock lock(state_->mutex);
    return state_->busy;
}

size_t JobPool::count() const {
    MutexLock lock(state_->mutex);
    return state_->queue.size() + state_->busy;
}

void JobPool::State::work(const std::shared_ptr<State>& state) {
    State& s = *state;
    const auto self = Thread::current();
    for (;;) {
        Entry entry;
        Queue dropped;
        {
            MutexLock lock(s.mutex);
            if (self->isAbandoned()) {
                // The owner ends everything: what is still queued is dropped.
                dropped.swap(s.queue);
                s.byKey.clear();
            }
            if (s.queue.empty() || self->isCancelled()) {
                // Idle, or its task was cancelled: this worker ends. Tasks queued after a cancel
                // get a worker of their own.
                --s.workers;
                s.spawnIfNeeded(state);
                if (s.workers == 0) s.idle.notify_all();
                break;
            }
            auto last = std::prev(s.queue.end());
            entry = std::move(last->second);
            if (!entry.key.empty()) s.byKey.erase(entry.key);
            s.queue.erase(last);
            ++s.busy;
        }
        try {
            entry.task();
        } catch (const std::exception& e) {
            PZ_LOG_ERROR(kLogClass, __func__, "pool={} task failed: {}", s.name, e.what());
        }
        entry.task = nullptr;  // what the task captured goes before the pool hears it ended
        MutexLock lock(s.mutex);
        --s.busy;
    }
}

}  // namespace platform
