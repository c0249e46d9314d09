// RunLoop.h — the per-thread event loop: tasks, timers and file-descriptor sources.
//
// The main thread's loop drives every screen. A loop runs its work only on its own thread; any
// thread may post to it. For tests the process can switch to a virtual clock: timers then fall due
// only when a test advances the clock, so timer-driven behaviour is tested without sleeping.
//
// Thread-safe where an operation says so; the others belong to the loop's own thread. The main
// thread never blocks waiting for a job: a job hands its results over with performOnMain.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/foundation/Mutex.h"

namespace platform {

class RunLoop {
public:
    using TimerId = uint64_t;
    using SourceId = uint64_t;

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;
    ~RunLoop();

    // The calling thread's loop, made on first use (the main loop on the main thread).
    static RunLoop& current();
    // The loop of the process's main thread; any thread may post to it.
    static RunLoop& main();
    // Whether the caller is the process's main thread (the first thread of the process).
    static bool isMainThread();

    // Queues `task` to run on this loop's thread, after the tasks queued before it; on a closed
    // loop the task is dropped unrun. Thread-safe.
    void post(std::function<void()> task);
    // For shutdown, once the loop has stopped for good: the loop runs nothing any more. Queued
    // tasks and timers are dropped unrun (a job waiting in performOnMain is answered at once),
    // later posts are dropped, run() returns. Thread-safe.
    void close();
    bool isClosed() const;
    // Opens a closed loop again: for tests that shut down more than once in one process.
    void reopen();

    // Runs `fn` on this loop's thread once `interval` seconds of the clock have passed, and again
    // every `interval` seconds when `repeats`. A repeating timer that fell behind fires once, not
    // once per missed period. Thread-safe.
    TimerId addTimer(double interval, bool repeats, std::function<void()> fn);
    // Thread-safe; a timer cancelled from its own callback does not fire again.
    void cancelTimer(TimerId id);
    bool hasTimer(TimerId id) const;
    // When the soonest timer that fires once falls due (on now()'s clock); none when there is no
    // such timer. Repeating timers are left out: they are always about to fire. Thread-safe.
    std::optional<double> nextOneShotDue() const;

    // Calls `onReadable` on this loop's thread each turn the descriptor is readable (level
    // triggered: the callback must consume what it reads). The loop never closes `fd`.
    SourceId addSource(int fd, std::function<void()> onReadable);
    // As addSource, for a descriptor whose readiness means the loop is to stop (the program's stop
    // signals): `onReadable` consumes what is ready and calls stop(). Besides the loop's turns,
    // isStopping() looks at it, so that long work on the loop's thread that runs no turn (a command
    // typing many keys) learns of the stop between its steps.
    SourceId addStopSource(int fd, std::function<void()> onReadable);
    void removeSource(SourceId id);

    // Runs until stop(); on this loop's thread only.
    void run();
    // Makes run() return after its current turn, and every wait of runUntil() running inside that
    // turn (nested, as the console's waits for a screen to settle are) end at its next step, so
    // that a stop is never held up by what the turn waits for. Thread-safe.
    void stop();
    // Whether a stop was asked that run() has not yet returned for (or the loop is closed), a stop
    // source that is readable now taken first: for long work on this loop's thread, between its
    // steps. On this loop's thread only.
    bool isStopping();
    // One turn: waits up to `maxWaitSeconds` (negative: until something happens) for work, then
    // runs the queued tasks, the due timers and the ready sources. Answers whether anything ran.
    bool runOnce(double maxWaitSeconds);
    // Runs every turn that has work ready now, without waiting; answers how many turns ran work.
    size_t pump();
    // Whether a turn run now would find work (a task queued, a timer due, a source readable),
    // without running any: for a check made from inside a turn, which the loop's own later turns
    // answer, so that it never runs the loop inside itself. On this loop's thread only.
    bool hasWorkReady() const;
    // Runs the loop until `done()` holds, `timeoutSeconds` of real time have passed or a stop is
    // asked (stop(), a stop source); answers done(). Under the virtual clock timers still need
    // advance(): this waits for other threads.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);

