// Thread.h — the object of a background job's thread: its cancelled flag, its name, its end; and
// the calling thread's object. Thread-safe.
//
// Jobs are started by their owner (JobOwner.h), never on their own: the owner cancels them and
// waits for them to end before what they use goes, or, for jobs that hold what they use
// themselves, retires them (retired jobs are the process's: cancelAllAndWait waits for them). A job
// reads isCancelled() between items and hands results to the screen with performOnMain.
//
// Two ways a job is told to stop:
//  - cancelled: stop working at the next item. The job's end steps (a "Cancelled." notice, putting
//    a screen back) still reach the main thread, which keeps answering it.
//  - abandoned: its owner is waiting for it to end (the owner is going away, or the program is
//    ending). Nothing on the main thread answers it any more: a performOnMain that waits gives up
//    at once with false, so that the main thread may wait for the job without a deadlock.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Mutex.h"

namespace platform {

class AdoptedThreads;
class JobOwner;

class Thread : public std::enable_shared_from_this<Thread> {
public:
    // Waits for a job's thread that is still running, except on that thread itself.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // The calling thread's object: the one of the job it runs, or one made on first use for the
    // main thread and for threads not started by a JobOwner. Never null.
    static std::shared_ptr<Thread> current();
    static bool isMainThread();
    static void sleepForTimeInterval(double seconds);

    // Asks the job to stop at its next item; it ends quietly. A wait of the job that a cancel ends
    // (waitUnlessCancelled) wakes at once. Never call it holding a lock the job's waker takes.
    void cancel();
    bool isCancelled() const { return cancelled_; }
    // Whether the job's owner is waiting for it to end (implies cancelled).
    bool isAbandoned() const { return abandoned_; }
    bool isExecuting() const;
    bool isFinished() const;
    const std::string& name() const { return name_; }
    // Whether the caller is this job's own thread (safe while the process ends, unlike current()).
    bool isCallingThread() const { return id_ == std::this_thread::get_id(); }

    // Blocks until the job has returned; false when `timeoutSeconds` passed first (negative: no
    // limit). A thread that was not started by a JobOwner never finishes. Not on the main thread
    // for a job that may wait for it: JobOwner::endJobs lets such a job go first.
    bool waitUntilFinished(double timeoutSeconds = -1) const;

    // The last net at the end of the program, after every owner has ended its jobs: closes the main
    // loop (RunLoop::close, so a job waiting in performOnMain is answered at once), abandons every
    // job still running (the retired ones among them) and waits up to `timeoutSeconds` for them;
    // logs each one still running at the deadline by name. Answers whether none is left (false only
    // for a job that ignores its cancelled flag).
    static bool cancelAllAndWait(double timeoutSeconds);
    // The jobs running now in the whole process, and their names.
    static size_t runningCount();
    static std::vector<std::string> runningNames();

