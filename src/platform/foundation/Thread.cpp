#include "platform/foundation/Thread.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace platform {
namespace {

constexpr const char* kLogClass = "Thread";

thread_local std::shared_ptr<Thread> tCurrent;

// The jobs that have not ended, for the count, the names and the last net at shutdown; the
// threads that ended on their own last reference, joined by the next one who looks; and the
// retired jobs, whose owners went without waiting for them, held until they have ended.
struct Running {
    Mutex mutex;
    std::condition_variable changed;
    std::set<std::shared_ptr<Thread>> threads PZ_GUARDED_BY(mutex);
    std::vector<std::thread> unjoined PZ_GUARDED_BY(mutex);
    std::vector<std::shared_ptr<Thread>> retired PZ_GUARDED_BY(mutex);
    static Running& instance() {
        static Running* r = new Running;  // outlives jobs still ending at exit
        return *r;
    }
    // Joins the threads handed over earlier and the retired jobs that have ended; their job is over
    // already, so none of these joins waits for more than a thread's last steps.
    void reap() {
        std::vector<std::thread> done;
        std::vector<std::shared_ptr<Thread>> ended;
        {
            MutexLock lock(mutex);
            for (auto it = unjoined.begin(); it != unjoined.end();) {
                if (it->get_id() == std::this_thread::get_id()) {
                    ++it;
                    continue;
                }
                done.push_back(std::move(*it));
                it = unjoined.erase(it);
            }
            for (auto it = retired.begin(); it != retired.end();) {
                if (threads.count(*it) || (*it)->isCallingThread()) {
                    ++it;
                    continue;
                }
                ended.push_back(std::move(*it));
                it = retired.erase(it);
            }
        }
        for (auto& t : done) t.join();
        ended.clear();  // the last reference to an ended job joins its thread
    }
};

}  // namespace

Thread::~Thread() {
    if (!handle_.joinable()) return;
    if (handle_.get_id() == std::this_thread::get_id()) {
        // The job's own thread let go of the last reference as it ended: someone else joins it.
        MutexLock lock(Running::instance().mutex);
        Running::instance().unjoined.push_back(std::move(handle_));
        return;
    }
    handle_.join();
}

std::shared_ptr<Thread> Thread::spawn(std::function<void()> job, std::string name) {
    Running::instance().reap();
    std::shared_ptr<Thread> thread(new Thread(std::move(name)));
    {
        MutexLock lock(thread->mutex_);
        thread->state_ = State::Executing;
    }
    {
        auto& running = Running::instance();
        MutexLock lock(running.mutex);
        running.threads.insert(thread);
    }
    std::weak_ptr<Thread> weak = thread;
    // The handle is set before anyone can join: the lock is held until it is stored.
    MutexLock lock(thread->mutex_);
    thread->handle_ = std::thread([weak, job = std::move(job)]() mutable {
        std::shared_ptr<Thread> self = weak.lock();  // the registry holds it until the end
        {
            MutexLock wait(self->mutex_);  // the handle is stored
        }
        tCurrent = self;
        job();
        job = nullptr;  // release what the job captured before anyone is told it ended
        {
            MutexLock l(self->mutex_);
            self->state_ = State::Finished;
        }
        self->finishedCv_.notify_all();
        auto& running = Running::instance();
        {
            MutexLock l(running.mutex);
            running.threads.erase(self);
        }
        running.changed.notify_all();
        tCurrent.reset();
    });
    thread->id_ = thread->handle_.get_id();
    return thread;
}

std::shared_ptr<Thread> Thread::current() {
    if (!tCurrent) tCurrent.reset(new Thread(isMainThread() ? "main" : ""));
    return tCurrent;
}

bool Thread::isMainThread() { return RunLoop::isMainThread(); }

