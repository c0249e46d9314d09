#include "platform/ui/input/GestureRecognizer.h"

#include "platform/ui/views/View.h"

namespace platform::ui {

GestureRecognizer::GestureRecognizer(Action action) {
    if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::addTarget(Action action) {
    if (action) actions_.push_back(std::move(action));
}

bool GestureRecognizer::fire(GestureState state, Point location) {
    if (!enabled_ || view_.expired()) return false;
    auto keep = shared_from_this();  // an action may remove the recognizer from its view
    state_ = state;
    location_ = location;
    auto actions = actions_;
    for (auto& a : actions) a(*this);
    if (state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed)
        state_ = GestureState::Possible;
    return true;
}

}  // namespace platform::ui
