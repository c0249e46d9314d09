/*
 * Follows the centre of the fingers and adds its steps into a translation, which begins the
 * gesture once it is long enough. Steps are measured from lastCentre_, so that point is set anew
 * whenever a finger joins or leaves.
 */
#include "platform/ui/input/PanGestureRecognizer.h"

#include <cmath>

namespace platform::ui {

Point PanGestureRecognizer::centreWithout(int id) const {
    Point sum{};
    size_t n = 0;
    for (auto& [other, f] : fingers())
        if (other != id) sum = {sum.x + f.current.x, sum.y + f.current.y}, ++n;
    return n ? Point{sum.x / double(n), sum.y / double(n)} : sum;
}

void PanGestureRecognizer::fingerBegan(int) {
    if (fingers().size() > size_t(maxTouches_) && !started()) {
        fail();
        return;
    }
    lastCentre_ = centroid();  // a new finger moves the centre, not the content
    lastTime_ = RunLoop::now();
}

void PanGestureRecognizer::fingerMoved(int) {
    const Point c = centroid();
    const Point step{c.x - lastCentre_.x, c.y - lastCentre_.y};
    translation_ = {translation_.x + step.x, translation_.y + step.y};
    const double t = RunLoop::now();
    if (t > lastTime_) velocity_ = {step.x / (t - lastTime_), step.y / (t - lastTime_)};
    lastCentre_ = c;
    lastTime_ = t;
    if (started()) {
        change(c);
        return;
    }
    // The straight distance counts, not the path: 6 points right and 8 down give hypot(6, 8) = 10,
    // just enough.
    if (fingers().size() >= size_t(minTouches_) && std::hypot(translation_.x, translation_.y) >= kMinimumDistance)
        begin(c);
}

void PanGestureRecognizer::fingerEnded(int id) {
    if (fingers().size() > 1) {
        // The lifting finger is still in fingers() here. With fingers at x 0 and 100, losing the
        // second shifts the centre from 50 to 0, and that jump must not enter the translation.
        lastCentre_ = centreWithout(id);
        return;
    }
    if (started()) end(centroid());
    else fail();
}

void PanGestureRecognizer::resetGesture() { translation_ = velocity_ = {}; }

}  // namespace platform::ui
