#include "browser/FileManagerJob.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <utility>

#include "browser/BrowserJobFrame.h"
#include "browser/FileManagerController.h"

FileManagerJob::FileManagerJob(BrowserJobFrame& frame, std::shared_ptr<FileManagerController> screen)
    : frame_(frame), screen_(screen.get()) {
    keepAlive_ = std::move(screen);
}

FileManagerJob::FileManagerJob(BrowserJobFrame& frame, std::shared_ptr<const void> keepAlive)
    : frame_(frame), keepAlive_(std::move(keepAlive)) {}

FileManagerJob::~FileManagerJob() = default;

FileManagerJob* FileManagerJob::current() { return dynamic_cast<FileManagerJob*>(ScreenJob::current()); }

namespace {
// The status line follows a job at most this often: more often no eye sees, and every report
// wakes the main thread, which a job of many small steps would otherwise do for each of them.
constexpr auto kProgressInterval = std::chrono::milliseconds(40);

// A test's hook on every report (setReportHookForTesting); the flag spares the lock without one.
struct ReportHook {
    platform::Mutex mutex;
    std::function<void(FileManagerJob&)> hook PZ_GUARDED_BY(mutex);
    std::atomic<bool> set{false};
};

ReportHook& reportHook() {
    static ReportHook h;
    return h;
}
}  // namespace

bool FileManagerJob::onMain(const ScreenTask& task) {
    return ScreenJob::onMain([this, &task] {
        showPendingProgress();
        task(*screen_);
    });
}

bool FileManagerJob::onMain(const std::function<void()>& step) {
    return ScreenJob::onMain([this, &step] {
        showPendingProgress();
        step();
    });
}

void FileManagerJob::postToMain(ScreenTask task) {
    ScreenJob::postToMain([job = self(), task = std::move(task)] {
        job->showPendingProgress();
        task(*job->screen_);
    });
}

void FileManagerJob::postToMain(std::function<void()> step) {
    ScreenJob::postToMain([job = self(), step = std::move(step)] {
        job->showPendingProgress();
        step();
    });
}

void FileManagerJob::reportProgress(const Progress& change) {
    const auto now = std::chrono::steady_clock::now();
    bool post = false;
    {
        platform::MutexLock lock(mutex_);
        Progress& pending = pendingProgress_;
        if (change.done) {
            pending.done = change.done;
            pending.added = 0;
        }
        pending.added += change.added;
        if (change.actionObject) pending.actionObject = change.actionObject;
        pending.refresh = pending.refresh || change.refresh;
        // What waits goes with a later report, or before the job's next step on the main thread
        // (onMain, postToMain), or when the job ends.
        if (!progressQueued_ && now - lastProgressPost_ >= kProgressInterval) {
            progressQueued_ = true;
            lastProgressPost_ = now;
            post = true;
        }
    }
    if (post) ScreenJob::postToMain([job = self()] { job->showPendingProgress(); });
    if (auto& h = reportHook(); h.set.load(std::memory_order_acquire)) {
        std::function<void(FileManagerJob&)> hook;
        {
            platform::MutexLock lock(h.mutex);
            hook = h.hook;
        }
        if (hook) hook(*this);
    }
}

void FileManagerJob::setReportHookForTesting(std::function<void(FileManagerJob&)> hook) {
    auto& h = reportHook();
    platform::MutexLock lock(h.mutex);
    h.set.store(static_cast<bool>(hook), std::memory_order_release);
    h.hook = std::move(hook);
}

void FileManagerJob::showPendingProgress() {
    Progress shown;
    {
        platform::MutexLock lock(mutex_);
        shown = std::exchange(pendingProgress_, Progress{});
        progressQueued_ = false;
    }
    if (shown.done || shown.added || shown.actionObject || shown.refresh) frame_.showProgress(shown);
}

std::shared_ptr<FileManagerJob> FileManagerJob::self() {
    return std::static_pointer_cast<FileManagerJob>(shared_from_this());
}

void FileManagerJob::pauseWatcher() {
    const uint64_t generation = this->generation();
    onMain([this, generation] { frame_.jobPausedWatcher(generation); });
}

void FileManagerJob::holdFileJobScope() {
    platform::MutexLock lock(mutex_);
    if (!scope_) scope_.emplace();
}

void FileManagerJob::finished() {
    platform::MutexLock lock(mutex_);
    scope_.reset();
}

// The frame's end on the screen: the last progress shown, the watcher back, and after a stop what
// the job left.
void FileManagerJob::ended() {
    showPendingProgress();
    frame_.jobEnded(generation(), isCancelled());
}
