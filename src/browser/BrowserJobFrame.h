// BrowserJobFrame.h — the frame of a browser screen's background jobs (FileManagerJob.h): one job
// at a time is the screen's, a newer one replaces it under the "dropped" rule, and the user's Cancel
// stops it so that its closing steps still run. The frame takes back what a job leaves when it ends
// without those steps (the busy overlay, the searching look, the watcher it paused, a folder changed
// meanwhile), tells the screen when its job ended of itself, and keeps the job's status line: the
// total, the done amount and the name shown, as "12.5% name" under the overlay.
//
// The frame holds no screen: it asks the one it serves through Screen, which the screen gives it.
// Main thread only, except where an operation says it may be called from any thread; reports from
// a stale job are dropped.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/screens/ScreenJobs.h"
#include "browser/FileManagerJob.h"

namespace platform {
class Thread;
}

class BrowserJobFrame {
public:
    class Screen {
    public:
        virtual ~Screen() = default;
        // A new job of the screen (FileManagerJob), which keeps the screen alive while it runs.
        virtual std::shared_ptr<FileManagerJob> newJob(BrowserJobFrame& frame) = 0;
        // The busy overlay: shown, taken away, and whether it shows.
        virtual void startBusy() = 0;
        virtual void stopBusy() = 0;
        virtual bool isBusy() const = 0;
        // The searching look (the search's indicator and controls) taken back.
        virtual void takeSearchLookBack() = 0;
        // The listed folder's watcher paused and resumed; the folder listed again.
        virtual void pauseWatcher() = 0;
        virtual void resumeWatcher() = 0;
        virtual void reload() = 0;
        // The screen's current job ended of itself (neither stopped nor replaced): what waited
        // for it may start.
        virtual void jobEndedOfItself() = 0;
        // The amounts of the status line, and the line shown (`done` of the total, `text`).
        virtual uint64_t progressDone() const = 0;
        virtual void setProgressDone(uint64_t done) = 0;
        virtual uint64_t progressTotal() const = 0;
        virtual void setProgressTotal(uint64_t total) = 0;
        virtual void showStatus(float done, const std::string& text) = 0;
    };

    using JobBody = std::function<void(FileManagerJob&)>;

    explicit BrowserJobFrame(Screen& screen);
    ~BrowserJobFrame();
    BrowserJobFrame(const BrowserJobFrame&) = delete;
    BrowserJobFrame& operator=(const BrowserJobFrame&) = delete;

    // Replaces the running job, shows the busy overlay when `animating`, and runs `body` on a new
    // worker thread as the screen's current job (`name` is its thread's). From any thread.
    void start(JobBody body, bool animating, const std::string& name);
    // Stops the running job: its thread is cancelled and it stops at its next look at the flag,
    // but the screen still listens to it until it ends, so its closing steps (the selection
    // emptied, edit mode left, the clipboard cleared, the overlay retitled and stopped) still run.
    // What a job without such steps leaves the frame takes back when the job ends. From any thread.
    void stop();
    // Makes the running job stale and cancels its thread: nothing it sends reaches the screen any
    // more, and the screen takes back at once the overlay it showed and the watcher it paused. A
    // new search that replaces the running one keeps the searching look (`keepSearchLook`). From
    // any thread.
    void replace(bool keepSearchLook);
    // The overlay's Cancel: the measuring jobs are told to stop, then the job, and the searching
    // look goes. From any thread.
    void cancelByUser();
    // Whether the current job is running.
    bool isExecuting() const { return jobs_.isExecuting(); }
    const std::shared_ptr<platform::Thread>& currentThread() const { return jobs_.currentThread(); }
    std::shared_ptr<FileManagerJob> currentJob() const {
        return std::static_pointer_cast<FileManagerJob>(jobs_.currentJob());
    }

    // A report from the calling thread reaches the screen: on the main thread directly, from the
    // frame's current job through the main thread (waiting), from a stale job never, from any
    // other thread through the main thread (waiting). Answers whether it ran.
    bool runReport(const std::function<void()>& fn);

    // ---- The status line (from any thread; from the frame's job without waiting) ----
    // The job's total (bytes or items); the done amount goes back to 0.
    void setTotal(uint64_t total);
    // Adds to the done amount and shows the line again.
    void progressFinished(uint64_t amount);
    // Sets the done amount and shows the line again.
    void progressUpdateCurrentSize(uint64_t done);
    // The name shown ("" shows "Loading...").
    void setActionObject(std::string name);
    // Shows the line again.
    void showStatus();
    const std::string& actionObject() const { return actionObject_; }
    // The name, with the percentage done when a total is known.
    std::string statusText() const;

    // Called by the frame's jobs (main thread): a change of the status line; the job paused the
    // watcher; the job ended (`cancelled`: stopped by the user or by the screen's end).
    void showProgress(const FileManagerJob::Progress& change);
    void jobPausedWatcher(uint64_t generation);
    void jobEnded(uint64_t generation, bool cancelled);

private:
    // The frame's current job when the calling thread is it: its reports need not wait.
    FileManagerJob* reportingJob() const;

    Screen& screen_;
    std::string actionObject_;
    bool watcherPausedByJob_ = false;
    // Last: the jobs are cancelled before the rest of the frame goes.
    ScreenJobs jobs_{"FileManagerController", ScreenJob::Replaced::Dropped};
};
