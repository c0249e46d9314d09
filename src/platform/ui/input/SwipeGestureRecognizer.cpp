/*
 * Judges a stroke by the average movement of its fingers since they went down. The first finger
 * starts a timer that limits the whole stroke, and each move with the full finger count waits,
 * fails or recognises.
 */
#include "platform/ui/input/SwipeGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

void SwipeGestureRecognizer::fingerBegan(int) {
    if (fingers().size() > size_t(std::max(1, touches_))) {
        fail();
        return;
    }
    if (fingers().size() == 1) startTimer(kMaximumDuration, [this] { fail(); });
}

void SwipeGestureRecognizer::fingerMoved(int) {
    if (fingers().size() != size_t(std::max(1, touches_))) return;
    Point start{}, now{};
    for (auto& [id, f] : fingers()) {
        start = {start.x + f.start.x, start.y + f.start.y};
        now = {now.x + f.current.x, now.y + f.current.y};
    }
    const double n = double(fingers().size());
    const double dx = (now.x - start.x) / n, dy = (now.y - start.y) / n;
    const double along = std::max(std::abs(dx), std::abs(dy)), across = std::min(std::abs(dx), std::abs(dy));
    // Too short a move to tell its direction, so an early wobble does not fail the stroke.
    if (along < kAllowableMovement) return;
    const SwipeDirection d =
        std::abs(dx) >= std::abs(dy) ? (dx > 0 ? SwipeRight : SwipeLeft) : (dy > 0 ? SwipeDown : SwipeUp);
    // With right permitted, a move of (40, 15) passes, as 15 is at most 20, and waits for more
    // distance; (40, 25) fails.
    if (!(direction_ & d) || across > along / 2) {
        fail();
        return;
    }
    if (along < kMinimumDistance) return;
    swiped_ = d;
    recognize({start.x / n, start.y / n});
}

void SwipeGestureRecognizer::fingerEnded(int) { fail(); }

}  // namespace platform::ui
