/*
 * Applies view changes at once and reports their end later through one-shot timers on the main run
 * loop. A plain animation leaves just a count behind, while transitions are kept in a list per
 * view so that they can be queried or cut short. A transition ends by its timer or by removal, and
 * either way its entry leaves the list before its completion runs.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>

#include "platform/foundation/RunLoop.h"

namespace platform::ui {

namespace {
std::atomic<size_t> g_pending{0};

struct RunningTransition {
    uint64_t id;
    Transition transition;
    RunLoop::TimerId timer;
    std::function<void(bool)> completion;
};
// The running transitions by view (main thread only). A view that dies with transitions running
// keeps its entry until they end; the address is never read through.
std::map<const View*, std::vector<RunningTransition>>& running() {
    static std::map<const View*, std::vector<RunningTransition>> m;
    return m;
}
uint64_t g_nextTransition = 1;
}  // namespace

std::string Transition::describe() const {
    std::string out = type.empty() ? "push" : type;
    if (!subtype.empty()) out += " " + subtype;
    char buf[32];
    std::snprintf(buf, sizeof buf, " %gs", duration);
    return out + buf;
}

void Animation::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion,
                        double delay) {
    if (changes) changes();
    // A duration of 0 with a delay of 2 becomes a timer of 2 seconds; 0 with no delay completes
    // before this call returns.
    double total = duration + delay;
    if (total <= 0) {
        if (completion) completion(true);
        return;
    }
    // A pause (nothing moves, only time passes) holds nothing up: what it keeps on screen rests.
    const bool moving = duration > 0;
    // Counted before the timer exists and uncounted before the completion runs, so a completion
    // that reads pendingCount() no longer finds its own animation.
    if (moving) ++g_pending;
    RunLoop::main().addTimer(total, false, [moving, completion = std::move(completion)] {
        if (moving) --g_pending;
        if (completion) completion(true);
    });
}

size_t Animation::pendingCount() { return g_pending.load(); }

void Animation::addTransition(const std::shared_ptr<View>& view, Transition transition,
                              std::function<void(bool)> completion) {
    if (!view) return;
    const View* key = view.get();
    const uint64_t id = g_nextTransition++;
    const double duration = std::max(0.0, transition.duration);
    // The timer holds the address and the id, not the view, so it does not keep the view alive.
    // The id finds the right entry when several transitions run on one view.
    auto timer = RunLoop::main().addTimer(duration, false, [key, id] {
        auto& list = running()[key];
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->id != id) continue;
            // Taken out before the erase destroys the entry. It runs last because it may add or
            // remove transitions on this same view.
            auto done = std::move(it->completion);
            list.erase(it);
            if (list.empty()) running().erase(key);
            if (done) done(true);
            return;
        }
    });
    running()[key].push_back({id, std::move(transition), timer, std::move(completion)});
}

std::vector<Transition> Animation::transitionsOf(const View& view) {
    std::vector<Transition> out;
    auto it = running().find(&view);
    if (it != running().end())
        for (auto& r : it->second) out.push_back(r.transition);
    return out;
}

size_t Animation::runningTransitionCount() {
    size_t count = 0;
    for (const auto& [view, list] : running()) count += list.size();
    return count;
}

void Animation::removeAllAnimations(const View& view) {
    auto it = running().find(&view);
    if (it == running().end()) return;
    // Out of the map before any completion runs: one that starts a new transition on this view
    // neither disturbs the loop nor has it cancelled here.
    auto list = std::move(it->second);
    running().erase(it);
    for (auto& r : list) {
        RunLoop::main().cancelTimer(r.timer);
        if (r.completion) r.completion(false);
    }
}

}  // namespace platform::ui
