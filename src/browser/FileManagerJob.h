// FileManagerJob.h — one job of a browser screen (BrowserJobFrame::start), on the screens' job
// frame (app/screens/ScreenJob.h) under its "dropped" rule: a screen listens to one job
// at a time, and whatever a replaced job still asks of the screen (its reports, its end-of-job
// steps, its list changes, through onMain or postToMain) is dropped. A job the user cancelled is
// stopped, not replaced: its end-of-job steps still run. What the job holds for itself
// (the idle-timer hold, the file-job scope) it gives back exactly once, when it ends, replaced or
// not.
//
// The job keeps its screen alive while it runs and lets it go on the main thread, so a screen is
// never destroyed on a worker. Its inputs are copied when it starts; it never reads the screen's
// state from the worker.
//
// Thread-safe. onMain waits for the main thread; the main thread never waits for a job.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Common/Utils/files/RunningFileJobs.h"
#include "app/screens/ScreenJob.h"
#include "platform/foundation/Mutex.h"

class BrowserJobFrame;
class FileManagerController;

class FileManagerJob : public ScreenJob {
public:
    using ScreenTask = std::function<void(FileManagerController&)>;

    // A job of `screen` on its frame.
    FileManagerJob(BrowserJobFrame& frame, std::shared_ptr<FileManagerController> screen);
    // A job of a screen that is not a browser screen (a stand-in of one): it keeps `keepAlive`
    // alive while it runs and has no screen() to hand its steps.
    FileManagerJob(BrowserJobFrame& frame, std::shared_ptr<const void> keepAlive);
    ~FileManagerJob() override;

    // The browser job of the calling worker thread; none on other threads.
    static FileManagerJob* current();

    FileManagerController& screen() const { return *screen_; }
    BrowserJobFrame& frame() const { return frame_; }
    // What the job keeps alive while it runs (its screen).
    std::weak_ptr<const void> keptAlive() const { return keepAlive_; }

    // Runs `task` on the main thread and waits for it, only while the job is current there;
    // answers whether it ran. A cancelled job that is still waiting gives up at once.
    bool onMain(const ScreenTask& task);
    bool onMain(const std::function<void()>& step);
    // Queues `task` on the main thread without waiting; it runs only if the job is still current
    // then.
    void postToMain(ScreenTask task);
    void postToMain(std::function<void()> step);

    // A change of the screen's status line: the done amount set, then some added to it, and the
    // name shown; `refresh` shows the status text again.
    struct Progress {
        std::optional<uint64_t> done;
        uint64_t added = 0;
        std::optional<std::string> actionObject;
        bool refresh = false;
    };
    // Hands `change` to the screen without waiting for the main thread. Changes that come while
    // one is on its way, or soon after the last one, are folded together (amounts added up, the
    // latest name kept) and shown with a later one: a job of many small steps neither waits for
    // the screen nor wakes it for each step. Whatever is still folded is shown before the job's
    // next step on the main thread (onMain, postToMain) and when the job ends, so the screen
    // always has the job's last word first. Like postToMain, only while the job is current.
    void reportProgress(const Progress& change);
    // For tests: `hook` runs on the job's thread after each report of any browser job, with that
    // job. A test that cancels a job in its middle makes the job wait there for the main thread
    // (onMain): however quick the job, it is still under way when the test's main loop gives the
    // Cancel. Empty: none.
    static void setReportHookForTesting(std::function<void(FileManagerJob&)> hook);

    // Pauses the listed folder's watcher while the job changes the folder (on the main thread,
    // waiting); it resumes when the job ends while still current, and otherwise when the screen
    // makes the job stale.
    void pauseWatcher();
    // Holds a running-file-job scope for the rest of the job (only the first call takes it), so
    // that the cache clearing waits for the job.
    void holdFileJobScope();

    // Where an extraction puts what it extracted ("" next to the archive) and the scratch folder
    // it extracts in ("" a new one); set by the screen before the job starts, read-only after.
    void setExtractTarget(std::string unzipDestination, std::string destination) {
        unzipDestination_ = std::move(unzipDestination);
        destination_ = std::move(destination);
    }
    const std::string& unzipDestination() const { return unzipDestination_; }
    const std::string& destination() const { return destination_; }

protected:
    void finished() override;
    void ended() override;

private:
    // Shows what reportProgress folded (main thread, the job current).
    void showPendingProgress();
    std::shared_ptr<FileManagerJob> self();

    BrowserJobFrame& frame_;
    std::shared_ptr<const void> keepAlive_;
    FileManagerController* screen_ = nullptr;
    mutable platform::Mutex mutex_;
    std::optional<RunningFileJobs::Scope> scope_ PZ_GUARDED_BY(mutex_);
    Progress pendingProgress_ PZ_GUARDED_BY(mutex_);
    bool progressQueued_ PZ_GUARDED_BY(mutex_) = false;
    std::chrono::steady_clock::time_point lastProgressPost_ PZ_GUARDED_BY(mutex_);
    std::string unzipDestination_;
    std::string destination_;
};
