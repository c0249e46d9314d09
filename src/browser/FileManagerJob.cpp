#include "browser/FileManagerJob.h"

#include <chrono>
#include <condition_variable>

#include "Common/Utils/services/GlobalUtil.h"
#include "browser/FileManagerController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "FileManagerJob";

thread_local FileManagerJob* tlsJob = nullptr;

// One hand-off to the main thread that the waiting worker may give up before it starts.
struct Handoff {
    platform::Mutex mutex;
    std::condition_variable cv;
    bool started PZ_GUARDED_BY(mutex) = false;
    bool done PZ_GUARDED_BY(mutex) = false;
    bool abandoned PZ_GUARDED_BY(mutex) = false;
    bool ran PZ_GUARDED_BY(mutex) = false;
};
}  // namespace

FileManagerJob::FileManagerJob(std::shared_ptr<FileManagerController> screen, uint64_t generation)
    : screen_(std::move(screen)), generation_(generation) {}

FileManagerJob::~FileManagerJob() = default;

FileManagerJob* FileManagerJob::current() { return tlsJob; }

bool FileManagerJob::isCancelled() const {
    platform::MutexLock lock(mutex_);
    return thread_ && thread_->isCancelled();
}

bool FileManagerJob::isCurrent() const { return screen_->isCurrentGeneration(generation_); }

void FileManagerJob::setThread(std::shared_ptr<platform::Thread> thread) {
    platform::MutexLock lock(mutex_);
    thread_ = std::move(thread);
}

bool FileManagerJob::onMain(const ScreenTask& task) {
    if (platform::RunLoop::isMainThread()) {
        if (!isCurrent()) return false;
        task(*screen_);
        return true;
    }
    if (!isCurrent()) return false;
    auto handoff = std::make_shared<Handoff>();
    auto self = shared_from_this();
    // The task refers to the caller's data: it runs only while the caller still waits for it.
    platform::RunLoop::main().post([handoff, self, &task] {
        {
            platform::MutexLock lock(handoff->mutex);
            if (handoff->abandoned) return;
            handoff->started = true;
        }
        bool ran = false;
        if (self->isCurrent()) {
            task(*self->screen_);
            ran = true;
        }
        platform::MutexLock lock(handoff->mutex);
        handoff->done = true;
        handoff->ran = ran;
        handoff->cv.notify_all();
    });
    platform::MutexLock lock(handoff->mutex);
    while (!handoff->done) {
        handoff->cv.wait_for(lock.native(), std::chrono::milliseconds(50));
        if (!handoff->done && !handoff->started && isCancelled()) {
            // Stale or shutting down: nobody needs the answer, and the main loop may never come.
            handoff->abandoned = true;
            return false;
        }
    }
    return handoff->ran;
}

void FileManagerJob::postToMain(ScreenTask task) {
    auto self = shared_from_this();
    platform::RunLoop::main().post([self, task = std::move(task)] {
        if (self->isCurrent()) task(*self->screen_);
    });
}

void FileManagerJob::holdIdleTimer() {
    {
        platform::MutexLock lock(mutex_);
        if (holdsIdleTimer_) return;
        holdsIdleTimer_ = true;
    }
    GlobalUtil::unLockScreen();
}

void FileManagerJob::pauseWatcher() {
    const uint64_t generation = generation_;
    onMain([generation](FileManagerController& s) { s.jobPausedWatcher(generation); });
}

void FileManagerJob::holdFileJobScope() {
    platform::MutexLock lock(mutex_);
    if (!scope_) scope_.emplace();
}

void FileManagerJob::run(const std::function<void(FileManagerJob&)>& body) {
    tlsJob = this;
    try {
        body(*this);
    } catch (const std::exception& e) {
        PZ_LOG_ERROR(kLogClass, __func__, "job failed: {}", e.what());
    }
    tlsJob = nullptr;
    finish();
}

void FileManagerJob::finish() {
    bool hold;
    {
        platform::MutexLock lock(mutex_);
        hold = holdsIdleTimer_;
        holdsIdleTimer_ = false;
        scope_.reset();
    }
    if (hold) GlobalUtil::lockScreen();
    // The frame's end (the watcher back, the job forgotten) happens on the main thread.
    auto self = shared_from_this();
    platform::RunLoop::main().post([self] { self->screen_->jobEnded(self->generation_); });
}
