#include "browser/FileManagerJob.h"

#include "browser/FileManagerController.h"

FileManagerJob::FileManagerJob(std::shared_ptr<FileManagerController> screen) : screen_(std::move(screen)) {}

FileManagerJob::~FileManagerJob() = default;

FileManagerJob* FileManagerJob::current() { return dynamic_cast<FileManagerJob*>(ScreenJob::current()); }

bool FileManagerJob::onMain(const ScreenTask& task) {
    return ScreenJob::onMain([this, &task] { task(*screen_); });
}

void FileManagerJob::postToMain(ScreenTask task) {
    ScreenJob::postToMain([screen = screen_, task = std::move(task)] { task(*screen); });
}

void FileManagerJob::pauseWatcher() {
    const uint64_t generation = this->generation();
    onMain([generation](FileManagerController& s) { s.jobPausedWatcher(generation); });
}

void FileManagerJob::holdFileJobScope() {
    platform::MutexLock lock(mutex_);
    if (!scope_) scope_.emplace();
}

void FileManagerJob::finished() {
    platform::MutexLock lock(mutex_);
    scope_.reset();
}

// The frame's end on the screen: the watcher back, and after a stop what the job left.
void FileManagerJob::ended() { screen_->jobEnded(generation(), isCancelled()); }
