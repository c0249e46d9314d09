/*
 * Turns a held touch into a continuous gesture: the finger that completes the wanted count starts
 * a timer, the timer begins the gesture, and from then on moves report changes and the first lift
 * ends it.
 */
#include "platform/ui/input/LongPressGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

void LongPressGestureRecognizer::fingerBegan(int) {
    const size_t wanted = size_t(std::max(1, touches_));
    if (fingers().size() > wanted) {
        started() ? cancel() : fail();
        return;
    }
    if (fingers().size() == wanted && !started()) startTimer(minimum_, [this] { begin(centroid()); });
}

void LongPressGestureRecognizer::fingerMoved(int id) {
    if (started()) {
        change(centroid());
        return;
    }
    const auto& f = fingers().at(id);
    // Each finger is measured from its own start, so slow drift adds up; moving exactly movement_
    // points is still allowed.
    if (std::hypot(f.current.x - f.start.x, f.current.y - f.start.y) > movement_) fail();
}

void LongPressGestureRecognizer::fingerEnded(int) {
    if (started()) end(centroid());
    else fail();
}

}  // namespace platform::ui
