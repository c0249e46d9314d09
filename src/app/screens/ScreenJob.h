// ScreenJob.h — one background job of a screen, as its body sees it: whether it should stop,
// whether the screen still listens to it, and the way to the screen on the main thread. Screens
// start their jobs through their ScreenJobs (ScreenJobs.h), the frame every screen's jobs share.
//
// One job at a time is the screen's current job (the one whose progress and results it shows).
// The user's Cancel stops it (ScreenJobs::stop): it is cancelled, stops at its next look at
// isCancelled, and stays the current job until it ends, so that its closing steps (the selection
// emptied, the overlay retitled or stopped, ...) still put the screen back. Starting another job,
// ScreenJobs::cancel, or leaving the screen replaces it: the replaced job runs on until it next
// looks at isCancelled, and what it still asks of the screen then follows the screen's rule:
//  - Replaced::Dropped: its main-thread steps are dropped (the browser, the editor, the MHT viewer:
//    a report or an end step of an old job would land over the new one's);
//  - Replaced::StillRun: its main-thread steps still run while the screen lives (the device album:
//    every job puts the screen back as it ends, whether or not a newer one replaced it).
// What the job holds for itself (the idle-timer hold) it gives back exactly once, when it ends,
// replaced or not.
//
// A wait of the job for the main thread ends at once when nothing would come of it: when the job
// is replaced (under Dropped: its step would be dropped anyway) or abandoned (its owner waits for
// it to end). A stopped job's steps still run, so its waits end only with their step (or the
// abandonment). The main thread never waits for a job.
//
// Thread-safe.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/Mutex.h"

namespace platform {
class Thread;
}

class ScreenJob : public std::enable_shared_from_this<ScreenJob> {
public:
    // What becomes of the main-thread steps of a job that was replaced.
    enum class Replaced { Dropped, StillRun };

    // What the jobs of one screen share: their rule, the generation of the current job, and the
    // current job itself (main thread only).
    struct Frame {
        explicit Frame(Replaced r) : replaced(r) {}
        const Replaced replaced;
        std::atomic<uint64_t> generation{0};
        std::weak_ptr<ScreenJob> current;                 // main thread
        std::shared_ptr<platform::Thread> currentThread;  // main thread
    };

    ScreenJob();
    virtual ~ScreenJob();
    ScreenJob(const ScreenJob&) = delete;
    ScreenJob& operator=(const ScreenJob&) = delete;

    // The job of the calling thread; none on other threads.
    static ScreenJob* current();

    uint64_t generation() const { return generation_; }
    // Whether the job should stop: its thread was cancelled (stopped by the user, replaced, the
    // screen ending it, the program ending).
    bool isCancelled() const;
    // Whether the screen still listens to this job. Any thread (the answer may change at once
    // unless asked on the main thread).
    bool isCurrent() const;

    // Runs `task` on the main thread and waits for it; it runs only while the screen lives and the
    // rule lets it (under Dropped, while the job is current there, stopped or not). Answers whether
    // it ran.
    bool onMain(const std::function<void()>& task);
    // Queues `task` on the main thread without waiting; it runs under the same conditions.
    void postToMain(std::function<void()> task);
    // Takes one idle-timer hold for the rest of the job (only the first call takes it); it is given
    // back when the job ends, however it ends.
    void holdIdleTimer();

protected:
    // Called on the job's thread once its body has returned, before the idle-timer hold goes: what
    // the job held for itself goes.
    virtual void finished() {}
    // Called on the main thread once the job has ended while still current, after the frame has
    // forgotten it: the screen takes back what the job had paused.
    virtual void ended() {}

private:
    friend class ScreenJobs;
    // On the main thread: whether a step of the job may run now.
    bool mayRun() const;
    // On the job's thread: runs `body` as this job, then gives back what the job held.
    void run(const std::function<void()>& body);
    // On the main thread once the job has ended: the frame forgets it if it is still current.
    void endOnMain();

    std::shared_ptr<Frame> frame_;
    std::weak_ptr<const void> screen_;
    uint64_t generation_ = 0;
    mutable platform::Mutex mutex_;
    std::shared_ptr<platform::Thread> thread_ PZ_GUARDED_BY(mutex_);
    bool holdsIdleTimer_ PZ_GUARDED_BY(mutex_) = false;
};
