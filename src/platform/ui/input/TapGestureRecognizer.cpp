/*
 * Counts taps over several lifts of one touch sequence. The timer runs only between taps: a lift
 * with taps still to come starts it, the next finger stops it, and its expiry fails the gesture.
 */
#include "platform/ui/input/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {
double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

void TapGestureRecognizer::fingerBegan(int id) {
    stopTimer();  // the next tap came in time
    const auto& f = fingers().at(id);
    if (fingers().size() > size_t(std::max(1, touches_)) ||
        (tapped_ > 0 && distance(f.start, firstTap_) > kMaximumTapDistance)) {
        fail();
        return;
    }
    mostFingers_ = std::max(mostFingers_, fingers().size());
}

void TapGestureRecognizer::fingerMoved(int id) {
    const auto& f = fingers().at(id);
    if (distance(f.start, f.current) > kAllowableMovement) fail();
}

void TapGestureRecognizer::fingerEnded(int id) {
    if (fingers().size() > 1) return;  // the tap ends when its last finger lifts
    const Point where = fingers().at(id).current;
    // Fingers may lift one by one, so only one is left here; the peak count tells how many were
    // down together.
    if (mostFingers_ != size_t(std::max(1, touches_))) {
        fail();
        return;
    }
    // The next tap has to reach the full finger count by itself.
    mostFingers_ = 0;
    if (++tapped_ == 1) firstTap_ = where;
    // For a double tap, the first lift makes tapped_ 1 and starts the timer; the second makes it 2
    // and recognises.
    if (tapped_ >= taps_) {
        recognize(where);
        return;
    }
    startTimer(kMaximumTapInterval, [this] { fail(); });
}

void TapGestureRecognizer::resetGesture() {
    tapped_ = 0;
    mostFingers_ = 0;
    firstTap_ = {};
}

}  // namespace platform::ui
