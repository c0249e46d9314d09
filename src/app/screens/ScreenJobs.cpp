#include "app/screens/ScreenJobs.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestingHook.h"
#include "platform/foundation/Thread.h"

namespace {
// A test's hook before every job's body (setStartHookForTesting).
platform::TestingHook<const std::string&>& startHook() {
    static platform::TestingHook<const std::string&> hook;
    return hook;
}
}  // namespace

void ScreenJobs::setStartHookForTesting(std::function<void(const std::string& name)> hook) {
    startHook().set(std::move(hook));
}

ScreenJobs::ScreenJobs(std::string name, ScreenJob::Replaced replaced)
    : frame_(std::make_shared<ScreenJob::Frame>(replaced)), jobs_(std::move(name)) {}

ScreenJobs::~ScreenJobs() {
    // The screen's jobs hold what they use: they are told to stop, and the main thread goes on.
    cancel();
    jobs_.retireJobs();
}

void ScreenJobs::startJob(const std::shared_ptr<ScreenJob>& job, std::weak_ptr<const void> screen,
                          std::function<void()> body, const std::string& name, bool cancelReplaced) {
    if (cancelReplaced) cancel();
    job->frame_ = frame_;
    job->screen_ = std::move(screen);
    job->generation_ = ++frame_->generation;
    frame_->current = job;
    frame_->currentThread = jobs_.start(
        [job, body = std::move(body), name]() mutable {
            startHook()(name);
            job->run(body);
            // The frame's end, on the main thread, takes the worker's last hold on the job (and
            // through it on what the job holds): a screen is never destroyed on a worker.
            platform::RunLoop::main().post([last = std::move(job)] { last->endOnMain(); });
        },
        name);
}

bool ScreenJobs::cancel() {
    const bool had = frame_->current.lock() != nullptr;
    // Under Dropped the cancelled job is replaced at once: whatever it still sends is dropped. Under
    // StillRun its steps run anyway, and it stays the tracked job until a newer one starts. The job
    // is replaced before its thread is cancelled: a wait the cancel wakes already finds it replaced.
    if (frame_->replaced == ScreenJob::Replaced::Dropped) {
        frame_->current.reset();
        ++frame_->generation;
    }
    if (frame_->currentThread) frame_->currentThread->cancel();
    frame_->currentThread.reset();
    return had;
}

bool ScreenJobs::stop() {
    const bool had = frame_->current.lock() != nullptr;
    // The thread stays the current one: isExecuting answers true until the job has ended.
    if (frame_->currentThread) frame_->currentThread->cancel();
    return had;
}

bool ScreenJobs::isCurrent(uint64_t generation) const { return frame_->generation.load() == generation; }

std::shared_ptr<ScreenJob> ScreenJobs::currentJob() const { return frame_->current.lock(); }

bool ScreenJobs::isExecuting() const { return frame_->currentThread && frame_->currentThread->isExecuting(); }
