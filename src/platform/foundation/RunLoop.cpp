#include "platform/foundation/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <set>

#include "platform/foundation/Thread.h"

namespace platform {

// Every live loop, so that a change of the virtual clock wakes the loops of other threads.
struct RunLoopRegistry {
    Mutex mutex;
    std::set<RunLoop*> loops PZ_GUARDED_BY(mutex);
    static RunLoopRegistry& instance() {
        static RunLoopRegistry* registry = new RunLoopRegistry;  // outlives every thread's loop
        return *registry;
    }
    void wakeAll() {
        MutexLock lock(mutex);
        for (auto* loop : loops) loop->wake();
    }
};

namespace {

std::atomic<bool> gVirtual{false};
std::atomic<double> gVirtualNow{0.0};

double realNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int toPollTimeout(double seconds) {
    if (seconds < 0) return -1;
    double ms = std::ceil(seconds * 1000.0);
    return ms > 1e9 ? 1000000000 : static_cast<int>(ms);
}

}  // namespace

RunLoop::RunLoop(int ownerTid) : ownerTid_(ownerTid), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    auto& registry = RunLoopRegistry::instance();
    MutexLock lock(registry.mutex);
    registry.loops.insert(this);
}

RunLoop::~RunLoop() {
    {
        auto& registry = RunLoopRegistry::instance();
        MutexLock lock(registry.mutex);
        registry.loops.erase(this);
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool RunLoop::isMainThread() { return ::gettid() == ::getpid(); }

RunLoop& RunLoop::main() {
    // Made once and never destroyed: worker threads may still post to it while the process exits.
    // Its thread is the process's first one, whose thread id is the process id.
    static RunLoop* loop = new RunLoop(::getpid());
    return *loop;
}

RunLoop& RunLoop::current() {
    if (isMainThread()) return main();
    thread_local std::unique_ptr<RunLoop> loop(new RunLoop(::gettid()));
    return *loop;
}

bool RunLoop::isCurrent() const { return ::gettid() == ownerTid_; }

void RunLoop::wake() {
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
}

void RunLoop::drainWake() {
    uint64_t value;
    while (::read(wakeFd_, &value, sizeof value) > 0) {}
}

void RunLoop::post(std::function<void()> task) {
    {
        MutexLock lock(mutex_);
        if (!closed_) {
            tasks_.push_back(std::move(task));
            task = nullptr;
        }
    }
    // A task a closed loop will never run is dropped here, outside the lock: dropping it may
    // release a caller waiting for it.
    if (task) {
        task = nullptr;
        return;
    }
    wake();
}

void RunLoop::close() {
    std::deque<std::function<void()>> dropped;
    {
        MutexLock lock(mutex_);
        closed_ = true;
        dropped.swap(tasks_);
        timers_.clear();
        stopRequested_ = true;
    }
    dropped.clear();
    wake();
}

void RunLoop::reopen() {
    MutexLock lock(mutex_);
    closed_ = false;
    stopRequested_ = false;
}

bool RunLoop::isClosed() const {
    MutexLock lock(mutex_);
    return closed_;
}

RunLoop::TimerId RunLoop::addTimer(double interval, bool repeats, std::function<void()> fn) {
    interval = std::max(0.0, interval);
    TimerId id;
    {
        MutexLock lock(mutex_);
        id = nextId_++;
        timers_.emplace(id, Timer{now() + interval, interval, repeats, std::move(fn)});
    }
    wake();
    return id;
}

void RunLoop::cancelTimer(TimerId id) {
    MutexLock lock(mutex_);
    timers_.erase(id);
}

bool RunLoop::hasTimer(TimerId id) const {
    MutexLock lock(mutex_);
    return timers_.count(id) != 0;
}

std::optional<double> RunLoop::nextOneShotDue() const {
    MutexLock lock(mutex_);
    std::optional<double> due;
    for (const auto& [id, t] : timers_)
        if (!t.repeats && (!due || t.due < *due)) due = t.due;
    return due;
}

RunLoop::SourceId RunLoop::addSource(int fd, std::function<void()> onReadable) {
    SourceId id;
    {
        MutexLock lock(mutex_);
        id = nextId_++;
        sources_.emplace(id, Source{fd, std::move(onReadable)});
    }
    wake();
    return id;
}

RunLoop::SourceId RunLoop::addStopSource(int fd, std::function<void()> onReadable) {
    SourceId id;
    {
        MutexLock lock(mutex_);
        id = nextId_++;
        sources_.emplace(id, Source{fd, std::move(onReadable), true});
    }
    wake();
    return id;
}

void RunLoop::removeSource(SourceId id) {
    MutexLock lock(mutex_);
    sources_.erase(id);
}

std::optional<double> RunLoop::nextDue() const {
    std::optional<double> due;
    for (const auto& [id, t] : timers_)
        if (!due || t.due < *due) due = t.due;
    return due;
}

bool RunLoop::runTasks() {
    // One task at a time from the shared queue, so that a task which runs the loop itself (a
    // nested wait) still sees the tasks queued behind it. A turn runs at most the tasks that were
    // queued when it began: a task that queues itself again waits for the next turn.
    size_t count;
    {
        MutexLock lock(mutex_);
        count = tasks_.size();
    }
    size_t ran = 0;
    for (; ran < count; ++ran) {
        std::function<void()> task;
        {
            MutexLock lock(mutex_);
            if (tasks_.empty()) break;  // a nested turn ran the rest
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
    return ran > 0;
}

bool RunLoop::fireDueTimers() {
    bool fired = false;
    // One timer at a time, earliest first, re-reading the table after each callback: a callback
    // may add or cancel timers.
    for (;;) {
        std::function<void()> fn;
        {
            MutexLock lock(mutex_);
            const double t = now();
            auto best = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->second.due <= t && (best == timers_.end() || it->second.due < best->second.due)) best = it;
            if (best == timers_.end()) break;
            Timer& timer = best->second;
            if (timer.repeats && timer.interval > 0) {
                fn = timer.fn;
                timer.due += timer.interval;
                if (timer.due <= t) timer.due = t + timer.interval;  // fell behind: fire once
            } else {
                fn = std::move(timer.fn);
                timers_.erase(best);
            }
        }
        fn();
        fired = true;
    }
    return fired;
}

bool RunLoop::runOnce(double maxWaitSeconds) {
    std::vector<pollfd> fds;
    std::vector<SourceId> ids;
    double wait = maxWaitSeconds;
    {
        MutexLock lock(mutex_);
        if (!tasks_.empty() || stopRequested_) {
            wait = 0;
        } else if (!gVirtual) {
            if (auto due = nextDue()) {
                double untilDue = std::max(0.0, *due - now());
                wait = wait < 0 ? untilDue : std::min(wait, untilDue);
            }
        } else if (auto due = nextDue(); due && *due <= now()) {
            wait = 0;
        }
        fds.push_back({wakeFd_, POLLIN, 0});
        for (const auto& [id, s] : sources_) {
            fds.push_back({s.fd, POLLIN, 0});
            ids.push_back(id);
        }
    }
    int n = ::poll(fds.data(), fds.size(), toPollTimeout(wait));
    drainWake();

    bool ran = runTasks();
    ran |= fireDueTimers();
    if (n > 0) {
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            std::function<void()> fn;
            {
                MutexLock lock(mutex_);
                auto it = sources_.find(ids[i - 1]);
                if (it == sources_.end()) continue;  // removed by an earlier callback
                fn = it->second.fn;
            }
            fn();
            ran = true;
        }
    }
    return ran;
}

void RunLoop::run() {
    {
        MutexLock lock(mutex_);
        stopRequested_ = false;
    }
    for (;;) {
        {
            MutexLock lock(mutex_);
            if (stopRequested_ || closed_) {
                stopRequested_ = false;
                return;
            }
        }
        runOnce(-1);
    }
}

void RunLoop::stop() {
    {
        MutexLock lock(mutex_);
        stopRequested_ = true;
    }
    wake();
}

bool RunLoop::stopAsked() const {
    MutexLock lock(mutex_);
    return stopRequested_ || closed_;
}

bool RunLoop::isStopping() {
    std::vector<pollfd> fds;
    std::vector<SourceId> ids;
    {
        MutexLock lock(mutex_);
        if (stopRequested_ || closed_) return true;
        for (const auto& [id, s] : sources_) {
            if (!s.stops) continue;
            fds.push_back({s.fd, POLLIN, 0});
            ids.push_back(id);
        }
    }
    if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return false;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        std::function<void()> fn;
        {
            MutexLock lock(mutex_);
            auto it = sources_.find(ids[i]);
            if (it == sources_.end()) continue;
            fn = it->second.fn;
        }
        fn();
    }
    return stopAsked();
}

size_t RunLoop::pump() {
    size_t turns = 0;
    // Bounded, so that a task that posts itself again cannot hang the caller.
    while (turns < 100000 && runOnce(0)) ++turns;
    return turns;
}

bool RunLoop::hasWorkReady() const {
    std::vector<pollfd> fds;
    {
        MutexLock lock(mutex_);
        if (!tasks_.empty()) return true;
        const double t = now();
        for (const auto& [id, timer] : timers_)
            if (timer.due <= t) return true;
        for (const auto& [id, s] : sources_) fds.push_back({s.fd, POLLIN, 0});
    }
    if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return false;
    return std::any_of(fds.begin(), fds.end(),
                       [](const pollfd& f) { return (f.revents & (POLLIN | POLLHUP | POLLERR)) != 0; });
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    const double end = realNow() + timeoutSeconds;
    while (!done()) {
        // A stop (a stop signal read on one of these turns, the console's quit) ends every wait at
        // once: the turn that waits returns to run(), which ends.
        if (stopAsked()) return done();
        double left = end - realNow();
        if (left <= 0) return done();
        // Short turns: `done` may depend on state that other threads change without posting.
        runOnce(std::min(left, 0.005));
    }
    return true;
}

void RunLoop::setVirtualClock(bool on) {
    if (on && !gVirtual) gVirtualNow = realNow();
    gVirtual = on;
    RunLoopRegistry::instance().wakeAll();
}

bool RunLoop::isVirtualClock() { return gVirtual; }

double RunLoop::now() { return gVirtual ? gVirtualNow.load() : realNow(); }

void RunLoop::advance(double seconds) {
    if (!gVirtual) {
        runUntil([] { return false; }, seconds);
        return;
    }
    const double target = gVirtualNow + std::max(0.0, seconds);
    // A timer set for the end of this advance along another chain of additions (a 2 s transition,
    // then a 0.1 s pause, against one advance of 2.1 s) can land a few units of the last place past
    // the sum: it is due all the same. A microsecond is far below any timer of the system and far
    // above the rounding of a clock of years.
    constexpr double kRounding = 1e-6;
    pump();
    for (;;) {
        std::optional<double> due;
        {
            MutexLock lock(mutex_);
            due = nextDue();
        }
        if (!due || *due > target + kRounding) break;
        if (*due > gVirtualNow) gVirtualNow = *due;
        RunLoopRegistry::instance().wakeAll();
        pump();
    }
    gVirtualNow = std::max(target, gVirtualNow.load());
    RunLoopRegistry::instance().wakeAll();
    pump();
}

namespace {

// One task a job waits for on the main thread. The task refers to the job's own data, so it runs
// only while the job still waits: a job that gives up first (its owner waits for it to end, or the
// loop closed) leaves a task that does nothing.
struct Handoff {
    Mutex mutex;
    std::condition_variable cv;
    bool started PZ_GUARDED_BY(mutex) = false;
    bool done PZ_GUARDED_BY(mutex) = false;  // the task ran, or will never run
    bool ran PZ_GUARDED_BY(mutex) = false;
    bool abandoned PZ_GUARDED_BY(mutex) = false;
};

// Marks the hand-off answered when the queued task goes unrun (a closed loop drops it).
struct DropGuard {
    explicit DropGuard(std::shared_ptr<Handoff> h) : handoff(std::move(h)) {}
    DropGuard(const DropGuard&) = delete;
    DropGuard& operator=(const DropGuard&) = delete;
    std::shared_ptr<Handoff> handoff;
    ~DropGuard() {
        if (!handoff) return;
        MutexLock lock(handoff->mutex);
        if (!handoff->started) {
            handoff->done = true;
            handoff->cv.notify_all();
        }
    }
};

// The job asked the main thread for something it will never do: the job ends quietly.
bool refused() {
    Thread::current()->cancel();
    return false;
}

// Runs `fn` on the main thread and waits for it; the wait ends unrun once `givesUp` answers true
// (asked at each wake of the caller) before the main thread takes the task.
bool waitOnMain(const std::function<void()>& fn, const std::function<bool()>& givesUp) {
    const auto caller = Thread::current();
    if (givesUp()) return false;
    RunLoop& main = RunLoop::main();
    auto handoff = std::make_shared<Handoff>();
    auto guard = std::make_shared<DropGuard>(handoff);
    main.post([handoff, guard, caller, &fn] {
        {
            MutexLock lock(handoff->mutex);
            if (handoff->abandoned) return;
            handoff->started = true;
        }
        caller->setServedOnMain(true);
        fn();
        caller->setServedOnMain(false);
        MutexLock lock(handoff->mutex);
        handoff->done = true;
        handoff->ran = true;
        handoff->cv.notify_all();
    });
    guard.reset();  // the queued task holds the only copy now
    const bool watching = caller->setWaker([handoff] {
        MutexLock lock(handoff->mutex);
        handoff->cv.notify_all();
    });
    MutexLock lock(handoff->mutex);
    handoff->cv.wait(lock.native(), [&]() PZ_REQUIRES(handoff->mutex) {
        return handoff->done || (!handoff->started && (!watching || givesUp()));
    });
    if (!handoff->done) {
        // Given up before the main thread took the task: nobody waits for the answer any more.
        handoff->abandoned = true;
        lock.unlock();
        caller->clearWaker();
        return false;
    }
    const bool ran = handoff->ran;
    lock.unlock();
    caller->clearWaker();
    return ran || refused();
}

}  // namespace

bool performOnMain(std::function<void()> fn, bool wait) {
    if (RunLoop::isMainThread()) {
        fn();
        return true;
    }
    RunLoop& main = RunLoop::main();
    if (main.isClosed()) return refused();
    if (!wait) {
        main.post(std::move(fn));
        return true;
    }
    const auto caller = Thread::current();
    return waitOnMain(fn, [&caller] { return caller->isAbandoned(); });
}

bool performOnMainUnlessCancelled(const std::function<void()>& fn) {
    if (RunLoop::isMainThread()) {
        fn();
        return true;
    }
    if (RunLoop::main().isClosed()) return refused();
    const auto caller = Thread::current();
    return waitOnMain(fn, [&caller] { return caller->isCancelled(); });
}

bool performOnMainUnless(const std::function<void()>& fn, const std::function<bool()>& givesUp) {
    if (RunLoop::isMainThread()) {
        fn();
        return true;
    }
    if (RunLoop::main().isClosed()) return refused();
    const auto caller = Thread::current();
    return waitOnMain(fn, [&caller, &givesUp] { return caller->isAbandoned() || givesUp(); });
}

}  // namespace platform
