// PinchGestureRecognizer.h — two fingers moving apart or together; scale is relative to the start.
//
// From touches: Began once the distance between two fingers has changed by kMinimumChange points
// from where they went down; scale is then that distance over the first, Changed as they move,
// and Ended when one lifts. The location is the fingers' centre.
// Main thread only.
#pragma once
#include "platform/ui/input/GestureRecognizer.h"

namespace platform::ui {

class PinchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double scale() const { return scale_; }
    void setScale(double s) { scale_ = s; }
    // Scale change per second of the run loop's clock at the last move (0 when no time passed).
    double velocity() const { return velocity_; }
    // Fires a pinch from scale 1 to `scale` around `location` directly, without touches: Began,
    // Changed, Ended.
    bool pinch(double scale, Point location = {}) {
        scale_ = 1;
        if (!fire(GestureState::Began, location)) return false;
        scale_ = scale;
        velocity_ = scale - 1;
        fire(GestureState::Changed, location);
        fire(GestureState::Ended, location);
        return true;
    }
    std::string kind() const override { return "pinch"; }

    static constexpr double kMinimumChange = 8;

protected:
    void fingerBegan(int id) override;
    void fingerMoved(int id) override;
    void fingerEnded(int id) override;
    void resetGesture() override;

private:
    // The distance between the first two fingers, now or where they went down.
    double spread(bool atStart) const;

    double scale_ = 1;
    double velocity_ = 0;
    double lastTime_ = 0;
};

}  // namespace platform::ui
