#include "platform/ui/Animation.h"

#include <atomic>

#include "platform/foundation/RunLoop.h"

namespace platform::ui {

namespace {
std::atomic<size_t> g_pending{0};
}

void Animation::animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool)> completion, double delay) {
    if (changes) changes();
    double total = duration + delay;
    if (total <= 0) {
        if (completion) completion(true);
        return;
    }
    // A pause (nothing moves, only time passes) holds nothing up: what it keeps on screen rests.
    const bool moving = duration > 0;
    if (moving) ++g_pending;
    RunLoop::main().addTimer(total, false, [moving, completion = std::move(completion)] {
        if (moving) --g_pending;
        if (completion) completion(true);
    });
}

size_t Animation::pendingCount() { return g_pending.load(); }

}  // namespace platform::ui
