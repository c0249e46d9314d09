// GestureRecognizer.h — a gesture attached to a view, fired by the window's touch delivery or
// directly by a test; each fire sets the state and location and runs the actions.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::ui {

class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer() = default;

    void addTarget(Action action);
    size_t actionCount() const { return actions_.size(); }
    std::shared_ptr<View> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    GestureState state() const { return state_; }
    // Where the gesture happened, in its view's coordinates.
    Point locationInView() const { return location_; }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }

    // Delivers the gesture in `state` at `location`; nothing when disabled or not on a view.
    // Answers whether the actions ran.
    bool fire(GestureState state, Point location);
    virtual std::string kind() const = 0;

    // Called by View when the recognizer is added to or removed from it.
    void attach(std::weak_ptr<View> view) { view_ = std::move(view); }

private:
    std::vector<Action> actions_;
    std::weak_ptr<View> view_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    GestureState state_ = GestureState::Possible;
    Point location_{};
};

}  // namespace platform::ui
