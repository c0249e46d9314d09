// Animation.h — view animations without frames in between: the changes apply at once and the
// completion runs once the duration has passed on the main run loop's clock (virtual in tests).
#pragma once
#include <functional>

namespace platform::ui {

class Animation {
public:
    Animation() = delete;

    // The platform's default duration of an animation, in seconds.
    static constexpr double kDefaultDuration = 0.2;
    // The duration of a push, pop, modal presentation or dismissal.
    static constexpr double kTransitionDuration = 0.35;

    // Applies `changes` now; `completion(true)` runs after `delay + duration` seconds, at once when
    // that is zero or less. On the main thread.
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {}, double delay = 0);
    // Animations whose completion has not run yet, not counting pauses (a duration of 0 with a
    // delay): what a pause keeps on screen, such as a notice, rests there and waits for no one.
    static size_t pendingCount();
};

}  // namespace platform::ui
