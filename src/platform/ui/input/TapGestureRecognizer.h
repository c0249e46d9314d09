// TapGestureRecognizer.h — one or more taps with one or more fingers.
#pragma once
#include "platform/ui/input/GestureRecognizer.h"

namespace platform::ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired() const { return taps_; }
    void setNumberOfTapsRequired(int n) { taps_ = n; }
    int numberOfTouchesRequired() const { return touches_; }
    void setNumberOfTouchesRequired(int n) { touches_ = n; }
    // The user taps at `location` (view coordinates).
    bool tap(Point location = {}) { return fire(GestureState::Ended, location); }
    std::string kind() const override { return "tap"; }

private:
    int taps_ = 1;
    int touches_ = 1;
};

}  // namespace platform::ui
