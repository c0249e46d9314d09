// Switch.h — an on/off control; a tap flips it and sends value-changed and touch-up inside. Main thread only.
#pragma once
#include "platform/ui/views/Control.h"

namespace platform::ui {

class Switch : public Control {
public:
    explicit Switch(Rect frame = {}) : Control({frame.origin, {51, 31}}) {}
    static std::shared_ptr<Switch> create(Rect frame = {}) { return std::make_shared<Switch>(frame); }

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false) { (void)animated, on_ = on; }
    bool touchUpInside() override {
        if (!isEnabled()) return true;
        on_ = !on_;
        sendActionsForControlEvents(ValueChanged | TouchUpInside);
        return true;
    }
    Size sizeThatFits(Size) const override { return {51, 31}; }
    std::string className() const override { return "Switch"; }
    std::string describeSelf() const override { return on_ ? "Switch [on]" : "Switch [off]"; }

private:
    bool on_ = false;
};

}  // namespace platform::ui
