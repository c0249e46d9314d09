// FileManagerJob.h — one job of a browser screen, running on the screen's worker thread
// (FileManagerController::startThread). A screen listens to one job at a time: starting another,
// cancelling, or leaving the screen while busy makes the running one stale. A stale job runs on
// until it next looks at isCancelled, but whatever it still asks of the screen is dropped: its
// reports, its end-of-job steps and its list changes all go through onMain or postToMain, which
// run only while the job is current. What the job holds for itself (the idle-timer hold, the
// file-job scope) it gives back exactly once, when it ends, stale or not.
//
// The job keeps its screen alive while it runs and lets it go on the main thread, so a screen is
// never destroyed on a worker. Its inputs are copied when it starts; it never reads the screen's
// state from the worker.
//
// Thread-safe. onMain waits for the main thread; the main thread never waits for a job.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Common/Utils/files/RunningFileJobs.h"
#include "platform/foundation/Mutex.h"

namespace platform {
class Thread;
}

class FileManagerController;

class FileManagerJob : public std::enable_shared_from_this<FileManagerJob> {
public:
    using ScreenTask = std::function<void(FileManagerController&)>;

    FileManagerJob(std::shared_ptr<FileManagerController> screen, uint64_t generation);
    ~FileManagerJob();
    FileManagerJob(const FileManagerJob&) = delete;
    FileManagerJob& operator=(const FileManagerJob&) = delete;

    // The job of the calling worker thread; none on other threads.
    static FileManagerJob* current();

    FileManagerController& screen() const { return *screen_; }
    uint64_t generation() const { return generation_; }
    // Whether the job should stop: its thread was cancelled (a newer job, Cancel, leaving the
    // screen, shutdown).
    bool isCancelled() const;
    // Whether the screen still listens to this job. Any thread (the answer may change at once
    // unless asked on the main thread).
    bool isCurrent() const;

    // Runs `task` on the main thread and waits for it, only while the job is current there;
    // answers whether it ran. A cancelled job that is still waiting gives up at once.
    bool onMain(const ScreenTask& task);
    // Queues `task` on the main thread without waiting; it runs only if the job is still current
    // then.
    void postToMain(ScreenTask task);

    // Takes one idle-timer hold for the rest of the job (only the first call takes it); it is
    // given back when the job ends, however it ends.
    void holdIdleTimer();
    // Pauses the listed folder's watcher while the job changes the folder (on the main thread,
    // waiting); it resumes when the job ends while still current, and otherwise when the screen
    // makes the job stale.
    void pauseWatcher();
    // Holds a running-file-job scope for the rest of the job (only the first call takes it), so
    // that the cache clearing waits for the job.
    void holdFileJobScope();

    // Runs `body` on the calling (worker) thread as this job, then ends the job. For the frame.
    void run(const std::function<void(FileManagerJob&)>& body);
    // The thread running the job (set by the frame before it starts).
    void setThread(std::shared_ptr<platform::Thread> thread);
    // Where an extraction puts what it extracted ("" next to the archive) and the scratch folder
    // it extracts in ("" a new one); set by the frame before the job starts, read-only after.
    void setExtractTarget(std::string unzipDestination, std::string destination) {
        unzipDestination_ = std::move(unzipDestination);
        destination_ = std::move(destination);
    }
    const std::string& unzipDestination() const { return unzipDestination_; }
    const std::string& destination() const { return destination_; }

private:
    void finish();

    std::shared_ptr<FileManagerController> screen_;
    const uint64_t generation_;
    mutable platform::Mutex mutex_;
    std::shared_ptr<platform::Thread> thread_ PZ_GUARDED_BY(mutex_);
    bool holdsIdleTimer_ PZ_GUARDED_BY(mutex_) = false;
    std::optional<RunningFileJobs::Scope> scope_ PZ_GUARDED_BY(mutex_);
    std::string unzipDestination_;
    std::string destination_;
};
