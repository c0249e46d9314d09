// Slider.h — a value between a minimum and a maximum chosen by dragging.
#pragma once
#include <algorithm>

#include <fmt/format.h>

#include "platform/ui/views/Control.h"

namespace platform::ui {

class Slider : public Control {
public:
    using Control::Control;
    static std::shared_ptr<Slider> create(Rect frame = {}) { return std::make_shared<Slider>(frame); }

    double value() const { return value_; }
    void setValue(double v) { value_ = std::clamp(v, min_, max_); }
    double minimumValue() const { return min_; }
    double maximumValue() const { return max_; }
    void setRange(double min, double max) {
        min_ = min, max_ = std::max(min, max);
        setValue(value_);
    }
    // The user drags the thumb to `v` (kept within the range).
    void slideTo(double v) {
        if (!isEnabled()) return;
        setValue(v);
        sendActionsForControlEvents(ValueChanged);
    }
    std::string className() const override { return "Slider"; }
    std::string describeSelf() const override { return fmt::format("Slider {:g} [{:g}..{:g}]", value_, min_, max_); }

private:
    double value_ = 0;
    double min_ = 0;
    double max_ = 1;
};

}  // namespace platform::ui