    // For a job that blocks on something another thread, the main thread or a person ends
    // (performOnMain, a question on screen, the workers of a pool): `wake` is called when the job is
    // cancelled or abandoned while it waits, so that the wait looks again at whether to go on.
    // Answers false (and sets nothing) when the job is abandoned already. clearWaker returns only
    // once a call of `wake` that had begun has returned, so `wake` may refer to the waiter's state
    // until then; never call it while holding a lock that `wake` takes.
    bool setWaker(std::function<void()> wake);
    void clearWaker();
    // Waits on `cv` with `lock` held until `until()` holds; a cancel or an abandonment of the
    // calling job wakes the wait to ask `until` again (which may ask isCancelled or isAbandoned).
    // `cv` and the lock's mutex must stay alive until this returns. Like the wait of a condition
    // variable, it gives the lock back while it waits: the analysis of the annotations cannot
    // follow that, and checks the caller (whose `until` says PZ_REQUIRES) instead.
    template <class Until>
    static void waitWaking(std::condition_variable& cv, MutexLock& lock, Until until) PZ_NO_THREAD_SAFETY_ANALYSIS {
        waitWaking(cv, lock.native(), std::move(until));
    }
    template <class Until>
    static void waitWaking(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                           Until until) PZ_NO_THREAD_SAFETY_ANALYSIS {
        const auto self = current();
        std::mutex* m = lock.mutex();
        // The waker takes the lock, so it is set and cleared with the lock given back; what `until`
        // saw may have changed meanwhile (another waiter took what it waited for), so it is asked
        // again once the lock is held again, and the wait goes on when it no longer holds.
        while (!until()) {
            lock.unlock();
            // Not set for a job abandoned already: it is cancelled too, and nothing is left to wake it for.
            (void)self->setWaker([m, &cv] {
                std::lock_guard l(*m);
                cv.notify_all();
            });
            lock.lock();
            while (!until()) cv.wait(lock);
            lock.unlock();
            self->clearWaker();
            lock.lock();
        }
    }
    // Waits until `done()` holds or the calling job is abandoned (its owner waits for it to end);
    // answers done(). As waitWaking.
    template <class Done, class Lock>
    static bool waitUnlessAbandoned(std::condition_variable& cv, Lock& lock, Done done) PZ_NO_THREAD_SAFETY_ANALYSIS {
        const auto self = current();
        waitWaking(cv, lock, [&]() PZ_NO_THREAD_SAFETY_ANALYSIS { return done() || self->isAbandoned(); });
        return done();
    }
    // Waits until `done()` holds or the calling job is cancelled (or abandoned); answers done(). As
    // waitWaking.
    template <class Done, class Lock>
    static bool waitUnlessCancelled(std::condition_variable& cv, Lock& lock, Done done) PZ_NO_THREAD_SAFETY_ANALYSIS {
        const auto self = current();
        waitWaking(cv, lock, [&]() PZ_NO_THREAD_SAFETY_ANALYSIS { return done() || self->isCancelled(); });
        return done();
    }
    // For performOnMain: the main thread is running a task this job waits for (JobOwner::endJobs
    // called from inside that task cannot wait for the job there and then).
    void setServedOnMain(bool on) { served_ += on ? 1 : -1; }
    bool isServedOnMain() const { return served_ > 0; }

private:
    friend class AdoptedThreads;
    friend class JobOwner;
    explicit Thread(std::string name) : name_(std::move(name)) {}
    enum class State { NotStarted, Executing, Finished };

    // Starts `job` on a new thread; the Thread stays alive while the job runs.
    static std::shared_ptr<Thread> spawn(std::function<void()> job, std::string name);
    // Cancels the job and lets it go from any wait for the main thread.
    void abandon();
    // Abandons the job and hands it to the process's retired jobs, which hold it until it has ended
    // (joined by whoever next starts a job, or at the end of the program): its owner goes without
    // waiting for it.
    static void retire(const std::shared_ptr<Thread>& thread);
    // Calls the waker, if one is set.
    void wake();
    // Waits for the job's thread to be gone (its thread-local state included). From the job's own
    // thread it only marks the thread to be joined later by someone else.
    void join();

    const std::string name_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> abandoned_{false};
    std::atomic<int> served_{0};
    mutable Mutex mutex_;
    mutable std::condition_variable finishedCv_;
    Mutex wakerMutex_;  // held while the waker is set, cleared or called
    State state_ PZ_GUARDED_BY(mutex_) = State::NotStarted;
    std::thread handle_ PZ_GUARDED_BY(mutex_);
    // The job's thread, set once by spawn before anyone else can see the object started.
    std::thread::id id_;
    std::function<void()> waker_ PZ_GUARDED_BY(wakerMutex_);
};

// The threads of a pool that another library starts and ends (the HTTP server's): they run our
// code (a request) and may wait for the main thread or a person there, like a job. Their owner
// adopts each one as it first runs our code, and before it waits for the pool to end it abandons
// them all, so that each such wait ends at once (performOnMain answers false, a question is
// dismissed unanswered) and the pool can end while the main thread waits for it. A thread that
// comes after abandonAll() is abandoned as it is adopted. Thread-safe.
class AdoptedThreads {
public:
    AdoptedThreads() = default;
    AdoptedThreads(const AdoptedThreads&) = delete;
    AdoptedThreads& operator=(const AdoptedThreads&) = delete;

    // Adopts the calling thread; cheap when it is adopted already (a look at a thread-local).
    void adoptCallingThread();
    // Abandons every thread adopted so far and each one adopted from now on.
    void abandonAll();
    // For a new pool (the server starts again): forgets the threads and their abandonment.
    void reset();
    size_t count() const;

private:
    mutable Mutex mutex_;
    std::vector<std::shared_ptr<Thread>> threads_ PZ_GUARDED_BY(mutex_);
    bool abandoned_ PZ_GUARDED_BY(mutex_) = false;
    // Bumped by reset(): a thread adopted before it belongs to a pool that has ended.
    std::atomic<uint64_t> generation_{1};
};

}  // namespace platform
