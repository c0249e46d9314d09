#include "browser/BrowserJobFrame.h"

#include <cstdio>
#include <utility>

#include "Common/Utils/resources/BundleUtil.h"
#include "browser/engine/FilePropertyBase.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {
constexpr const char* kLogClass = "FileManagerController";

FileManagerJob::Progress progressAdded(uint64_t amount) {
    FileManagerJob::Progress change;
    change.added = amount;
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

BrowserJobFrame::BrowserJobFrame(Screen& screen) : screen_(screen) {}

BrowserJobFrame::~BrowserJobFrame() = default;

void BrowserJobFrame::start(JobBody body, bool animating, const std::string& name) {
    if (platform::hopToMain([&] { start(body, animating, name); })) return;
    replace(false);
    if (animating) screen_.startBusy();
    auto job = screen_.newJob(*this);
    auto keepAlive = job->keptAlive();
    jobs_.start<FileManagerJob>(job, std::move(keepAlive), std::move(body),
                                name.empty() ? "FileManagerController" : name, false);
    PZ_LOG(kLogClass, "startThread", "job={} generation={}", name, job->generation());
}

void BrowserJobFrame::stop() {
    if (platform::hopToMain([this] { stop(); })) return;
    // The job ends its own way (jobEnded takes back what it leaves).
    jobs_.stop();
}

void BrowserJobFrame::replace(bool keepSearchLook) {
    if (platform::hopToMain([this, keepSearchLook] { replace(keepSearchLook); })) return;
    // Whatever the old job still sends is dropped from now on.
    const bool hadJob = jobs_.cancel();
    if (!hadJob) return;
    // The old job's end-of-job steps will never run: the screen takes its own state back.
    if (screen_.isBusy()) screen_.stopBusy();
    if (!keepSearchLook) screen_.takeSearchLookBack();
    if (watcherPausedByJob_) {
        watcherPausedByJob_ = false;
        screen_.resumeWatcher();
        screen_.reload();  // the job may have changed the folder while the watcher was paused
    }
}

void BrowserJobFrame::cancelByUser() {
    if (platform::hopToMain([this] { cancelByUser(); })) return;
    platform::NotificationCenter::defaultCenter().postNotification(FilePropertyBase::kCancelNotification);
    stop();
    screen_.takeSearchLookBack();
}

void BrowserJobFrame::jobPausedWatcher(uint64_t generation) {
    if (!jobs_.isCurrent(generation)) return;
    screen_.pauseWatcher();
    watcherPausedByJob_ = true;
}

void BrowserJobFrame::jobEnded(uint64_t generation, bool cancelled) {
    if (!jobs_.isCurrent(generation)) return;
    // A stopped job ran its closing steps; one that has none (or stopped before them) may have left
    // its overlay, the searching look and a changed folder behind.
    if (cancelled && screen_.isBusy()) screen_.stopBusy();
    if (cancelled) screen_.takeSearchLookBack();
    if (watcherPausedByJob_) {
        watcherPausedByJob_ = false;
        screen_.resumeWatcher();
        if (cancelled) screen_.reload();  // the job may have changed the folder while the watcher was paused
    }
    // What waited for a job the user stopped does not start in its place.
    if (!cancelled) screen_.jobEndedOfItself();
}

FileManagerJob* BrowserJobFrame::reportingJob() const {
    auto* job = FileManagerJob::current();
    return job && &job->frame() == this ? job : nullptr;
}

bool BrowserJobFrame::runReport(const std::function<void()>& fn) {
    if (platform::RunLoop::isMainThread()) {
        fn();
        return true;
    }
    if (auto* job = reportingJob()) return job->onMain(fn);
    platform::performOnMain(fn, true);
    return true;
}

// ---- The status line ----

void BrowserJobFrame::setTotal(uint64_t total) {
    runReport([this, total] {
        screen_.setProgressDone(0);
        screen_.setProgressTotal(total);
    });
}

void BrowserJobFrame::progressFinished(uint64_t amount) {
    if (auto* job = reportingJob()) return job->reportProgress(progressAdded(amount));
    runReport([this, amount] { showProgress(progressAdded(amount)); });
}

void BrowserJobFrame::progressUpdateCurrentSize(uint64_t done) {
    if (auto* job = reportingJob()) return job->reportProgress(progressDone(done));
    runReport([this, done] { showProgress(progressDone(done)); });
}

void BrowserJobFrame::setActionObject(std::string name) {
    if (auto* job = reportingJob()) {
        FileManagerJob::Progress change;
        change.actionObject = std::move(name);
        return job->reportProgress(change);
    }
    runReport([this, &name] { actionObject_ = name; });
}

void BrowserJobFrame::showProgress(const FileManagerJob::Progress& change) {
    platform::assertMainThread();
    if (change.done) screen_.setProgressDone(*change.done);
    if (change.added) screen_.setProgressDone(screen_.progressDone() + change.added);
    if (change.actionObject) actionObject_ = *change.actionObject;
    if (change.refresh) showStatus();
}

std::string BrowserJobFrame::statusText() const {
    std::string text = actionObject_.empty() ? BasicLocalizedString("Loading...") : actionObject_;
    const uint64_t total = screen_.progressTotal();
    if (total == 0) return text;
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f%%", double(screen_.progressDone()) * 100.0 / double(total));
    return std::string(percent) + " " + text;
}

void BrowserJobFrame::showStatus() {
    runReport([this] { screen_.showStatus(float(screen_.progressDone()), statusText()); });
}
