#include "platform/foundation/JobOwner.h"

#include <algorithm>
#include <chrono>
#include <list>
#include <optional>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {
constexpr const char* kLogClass = "JobOwner";
}  // namespace

struct JobOwner::State {
    explicit State(std::string n) : name(std::move(n)) {}
    const std::string name;
    Mutex mutex;
    std::vector<std::shared_ptr<Thread>> jobs PZ_GUARDED_BY(mutex);

    // Forgets the jobs that have ended (their threads are joined as they go).
    void prune() PZ_REQUIRES(mutex) {
        std::vector<std::shared_ptr<Thread>> ended;
        for (auto it = jobs.begin(); it != jobs.end();) {
            if ((*it)->isFinished()) {
                ended.push_back(std::move(*it));
                it = jobs.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& t : ended) t->join();
    }

    std::vector<std::shared_ptr<Thread>> snapshot() {
        MutexLock lock(mutex);
        prune();
        return jobs;
    }

    // Ends every job (endJobs); with `until`, waits for none past it and answers whether all ended.
    bool endJobs(std::optional<std::chrono::steady_clock::time_point> until = std::nullopt) {
        bool ended = true;
        std::vector<std::shared_ptr<Thread>> later;
        // Jobs started while this runs (a job's last step starting another) are ended too.
        for (int round = 0; round < 100; ++round) {
            auto running = snapshot();
            running.erase(std::remove_if(running.begin(), running.end(),
                                         [&](const auto& t) {
                                             // A job ending its own owner is on its way out.
                                             return t->isCallingThread() ||
                                                    std::find(later.begin(), later.end(), t) != later.end();
                                         }),
                          running.end());
            if (running.empty()) break;
            for (const auto& t : running) t->abandon();
            for (const auto& t : running) {
                if (RunLoop::isMainThread() && t->isServedOnMain()) {
                    // Called from inside the main-thread task this job waits for: the job can only
                    // go on once the task has returned. It is abandoned, so it ends without asking
                    // the main thread again; it is joined on the loop's next turn.
                    PZ_LOG_WARN(kLogClass, "endJobs", "owner={} job={} joined after the current main-thread task", name,
                                t->name());
                    RunLoop::main().post([t] { t->join(); });
                    later.push_back(t);
                    continue;
                }
                if (until && !t->waitUntilFinished(secondsUntil(*until))) {
                    // Abandoned, it ends at its next look at the flag; nobody waits for it any more.
                    PZ_LOG_WARN(kLogClass, "endJobs", "owner={} job={} still running at the deadline", name, t->name());
                    later.push_back(t);
                    ended = false;
                    continue;
                }
                t->join();
                t->waitUntilFinished();  // another caller may be joining it
            }
        }
        MutexLock lock(mutex);
        prune();
        return ended;
    }

    static double secondsUntil(std::chrono::steady_clock::time_point until) {
        return std::max(0.0, std::chrono::duration<double>(until - std::chrono::steady_clock::now()).count());
    }
};

namespace {

// Every owner alive, oldest first, for the end of the program.
struct Owners {
    Mutex mutex;
    std::list<std::weak_ptr<JobOwner::State>> states PZ_GUARDED_BY(mutex);
    static Owners& instance() {
        static Owners* o = new Owners;  // owners may end during static destruction
        return *o;
    }
};

}  // namespace

JobOwner::JobOwner(std::string name) : state_(std::make_shared<State>(std::move(name))) {
    auto& owners = Owners::instance();
    MutexLock lock(owners.mutex);
    owners.states.push_back(state_);
}

JobOwner::~JobOwner() {
    state_->endJobs();
    auto& owners = Owners::instance();
    MutexLock lock(owners.mutex);
    owners.states.remove_if([&](const std::weak_ptr<State>& w) {
        auto s = w.lock();
        return !s || s == state_;
    });
}

std::shared_ptr<Thread> JobOwner::start(std::function<void()> body, std::string name) {
    // The job may destroy this owner before start returns (its last step lets go of the screen
    // that holds it): the state is held here, and the job is on the list before anyone can end it.
    const auto state = state_;
    if (name.empty()) name = state->name;
    MutexLock lock(state->mutex);
    state->prune();
    auto thread = Thread::spawn(std::move(body), std::move(name));
    state->jobs.push_back(thread);
    return thread;
}

void JobOwner::cancelAll() {
    for (const auto& t : state_->snapshot()) t->cancel();
}

void JobOwner::endJobs() { state_->endJobs(); }

void JobOwner::retireJobs() {
    std::vector<std::shared_ptr<Thread>> running;
    {
        MutexLock lock(state_->mutex);
        state_->prune();
        running.swap(state_->jobs);
    }
    for (const auto& t : running) {
        PZ_LOG_DEBUG(kLogClass, __func__, "owner={} job={}", state_->name, t->name());
        Thread::retire(t);
    }
}

bool JobOwner::waitAll(double timeoutSeconds) {
    for (const auto& t : state_->snapshot()) {
        if (t->isCallingThread()) continue;
        if (!t->waitUntilFinished(timeoutSeconds)) return false;
    }
    MutexLock lock(state_->mutex);
    state_->prune();
    return true;
}

size_t JobOwner::runningCount() const {
    MutexLock lock(state_->mutex);
    return size_t(
        std::count_if(state_->jobs.begin(), state_->jobs.end(), [](const auto& t) { return !t->isFinished(); }));
}

bool JobOwner::endEveryOwnersJobs(double timeoutSeconds) {
    std::optional<std::chrono::steady_clock::time_point> until;
    if (timeoutSeconds >= 0)
        until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                       std::chrono::duration<double>(timeoutSeconds));
    bool ended = true;
    // Newest first: a screen's jobs end before those of the services it uses. An owner made while
    // this runs (a job's end step starting another job) is found on the next pass. Past the
    // deadline each owner's jobs are still abandoned, so that they all stop at their next step.
    for (int pass = 0; pass < 8; ++pass) {
        std::vector<std::shared_ptr<State>> states;
        {
            auto& owners = Owners::instance();
            MutexLock lock(owners.mutex);
            for (auto it = owners.states.rbegin(); it != owners.states.rend(); ++it)
                if (auto s = it->lock()) states.push_back(std::move(s));
        }
        bool any = false;
        for (const auto& s : states) {
            const auto running = s->snapshot();
            if (running.empty()) continue;
            any = true;
            std::string names;
            for (const auto& t : running) names += (names.empty() ? "" : ", ") + t->name();
            PZ_LOG(kLogClass, __func__, "owner={} ending {}", s->name, names);
            if (!s->endJobs(until)) ended = false;
        }
        // A job left running is still on its owner's list: the passes would only find it again.
        if (!any || !ended) return ended;
    }
    return ended;
}

}  // namespace platform
