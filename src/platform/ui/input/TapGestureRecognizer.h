// TapGestureRecognizer.h — one or more taps with one or more fingers.
//
// From touches: every finger of a tap must lift within kAllowableMovement of where it went down;
// a multiple tap's next tap must begin within kMaximumTapInterval seconds (run-loop clock) of the
// last lift and within kMaximumTapDistance of the first tap, else the gesture fails. Recognised
// (Ended) when the last finger of the last tap lifts, at that place.
// Main thread only.
#pragma once
#include <cstddef>

#include "platform/ui/input/GestureRecognizer.h"

namespace platform::ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int n) { taps_ = n; }
    int numberOfTouchesRequired() const { return touches_; }
    void setNumberOfTouchesRequired(int n) { touches_ = n; }
    // Fires the tap at `location` (view coordinates) directly, without touches.
    bool tap(Point location = {}) { return fire(GestureState::Ended, location); }
    std::string kind() const override { return "tap"; }

    static constexpr double kMaximumTapInterval = 0.35;
    static constexpr double kMaximumTapDistance = 45;

protected:
    void fingerBegan(int id) override;
    void fingerMoved(int id) override;
    void fingerEnded(int id) override;
    void resetGesture() override;

private:
    int taps_ = 1;
    int touches_ = 1;
    int tapped_ = 0;          // taps completed in this sequence
    size_t mostFingers_ = 0;  // fingers down at once in the current tap
    Point firstTap_{};
};

}  // namespace platform::ui
