// JobOwner.h — the owner of background jobs: it starts them, cancels them and waits for them to
// end before what they use goes. Thread-safe.
//
// Every background thread of the program is a job with an owner: a screen, a service or a pool
// holds a JobOwner and starts its jobs through it. When the owner goes (or its holder ends its
// work), endJobs() cancels every job, lets go any that waits for the main thread, and waits for
// each to end: no job outlives what it reads. Declare the JobOwner after the members its jobs use,
// so that it ends them first, and call endJobs() in the holder's destructor when a base class
// holds the owner for jobs that use a derived class's members.
//
// Jobs that a newer job replaces without cancelling it still belong to the owner: they run to
// their end, end steps included, and are waited for with the others.
//
// An owner on the main thread whose jobs hold everything they use themselves (a screen's: they
// read nothing of it) need not wait for them: retireJobs() cancels them and hands them to the
// process's retired jobs, which the end of the program waits for (Thread::cancelAllAndWait).
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Thread.h"

namespace platform {

class JobOwner {
public:
    // `name` is for the log: which owner still had jobs at the end.
    explicit JobOwner(std::string name = "jobs");
    // Ends every job (endJobs).
    ~JobOwner();
    JobOwner(const JobOwner&) = delete;
    JobOwner& operator=(const JobOwner&) = delete;

    // Starts `body` on a new thread owned here and answers its Thread (cancel, isFinished). The
    // job's Thread::current() is that object. `name` is the thread's, for the log.
    std::shared_ptr<Thread> start(std::function<void()> body, std::string name = {});

    // Asks every job to stop at its next item; they end on their own, and their end steps still
    // reach the main thread.
    void cancelAll();
    // Cancels every job, lets go each one that waits for the main thread (performOnMain answers it
    // false), and waits until all have ended. Safe on the main thread. A job whose main-thread
    // task is running right now (this call comes from inside it) is waited for once that task has
    // returned, on a later turn of the main loop.
    void endJobs();
    // Cancels every job and lets go each one that waits for the main thread, as endJobs does, but
    // waits for none: they are handed to the process's retired jobs and end at their next look at
    // the flag. Only for jobs that hold what they use themselves. Any thread.
    void retireJobs();
    // Waits up to `timeoutSeconds` (negative: no limit) for the jobs to end by themselves, without
    // cancelling them; answers whether all have. Not on the main thread while a job may wait for it.
    bool waitAll(double timeoutSeconds = -1);

    bool hasRunningJobs() const { return runningCount() > 0; }
    size_t runningCount() const;

    // For the end of the program: ends the jobs of every owner still alive, in the order the owners
    // were made, newest first; logs each owner that still had jobs by name. Waits no more than
    // `timeoutSeconds` in all (negative: no limit): a job still running then (one inside a library
    // call that never looks at its flag) is abandoned and left running, and the answer is false. The
    // caller must then destroy nothing such a job may use (the program ends without its statics).
    // Answers whether every job has ended.
    static bool endEveryOwnersJobs(double timeoutSeconds = -1);

    struct State;

private:
    // Shared with the registry of owners, so that the end of the program can end an owner's jobs
    // even while the owner itself is being destroyed on another thread.
    std::shared_ptr<State> state_;
};

}  // namespace platform
