// Thread.h — detached jobs with a cancelled flag, and the calling thread's object. Thread-safe.
//
// A job reads isCancelled() between items and hands results to the screen with performOnMain.
// The main thread never blocks waiting for a job (no waitUntilFinished on it while the program
// runs): a job may itself be waiting for the main thread. Only shutdown waits, through
// cancelAllAndWait, which first closes the main loop so that no job is left waiting for it.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class Thread : public std::enable_shared_from_this<Thread> {
public:
    ~Thread();

    // Starts `job` on a new detached thread. The object stays alive while the job runs.
    static std::shared_ptr<Thread> detachNewThread(std::function<void()> job, std::string name = {});
    // The calling thread's object: the one that started it, or one made on first use for the main
    // thread and for threads not started here. Never null.
    static std::shared_ptr<Thread> current();
    static bool isMainThread();
    static void sleepForTimeInterval(double seconds);

    // Asks the job to stop: it reads isCancelled() between items and ends quietly.
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    bool isExecuting() const;
    bool isFinished() const;
    const std::string& name() const { return name_; }

    // Blocks until the job has returned; false when `timeoutSeconds` passed first (negative: no
    // limit). A thread that was not started here never finishes.
    bool waitUntilFinished(double timeoutSeconds = -1) const;

    // For shutdown, after the main loop has stopped: closes the main loop (RunLoop::close, so a
    // job waiting in performOnMain is answered at once), cancels every job started here and waits
    // up to `timeoutSeconds` for them to end; answers whether none is left running (false only
    // for a job that ignores its cancelled flag).
    static bool cancelAllAndWait(double timeoutSeconds);
    static size_t runningCount();

private:
    explicit Thread(std::string name) : name_(std::move(name)) {}
    enum class State { NotStarted, Executing, Finished };

    const std::string name_;
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable finishedCv_;
    State state_ = State::NotStarted;
};

}  // namespace platform
