#include "Common/Utils/files/RunningFileJobs.h"

#include <condition_variable>
#include <mutex>

namespace {

struct State {
    std::mutex mutex;
    std::condition_variable cleared;
    uint64_t jobs = 0;
    bool clearing = false;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

RunningFileJobs::Scope::Scope() {
    State& s = state();
    std::unique_lock lock(s.mutex);
    s.cleared.wait(lock, [&] { return !s.clearing; });
    ++s.jobs;
}

RunningFileJobs::Scope::~Scope() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    --s.jobs;
}

std::unique_ptr<RunningFileJobs::Scope> RunningFileJobs::tryScope() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.clearing) return nullptr;
    ++s.jobs;
    return std::unique_ptr<Scope>(new Scope(Scope::Counted{}));
}

uint64_t RunningFileJobs::count() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.jobs;
}

bool RunningFileJobs::isClearing() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.clearing;
}

bool RunningFileJobs::tryBeginClearing() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.jobs > 0 || s.clearing) return false;
    s.clearing = true;
    return true;
}

void RunningFileJobs::endClearing() {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.clearing = false;
    }
    s.cleared.notify_all();
}
