// PanGestureRecognizer.h — fingers dragged across the view.
//
// From touches: Began once the fingers' centre has moved kMinimumDistance points with at least
// minimumNumberOfTouches fingers down; Changed as they move; Ended when the last lifts.
// translation is how far the centre has moved since the start (window points, which are the
// view's since views are not scaled), and survives fingers added or lifted on the way.
// Main thread only.
#pragma once
#include <cstddef>
#include <limits>

#include "platform/ui/input/GestureRecognizer.h"

namespace platform::ui {

class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int minimumNumberOfTouches() const { return minTouches_; }
    void setMinimumNumberOfTouches(int n) { minTouches_ = n; }
    int maximumNumberOfTouches() const { return maxTouches_; }
    void setMaximumNumberOfTouches(int n) { maxTouches_ = n; }
    Point translation() const { return translation_; }
    // Restarts the measure (an action that has used the translation so far sets it to zero).
    void setTranslation(Point t) { translation_ = t; }
    // Points per second of the run loop's clock at the last move (zero when no time passed).
    Point velocity() const { return velocity_; }
    std::string kind() const override { return "pan"; }

    static constexpr double kMinimumDistance = 10;

protected:
    void fingerBegan(int id) override;
    void fingerMoved(int id) override;
    void fingerEnded(int id) override;
    void resetGesture() override;

private:
    Point centreWithout(int id) const;

    int minTouches_ = 1;
    int maxTouches_ = std::numeric_limits<int>::max();
    Point translation_{};
    Point velocity_{};
    Point lastCentre_{};
    double lastTime_ = 0;
};

}  // namespace platform::ui
