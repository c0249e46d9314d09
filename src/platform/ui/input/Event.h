// Event.h — a touch event: the touches of one moment, each with its phase, tap count, location
// (window coordinates), the view it went down in and the finger it belongs to.
#pragma once
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::ui {

class View;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

struct Touch {
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
    Point location;            // in the window
    std::weak_ptr<View> view;  // the hit-tested view; filled by the window when empty
    int id = 0;                // tells the fingers of a multi-finger gesture apart
};

struct Event {
    std::vector<Touch> touches;
};

}  // namespace platform::ui
