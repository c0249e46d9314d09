// PinchGestureRecognizer.h — two fingers moving apart or together; scale is relative to the start.
#pragma once
#include "platform/ui/input/GestureRecognizer.h"

namespace platform::ui {

class PinchGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double scale() const { return scale_; }
    void setScale(double s) { scale_ = s; }
    double velocity() const { return velocity_; }
    // The user pinches from scale 1 to `scale` around `location`: Began, Changed, Ended.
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

private:
    double scale_ = 1;
    double velocity_ = 0;
};

}  // namespace platform::ui
