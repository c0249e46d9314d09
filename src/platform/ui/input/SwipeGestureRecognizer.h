// SwipeGestureRecognizer.h — a quick stroke in one of the permitted directions.
//
// From touches: recognised (Ended) once the finger has gone kMinimumDistance points in a permitted
// direction, straight enough (across the stroke at most half as far as along it), within
// kMaximumDuration seconds of the run loop's clock. A stroke in another direction, too slow or
// lifted too early fails. locationInView is where the stroke began; swipedDirection which way it
// went.
// Main thread only.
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
    int numberOfTouchesRequired() const { return touches_; }
    void setNumberOfTouchesRequired(int n) { touches_ = n; }
    SwipeDirection swipedDirection() const { return swiped_; }
    // Fires a swipe in `d` at `location` directly, without touches; only a permitted direction.
    bool swipe(SwipeDirection d, Point location = {}) {
        if (!(direction_ & d)) return false;
        swiped_ = d;
        return fire(GestureState::Ended, location);
    }
    std::string kind() const override { return "swipe"; }

    static constexpr double kMinimumDistance = 50;
    static constexpr double kMaximumDuration = 0.5;

protected:
    void fingerBegan(int id) override;
    void fingerMoved(int id) override;
    void fingerEnded(int id) override;

private:
    uint32_t direction_ = SwipeRight;
    int touches_ = 1;
    SwipeDirection swiped_ = SwipeRight;
};

}  // namespace platform::ui
