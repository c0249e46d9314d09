// SwipeGestureRecognizer.h — a quick stroke in one of the permitted directions.
#pragma once
#include <cstdint>

#include "platform/ui/input/GestureRecognizer.h"

namespace platform::ui {

enum SwipeDirection : uint32_t { SwipeRight = 1, SwipeLeft = 2, SwipeUp = 4, SwipeDown = 8 };

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    uint32_t direction() const { return direction_; }
    void setDirection(uint32_t d) { direction_ = d; }
    // The user swipes in `d` at `location`; only a permitted direction is recognised.
    bool swipe(SwipeDirection d, Point location = {}) {
        return (direction_ & d) && fire(GestureState::Ended, location);
    }
    std::string kind() const override { return "swipe"; }

private:
    uint32_t direction_ = SwipeRight;
};

}  // namespace platform::ui
