#include "platform/foundation/Thread.h"

#include <chrono>
#include <set>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace platform {
namespace {

thread_local std::shared_ptr<Thread> tCurrent;

// The jobs started here that have not ended, for orderly shutdown.
struct Running {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::shared_ptr<Thread>> threads;
    static Running& instance() {
        static Running* r = new Running;  // outlives jobs still ending at exit
        return *r;
    }
};

}  // namespace

Thread::~Thread() = default;

std::shared_ptr<Thread> Thread::detachNewThread(std::function<void()> job, std::string name) {
    std::shared_ptr<Thread> thread(new Thread(std::move(name)));
    thread->state_ = State::Executing;
    {
        auto& running = Running::instance();
        std::lock_guard lock(running.mutex);
        running.threads.insert(thread);
    }
    std::thread([thread, job = std::move(job)]() mutable {
        tCurrent = thread;
        job();
        job = nullptr;  // release what the job captured before anyone is told it ended
        {
            std::lock_guard lock(thread->mutex_);
            thread->state_ = State::Finished;
        }
        thread->finishedCv_.notify_all();
        auto& running = Running::instance();
        {
            std::lock_guard lock(running.mutex);
            running.threads.erase(thread);
        }
        running.changed.notify_all();
        tCurrent.reset();
    }).detach();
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
    std::lock_guard lock(mutex_);
    return state_ == State::Executing;
}

bool Thread::isFinished() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Finished;
}

bool Thread::waitUntilFinished(double timeoutSeconds) const {
    std::unique_lock lock(mutex_);
    auto finished = [this] { return state_ == State::Finished; };
    if (timeoutSeconds < 0) {
        finishedCv_.wait(lock, finished);
        return true;
    }
    return finishedCv_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), finished);
}

bool Thread::cancelAllAndWait(double timeoutSeconds) {
    RunLoop::main().close();
    auto& running = Running::instance();
    std::unique_lock lock(running.mutex);
    for (const auto& t : running.threads) t->cancel();
    bool none = running.changed.wait_for(lock, std::chrono::duration<double>(std::max(0.0, timeoutSeconds)),
                                         [&] { return running.threads.empty(); });
    if (!none) PZ_LOG_WARN("Thread", __func__, "still running={}", running.threads.size());
    return none;
}

size_t Thread::runningCount() {
    auto& running = Running::instance();
    std::lock_guard lock(running.mutex);
    return running.threads.size();
}

}  // namespace platform
