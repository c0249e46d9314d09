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
    ++g_pending;
    RunLoop::main().addTimer(total, false, [completion = std::move(completion)] {
        --g_pending;
        if (completion) completion(true);
    });
}

size_t Animation::pendingCount() { return g_pending.load(); }

}  // namespace platform::ui
