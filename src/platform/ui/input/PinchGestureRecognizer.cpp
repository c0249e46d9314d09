/*
 * Compares the distance between two fingers with the distance where they went down. Small changes
 * are ignored until the gesture begins; after that each move updates scale and velocity before the
 * actions run, and the first lift ends it.
 */
#include "platform/ui/input/PinchGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

// Needs at least two fingers down. The map is ordered by id, so the two lowest ids are measured.
double PinchGestureRecognizer::spread(bool atStart) const {
    auto it = fingers().begin();
    const Point a = atStart ? it->second.start : it->second.current;
    ++it;
    const Point b = atStart ? it->second.start : it->second.current;
    return std::hypot(a.x - b.x, a.y - b.y);
}

void PinchGestureRecognizer::fingerBegan(int) {
    if (fingers().size() == 2) lastTime_ = RunLoop::now();
}

void PinchGestureRecognizer::fingerMoved(int) {
    if (fingers().size() < 2) return;
    // The floor of 1 avoids dividing by zero when both fingers land on one spot. Going from 100 to
    // 150 points apart gives a scale of 1.5.
    const double first = std::max(1.0, spread(true)), now = spread(false);
    if (!started() && std::abs(now - first) < kMinimumChange) return;
    const double previous = started() ? scale_ : 1.0;
    scale_ = now / first;
    const double t = RunLoop::now();
    velocity_ = t > lastTime_ ? (scale_ - previous) / (t - lastTime_) : 0;
    lastTime_ = t;
    if (started()) change(centroid());
    else begin(centroid());
}

void PinchGestureRecognizer::fingerEnded(int) {
    if (started()) end(centroid());
    else if (fingers().size() <= 2) fail();  // a finger lifted before the pinch began
}

void PinchGestureRecognizer::resetGesture() {
    scale_ = 1;
    velocity_ = 0;
}

}  // namespace platform::ui
