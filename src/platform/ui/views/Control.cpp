/*
 * Keeps callbacks with event masks and runs those whose mask overlaps the events sent. A tap
 * enters through touchUpInside, which sends TouchDown while highlighted, then TouchUpInside.
 */
#include "platform/ui/views/Control.h"

namespace platform::ui {

void Control::addTarget(uint32_t events, Action action) {
    if (action) targets_.push_back({events, std::move(action)});
}

bool Control::hasActionsFor(uint32_t events) const {
    for (auto& t : targets_)
        if (t.events & events) return true;
    return false;
}

void Control::sendActionsForControlEvents(uint32_t events) {
    // An action may drop the last other reference to this control, so hold one until the loop
    // ends.
    auto keep = shared_from_this();
    auto targets = targets_;  // an action may change the targets
    for (auto& t : targets)
        if (t.events & events) t.action(*this);
}

bool Control::touchUpInside() {
    if (!enabled_) return true;  // a disabled control swallows the touch
    highlighted_ = true;
    sendActionsForControlEvents(TouchDown);
    highlighted_ = false;
    sendActionsForControlEvents(TouchUpInside);
    return true;
}

}  // namespace platform::ui
