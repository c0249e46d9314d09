// LongPressGestureRecognizer.h — a finger held still for a minimum time.
#pragma once
#include "platform/ui/input/GestureRecognizer.h"

namespace platform::ui {

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double minimumPressDuration() const { return minimum_; }
    void setMinimumPressDuration(double seconds) { minimum_ = seconds; }
    // The user holds at `location` long enough, then lifts: a Began and an Ended delivery.
    bool press(Point location = {}) {
        return fire(GestureState::Began, location) && fire(GestureState::Ended, location);
    }
    std::string kind() const override { return "long press"; }

private:
    double minimum_ = 0.5;
};

}  // namespace platform::ui
