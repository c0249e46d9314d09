// ScreenJobs.h — the frame of one screen's background jobs (ScreenJob.h): it starts them, each on a
// thread of its own that it owns, and keeps which one is current. When the screen goes, so do its
// jobs, without the main thread waiting for them: the frame cancels them and hands those still
// running to the process's retired jobs (JobOwner::retireJobs), which the end of the program waits
// for. So a job's body holds what it uses itself and reads nothing of its screen: what it needs is
// handed to it when it starts (by value, or held for the job's whole run, the screen itself
// included, its last hold given back on the main thread), and it reaches the screen only through
// its steps (onMain, postToMain), which run only while the screen lives.
//
// Main thread only, except isCurrent, generation and the counts.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/screens/ScreenJob.h"
#include "platform/foundation/JobOwner.h"

class ScreenJobs {
public:
    // `name` is the owner's, for the log.
    ScreenJobs(std::string name, ScreenJob::Replaced replaced);
    // Cancels every job and retires those still running: the screen does not wait for them.
    ~ScreenJobs();
    ScreenJobs(const ScreenJobs&) = delete;
    ScreenJobs& operator=(const ScreenJobs&) = delete;

    // Starts `body` on a new thread as `job`, the screen's current job, for `screen` (held weakly:
    // the job's steps run only while it lives). The current job before it is replaced, and cancelled
    // unless `cancelReplaced` is false (then it runs to its end). `name` is the thread's.
    template <class Job>
    std::shared_ptr<Job> start(std::shared_ptr<Job> job, std::weak_ptr<const void> screen,
                               std::function<void(Job&)> body, const std::string& name, bool cancelReplaced = true) {
        Job* typed = job.get();
        startJob(
            job, std::move(screen), [typed, body = std::move(body)] { body(*typed); }, name, cancelReplaced);
        return job;
    }
    // Cancels the current job, which is replaced: what it asks of the screen from now on follows the
    // rule. Answers whether there was one.
    bool cancel();
    // Stops the current job (the user's Cancel): its thread is cancelled, but it stays the current
    // job until it ends or another replaces it, so its closing steps still run under either rule.
    // Answers whether there was one.
    bool stop();

    // For tests: `hook` runs on the thread of every screen job started from now on, before its
    // body, with the job's name (a test holds a job there until the touch it waits for has come,
    // however quick the job). Empty: none.
    static void setStartHookForTesting(std::function<void(const std::string& name)> hook);

    // Whether `generation` is the current job's. Any thread.
    bool isCurrent(uint64_t generation) const;
    std::shared_ptr<ScreenJob> currentJob() const;
    // The thread of the current job; none once it ended or was replaced.
    const std::shared_ptr<platform::Thread>& currentThread() const { return frame_->currentThread; }
    // Whether the current job's thread runs.
    bool isExecuting() const;
    // Jobs of the screen still running, replaced ones included. Any thread.
    bool hasRunningJobs() const { return jobs_.hasRunningJobs(); }

private:
    void startJob(const std::shared_ptr<ScreenJob>& job, std::weak_ptr<const void> screen, std::function<void()> body,
                  const std::string& name, bool cancelReplaced);

    std::shared_ptr<ScreenJob::Frame> frame_;
    platform::JobOwner jobs_;
};