    // The process-wide clock, in seconds. Switch it before adding timers.
    static void setVirtualClock(bool on);
    static bool isVirtualClock();
    static double now();
    // Under the virtual clock: moves it forward by `seconds`, firing this loop's timers that fall
    // due in order, each with the clock at its due time, and running the tasks they post in
    // between. Under the real clock: runs the loop for `seconds`. On this loop's thread only.
    void advance(double seconds);

    bool isCurrent() const;

private:
    explicit RunLoop(int ownerTid);
    struct Timer {
        double due;
        double interval;
        bool repeats;
        std::function<void()> fn;
    };
    struct Source {
        int fd;
        std::function<void()> fn;
        bool stops = false;  // a stop source
    };
    void wake();
    void drainWake();
    bool runTasks();
    bool fireDueTimers();
    bool stopAsked() const;
    std::optional<double> nextDue() const PZ_REQUIRES(mutex_);

    const int ownerTid_;  // the kernel thread id of the thread that runs this loop
    const int wakeFd_;
    mutable Mutex mutex_;
    std::deque<std::function<void()>> tasks_ PZ_GUARDED_BY(mutex_);
    std::map<TimerId, Timer> timers_ PZ_GUARDED_BY(mutex_);
    std::map<SourceId, Source> sources_ PZ_GUARDED_BY(mutex_);
    uint64_t nextId_ PZ_GUARDED_BY(mutex_) = 1;
    bool stopRequested_ PZ_GUARDED_BY(mutex_) = false;
    bool closed_ PZ_GUARDED_BY(mutex_) = false;

    friend struct RunLoopRegistry;
};

// Runs `fn` on the main thread: inline when the caller is the main thread, otherwise queued on the
// main loop, and when `wait` is set the caller blocks until it has run. Thread-safe.
//
// Answers whether `fn` ran (or, without `wait`, was queued). A waiting job whose owner waits for it
// to end (Thread::isAbandoned) is answered false at once, `fn` not run: the main thread may be the
// one waiting. Once the main loop is closed (the program is ending) `fn` never runs: the call
// answers false at once, also for a caller already waiting, and the calling job is cancelled
// (Thread::isCancelled), so that it ends quietly rather than keep the program from ending.
bool performOnMain(std::function<void()> fn, bool wait);
// As performOnMain waiting, except that a cancel of the calling job (not only its abandonment)
// before the main thread takes `fn` ends the wait at once: false, `fn` never run. For a job whose
// result nobody takes once it is cancelled.
bool performOnMainUnlessCancelled(const std::function<void()>& fn);
// As performOnMain waiting, except that the wait also ends, `fn` never run, once `givesUp` answers
// true before the main thread takes `fn`. It is asked before the wait and whenever the calling job
// is woken (Thread::cancel, Thread::abandon), so what it reads must change before that wake.
bool performOnMainUnless(const std::function<void()>& fn, const std::function<bool()>& givesUp);

// The first step of an operation that belongs to the main thread and may be called from a job. On
// the main thread it answers false and the operation goes on. On any other thread it calls `fn` (the
// operation called again) on the main thread through performOnMain and waits for it, then answers
// true: the caller returns, the work done there (or, for a job let go or a program ending, not done
// at all, as performOnMain says). Thread-safe.
//
//     void Screen::reloadData() {
//         if (platform::hopToMain([this] { reloadData(); })) return;
//         ...
//     }
template <typename Fn>
bool hopToMain(Fn&& fn) {
    if (RunLoop::isMainThread()) return false;
    performOnMain(std::forward<Fn>(fn), true);
    return true;
}
// As hopToMain, with `via` (called with `fn`, on the calling thread) taking `fn` to the main thread
// and waiting for it in place of performOnMain: for a screen whose jobs' steps follow its own rule
// (a step of a replaced job dropped).
template <typename Fn, typename Via>
bool hopToMain(Fn&& fn, Via&& via) {
    if (RunLoop::isMainThread()) return false;
    std::forward<Via>(via)(std::forward<Fn>(fn));
    return true;
}

}  // namespace platform
