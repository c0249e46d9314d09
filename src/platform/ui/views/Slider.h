// Slider.h — a value between a minimum and a maximum chosen by dragging: the thumb follows the
// finger along the slider's width (the left end is the minimum, the right end the maximum), each
// move sending value-changed. Main thread only.
#pragma once
#include <algorithm>

#include <fmt/format.h>

#include "platform/ui/views/Control.h"
#include "platform/ui/views/ImageRef.h"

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
    // The pictures of the thumb and of the track on either side of it; none: the plain look.
    const ImageRef& thumbImage() const { return thumbImage_; }
    void setThumbImage(ImageRef image) { thumbImage_ = std::move(image); }
    const ImageRef& minimumTrackImage() const { return minimumTrackImage_; }
    void setMinimumTrackImage(ImageRef image) { minimumTrackImage_ = std::move(image); }
    const ImageRef& maximumTrackImage() const { return maximumTrackImage_; }
    void setMaximumTrackImage(ImageRef image) { maximumTrackImage_ = std::move(image); }
    // The user drags the thumb to `v` (kept within the range).
    void slideTo(double v) {
        if (!isEnabled()) return;
        setValue(v);
        sendActionsForControlEvents(ValueChanged);
    }
    // Where the thumb of `v` lies, in the slider's coordinates (the middle of its height).
    Point pointForValue(double v) const {
        double w = bounds().width();
        double f = max_ > min_ ? (std::clamp(v, min_, max_) - min_) / (max_ - min_) : 0;
        return {w * f, bounds().height() / 2};
    }
    // A drag changes the value as it goes (ValueChanged); leaving the slider sends TouchDragExit
    // once, and lifting the finger TouchUpInside or TouchUpOutside.
    bool touchBegan(Point) override {
        inside_ = true;
        return isEnabled();
    }
    void touchMoved(Point p) override {
        follow(p);
        if (inside_ && !within(p)) {
            inside_ = false;
            sendActionsForControlEvents(TouchDragExit);
        }
    }
    void touchEnded(Point p) override {
        follow(p);
        sendActionsForControlEvents(within(p) ? TouchUpInside : TouchUpOutside);
    }

    std::string className() const override { return "Slider"; }
    std::string describeSelf() const override { return fmt::format("Slider {:g} [{:g}..{:g}]", value_, min_, max_); }

private:
    // The thumb at either end is still on the slider.
    bool within(Point p) const { return p.x >= 0 && p.x <= bounds().width() && p.y >= 0 && p.y <= bounds().height(); }
    void follow(Point p) {
        double w = bounds().width();
        if (w <= 0) return;
        double v = min_ + (max_ - min_) * std::clamp(p.x / w, 0.0, 1.0);
        if (v != value_) slideTo(v);
    }

    double value_ = 0;
    bool inside_ = true;
    double min_ = 0;
    double max_ = 1;
    ImageRef thumbImage_;
    ImageRef minimumTrackImage_;
    ImageRef maximumTrackImage_;
};

}  // namespace platform::ui
