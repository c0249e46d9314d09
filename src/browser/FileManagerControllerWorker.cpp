// The worker frame of the browser core (one job per screen, its generation, progress and status
// text, cancel).
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "browser/FileManagerController.h"
#include "browser/engine/DocumentItemService.h"
#include "browser/engine/FilePropertyTotalFiles.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/controllers/NavigationController.h"

namespace {
constexpr const char* kLogClass = "FileManagerController";
}  // namespace

// ---- The frame ----

void FileManagerController::startThread(JobBody body, bool animating, const std::string& name) {
    if (platform::hopToMain([&] { startThread(body, animating, name); })) return;
    replaceThread(false);
    if (animating) startAnimating();
    auto job = std::make_shared<FileManagerJob>(selfController());
    job->setExtractTarget(std::exchange(unzipDestination_, {}), std::exchange(destination_, {}));
    jobs_.start<FileManagerJob>(job, selfController(), std::move(body), name.empty() ? "FileManagerController" : name,
                                false);
    PZ_LOG(kLogClass, __func__, "job={} generation={}", name, job->generation());
}

void FileManagerController::cancelThread() {
    if (platform::hopToMain([this] { cancelThread(); })) return;
    // The job ends its own way (jobEnded takes back what it leaves).
    jobs_.stop();
}

void FileManagerController::replaceThread(bool keepSearchLook) {
    if (platform::hopToMain([this, keepSearchLook] { replaceThread(keepSearchLook); })) return;
    // Whatever the old job still sends is dropped from now on.
    const bool hadJob = jobs_.cancel();
    if (!hadJob) return;
    // The old job's end-of-job steps will never run: the screen takes its own state back.
    if (isSearching()) stopAnimating();
    if (!keepSearchLook) search_->takeLookBack();
    if (watcherPausedByJob_) {
        watcherPausedByJob_ = false;
        loadWatcher();
        reloadData();  // the job may have changed the folder while the watcher was paused
    }
}

bool FileManagerController::isExecuting() const { return jobs_.isExecuting(); }

bool FileManagerController::isExistsExcutingInFileManagers() {
    auto nav = navigationController();
    if (!nav) return isExecuting();
    for (const auto& vc : nav->viewControllers())
        if (auto fm = std::dynamic_pointer_cast<FileManagerController>(vc); fm && fm->isExecuting()) return true;
    return false;
}

void FileManagerController::cancelAction() {
    if (platform::hopToMain([this] { cancelAction(); })) return;
    platform::NotificationCenter::defaultCenter().postNotification(FilePropertyBase::kCancelNotification);
    cancelThread();
    search_->takeLookBack();
}

void FileManagerController::jobPausedWatcher(uint64_t generation) {
    if (!jobs_.isCurrent(generation)) return;
    clearWatcher();
    watcherPausedByJob_ = true;
}

void FileManagerController::jobEnded(uint64_t generation, bool cancelled) {
    if (!jobs_.isCurrent(generation)) return;
    // A stopped job ran its closing steps; one that has none (or stopped before them) may have left
    // its overlay, the searching look and a changed folder behind.
    if (cancelled && isSearching()) stopAnimating();
    if (cancelled) search_->takeLookBack();
    if (watcherPausedByJob_) {
        watcherPausedByJob_ = false;
        loadWatcher();
        if (cancelled) reloadData();  // the job may have changed the folder while the watcher was paused
    }
    // What waited for a job the user stopped does not start in its place.
    if (!cancelled) currentJobEnded();
}

bool FileManagerController::runReport(const std::function<void()>& fn) {
    if (platform::RunLoop::isMainThread()) {
        fn();
        return true;
    }
    if (auto job = FileManagerJob::current(); job && &job->screen() == this)
        return job->onMain([&fn](FileManagerController&) { fn(); });
    platform::performOnMain(fn, true);
    return true;
}

// ---- Progress ----

void FileManagerController::setTotalSizeWithNum(uint64_t total) {
    runReport([this, total] {
        setCurrentSize(0);
        setProgressTotal(float(total));
        setTotalSize(total);
    });
}

namespace {
// The screen's current job when the calling thread is it: its reports need not wait.
FileManagerJob* reportingJob(const FileManagerController& screen) {
    auto* job = FileManagerJob::current();
    return job && &job->screen() == &screen ? job : nullptr;
}

FileManagerJob::Progress progressAdded(uint64_t bytes) {
    FileManagerJob::Progress change;
    change.added = bytes;
    change.refresh = true;
    return change;
}

FileManagerJob::Progress progressDone(uint64_t done) {
    FileManagerJob::Progress change;
    change.done = done;
    change.refresh = true;
    return change;
}
}  // namespace

void FileManagerController::progressFinished(uint64_t bytes) {
    if (auto* job = reportingJob(*this)) return job->reportProgress(progressAdded(bytes));
    runReport([this, bytes] { showProgress(progressAdded(bytes)); });
}

void FileManagerController::progressUpdateCurrentSize(uint64_t size) {
    if (auto* job = reportingJob(*this)) return job->reportProgress(progressDone(size));
    runReport([this, size] { showProgress(progressDone(size)); });
}

void FileManagerController::setActionObject(std::string name) {
    if (auto* job = reportingJob(*this)) {
        FileManagerJob::Progress change;
        change.actionObject = std::move(name);
        return job->reportProgress(change);
    }
    runReport([this, &name] { actionObject_ = name; });
}

void FileManagerController::showProgress(const FileManagerJob::Progress& change) {
    if (change.done) setCurrentSize(*change.done);
    if (change.added) setCurrentSize(currentSize() + change.added);
    if (change.actionObject) actionObject_ = *change.actionObject;
    if (change.refresh) showStatus();
}

std::string FileManagerController::statusText() const {
    std::string text = actionObject_.empty() ? BasicLocalizedString("Loading...") : actionObject_;
    const uint64_t total = BaseUIViewController::totalSize();
    if (total == 0) return text;
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f%%", double(currentSize()) * 100.0 / double(total));
    return std::string(percent) + " " + text;
}

void FileManagerController::showStatus() {
    runReport([this] { setProgress(float(currentSize()), statusText()); });
}

void FileManagerController::ScreenProgress::updateTitle(const std::string& title) {
    screen_.runReport([this, &title] { screen_.BaseUIViewController::updateTitle(title); });
}
