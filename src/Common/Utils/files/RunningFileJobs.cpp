/*
 * Keeps one job counter and one clearing flag behind a single mutex, so that each shuts the other
 * out: the flag goes up only while the counter is 0, and the counter rises only while the flag is
 * down. Check and change happen under one lock, leaving no gap between them. Dropping the flag
 * wakes the constructors waiting for it.
 */
#include "Common/Utils/files/RunningFileJobs.h"

#include <condition_variable>

#include "platform/foundation/Mutex.h"

namespace {

struct State {
    platform::Mutex mutex;
    std::condition_variable cleared;
    uint64_t jobs PZ_GUARDED_BY(mutex) = 0;
    bool clearing PZ_GUARDED_BY(mutex) = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

RunningFileJobs::Scope::Scope() {
    State& s = state();
    platform::MutexLock lock(s.mutex);
    s.cleared.wait(lock.native(), [&]() PZ_REQUIRES(s.mutex) { return !s.clearing; });
    ++s.jobs;
}

RunningFileJobs::Scope::~Scope() {
    State& s = state();
    platform::MutexLock lock(s.mutex);
    // Nobody is woken here: tryBeginClearing() refuses at once instead of waiting for the count to
    // fall.
    --s.jobs;
}

std::unique_ptr<RunningFileJobs::Scope> RunningFileJobs::tryScope() {
    State& s = state();
    platform::MutexLock lock(s.mutex);
    if (s.clearing) return nullptr;
    ++s.jobs;
    // Counted above already, so the tag constructor is used; the public one would lock the mutex
    // again.
    return std::unique_ptr<Scope>(new Scope(Scope::Counted{}));
}

uint64_t RunningFileJobs::count() {
    State& s = state();
    platform::MutexLock lock(s.mutex);
    return s.jobs;
}

bool RunningFileJobs::isClearing() {
    State& s = state();
    platform::MutexLock lock(s.mutex);
    return s.clearing;
}

bool RunningFileJobs::tryBeginClearing() {
    State& s = state();
    platform::MutexLock lock(s.mutex);
    if (s.jobs > 0 || s.clearing) return false;
    s.clearing = true;
    return true;
}

void RunningFileJobs::endClearing() {
    State& s = state();
    {
        platform::MutexLock lock(s.mutex);
        s.clearing = false;
    }
    s.cleared.notify_all();
}
