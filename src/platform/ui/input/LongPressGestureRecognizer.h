// LongPressGestureRecognizer.h — a finger held still for a minimum time.
//
// From touches: Began when the fingers have stayed within allowableMovement of where they went
// down for minimumPressDuration seconds of the run loop's clock; then Changed as they move and
// Ended when they lift. Lifting or moving away earlier, or one finger too many, makes it fail.
// Main thread only.
#pragma once
#include <cstddef>

#include "platform/ui/input/GestureRecognizer.h"

namespace platform::ui {

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    double minimumPressDuration() const { return minimum_; }
    void setMinimumPressDuration(double seconds) { minimum_ = seconds; }
    double allowableMovement() const { return movement_; }
    void setAllowableMovement(double points) { movement_ = points; }
    int numberOfTouchesRequired() const { return touches_; }
    void setNumberOfTouchesRequired(int n) { touches_ = n; }
    // Fires a hold at `location` directly, without touches: a Began and an Ended delivery.
    bool press(Point location = {}) {
        return fire(GestureState::Began, location) && fire(GestureState::Ended, location);
    }
    std::string kind() const override { return "long press"; }

protected:
    void fingerBegan(int id) override;
    void fingerMoved(int id) override;
    void fingerEnded(int id) override;

private:
    double minimum_ = 0.5;
    double movement_ = kAllowableMovement;
    int touches_ = 1;
};

}  // namespace platform::ui