void Thread::sleepForTimeInterval(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool Thread::isExecuting() const {
    MutexLock lock(mutex_);
    return state_ == State::Executing;
}

bool Thread::isFinished() const {
    MutexLock lock(mutex_);
    return state_ == State::Finished;
}

bool Thread::waitUntilFinished(double timeoutSeconds) const {
    MutexLock lock(mutex_);
    auto finished = [this]() PZ_REQUIRES(mutex_) { return state_ == State::Finished; };
    if (timeoutSeconds < 0) {
        finishedCv_.wait(lock.native(), finished);
        return true;
    }
    return finishedCv_.wait_for(lock.native(), std::chrono::duration<double>(timeoutSeconds), finished);
}

void Thread::cancel() {
    cancelled_ = true;
    wake();
}

bool Thread::setWaker(std::function<void()> wake) {
    MutexLock lock(wakerMutex_);
    if (abandoned_) return false;
    waker_ = std::move(wake);
    return true;
}

void Thread::clearWaker() {
    std::function<void()> old;
    {
        MutexLock lock(wakerMutex_);
        old.swap(waker_);
    }
}

void Thread::wake() {
    MutexLock lock(wakerMutex_);
    if (waker_) waker_();
}

void Thread::abandon() {
    cancelled_ = true;
    abandoned_ = true;
    // Set before the waker is looked at: a waiter that sets its waker after this sees the flag.
    wake();
}

void Thread::retire(const std::shared_ptr<Thread>& thread) {
    thread->abandon();
    auto& running = Running::instance();
    {
        MutexLock lock(running.mutex);
        running.retired.push_back(thread);
    }
    // The retired jobs that ended meanwhile go now, so that the list holds only the running ones.
    running.reap();
}

void Thread::join() {
    std::thread handle;
    {
        MutexLock lock(mutex_);
        if (!handle_.joinable()) return;
        if (handle_.get_id() == std::this_thread::get_id()) return;  // the job itself: joined later
        handle = std::move(handle_);
    }
    handle.join();
}

bool Thread::cancelAllAndWait(double timeoutSeconds) {
    RunLoop::main().close();
    auto& running = Running::instance();
    std::vector<std::shared_ptr<Thread>> threads;
    {
        MutexLock lock(running.mutex);
        threads.assign(running.threads.begin(), running.threads.end());
    }
    for (const auto& t : threads) t->abandon();
    bool none;
    {
        MutexLock lock(running.mutex);
        none = running.changed.wait_for(lock.native(), std::chrono::duration<double>(std::max(0.0, timeoutSeconds)),
                                        [&]() PZ_REQUIRES(running.mutex) { return running.threads.empty(); });
        if (!none)
            for (const auto& t : running.threads)
                PZ_LOG_WARN(kLogClass, __func__, "still running at the deadline: {}",
                            t->name().empty() ? std::string("(unnamed)") : t->name());
    }
    if (none) {
        for (const auto& t : threads) t->join();
        running.reap();
    }
    return none;
}

size_t Thread::runningCount() {
    auto& running = Running::instance();
    MutexLock lock(running.mutex);
    return running.threads.size();
}

std::vector<std::string> Thread::runningNames() {
    auto& running = Running::instance();
    MutexLock lock(running.mutex);
    std::vector<std::string> names;
    for (const auto& t : running.threads) names.push_back(t->name().empty() ? "(unnamed)" : t->name());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {
// The pool and generation the calling thread was adopted in, if any.
thread_local const AdoptedThreads* tAdoptedBy = nullptr;
thread_local uint64_t tAdoptedGeneration = 0;
}  // namespace

void AdoptedThreads::adoptCallingThread() {
    const uint64_t generation = generation_.load(std::memory_order_acquire);
    if (tAdoptedBy == this && tAdoptedGeneration == generation) return;
    auto self = Thread::current();
    bool abandon;
    {
        MutexLock lock(mutex_);
        threads_.push_back(self);
        abandon = abandoned_;
    }
    tAdoptedBy = this;
    tAdoptedGeneration = generation;
    if (abandon) self->abandon();
}

void AdoptedThreads::abandonAll() {
    std::vector<std::shared_ptr<Thread>> threads;
    {
        MutexLock lock(mutex_);
        abandoned_ = true;
        threads = threads_;
    }
    for (const auto& t : threads) t->abandon();
}

void AdoptedThreads::reset() {
    MutexLock lock(mutex_);
    threads_.clear();
    abandoned_ = false;
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

size_t AdoptedThreads::count() const {
    MutexLock lock(mutex_);
    return threads_.size();
}

}  // namespace platform
