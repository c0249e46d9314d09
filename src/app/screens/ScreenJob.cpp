#include "app/screens/ScreenJob.h"

#include <exception>

#include "Common/Utils/services/GlobalUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "ScreenJob";

thread_local ScreenJob* tCurrent = nullptr;
}  // namespace

ScreenJob::ScreenJob() = default;

ScreenJob::~ScreenJob() = default;

ScreenJob* ScreenJob::current() { return tCurrent; }

bool ScreenJob::isCancelled() const {
    platform::MutexLock lock(mutex_);
    return thread_ && thread_->isCancelled();
}

bool ScreenJob::isCurrent() const { return frame_ && frame_->generation.load() == generation_; }

bool ScreenJob::mayRun() const {
    if (screen_.expired()) return false;
    return frame_->replaced == Replaced::StillRun || isCurrent();
}

bool ScreenJob::onMain(const std::function<void()>& task) {
    bool ran = false;
    const auto step = [&] {
        if (!mayRun()) return;
        task();
        ran = true;
    };
    if (frame_->replaced == Replaced::StillRun) {
        platform::performOnMain(step, true);
        return ran;
    }
    // A replaced job's step would be dropped: it is not even asked for, and a replacement (which
    // cancels the job) ends the wait for a step the main thread has not taken yet.
    if (!platform::RunLoop::isMainThread() && !isCurrent()) return false;
    if (!isCancelled()) platform::performOnMainUnlessCancelled(step);
    // A stopped job is still current: its step runs, also when the stop came during the wait above
    // and ended it before the main thread took the step. A replacement (or the abandonment) ends
    // this wait: the frame replaces a job before it cancels its thread, which wakes the wait.
    if (!ran && isCancelled()) platform::performOnMainUnless(step, [this] { return !isCurrent(); });
    return ran;
}

void ScreenJob::postToMain(std::function<void()> task) {
    auto self = shared_from_this();
    platform::RunLoop::main().post([self, task = std::move(task)] {
        if (self->mayRun()) task();
    });
}

void ScreenJob::holdIdleTimer() {
    {
        platform::MutexLock lock(mutex_);
        if (holdsIdleTimer_) return;
        holdsIdleTimer_ = true;
    }
    GlobalUtil::unLockScreen();
}

void ScreenJob::run(const std::function<void()>& body) {
    {
        platform::MutexLock lock(mutex_);
        thread_ = platform::Thread::current();
    }
    tCurrent = this;
    try {
        body();
    } catch (const std::exception& e) {
        PZ_LOG_ERROR(kLogClass, __func__, "job failed: {}", e.what());
    }
    tCurrent = nullptr;
    finished();
    bool hold;
    {
        platform::MutexLock lock(mutex_);
        hold = holdsIdleTimer_;
        holdsIdleTimer_ = false;
    }
    if (hold) GlobalUtil::lockScreen();
}

void ScreenJob::endOnMain() {
    if (!isCurrent()) return;
    if (frame_->current.lock().get() == this) {
        frame_->current.reset();
        frame_->currentThread.reset();
    }
    ended();
}
