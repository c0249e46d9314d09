// Control.h — a view that sends actions for control events (touch-up inside, value changed, ...).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/views/View.h"

namespace platform::ui {

enum ControlEvents : uint32_t {
    TouchDown = 1u << 0,
    TouchDragExit = 1u << 5,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    EditingDidEndOnExit = 1u << 19,
    AllEvents = 0xFFFFFFFFu,
};

class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;
    using View::View;

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isSelected() const { return selected_; }
    void setSelected(bool on) { selected_ = on; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on) { highlighted_ = on; }

    // The target-action pair: `action` runs for each of `events`.
    void addTarget(uint32_t events, Action action);
    void removeAllTargets() { targets_.clear(); }
    bool hasActionsFor(uint32_t events) const;
    size_t actionCount() const { return targets_.size(); }
    // Runs every action registered for any of `events`, in the order they were added.
    void sendActionsForControlEvents(uint32_t events);

    // A tap by the user: ignored when disabled; touch down, then touch-up inside.
    bool touchUpInside() override;

private:
    struct Target {
        uint32_t events;
        Action action;
    };
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    std::vector<Target> targets_;
};

}  // namespace platform::ui
