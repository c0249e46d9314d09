// Animation.h — view animations without frames in between: the changes apply at once and the
// completion runs once the duration has passed on the main run loop's clock (virtual in tests). Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class View;

// A layer transition: the view's new content comes in with a named effect ("push", "fade",
// "rippleEffect", "pageCurl", ...) from a side ("fromTop", "fromBottom", "fromLeft",
// "fromRight"; "" for none) over `duration` seconds.
struct Transition {
    std::string type;
    std::string subtype;
    double duration = 0;
    std::string timing = "easeInEaseOut";
    std::string key;  // the caller's name for it, handed back to nobody: a label for readers
    // "push fromTop 3s".
    std::string describe() const;
};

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

    // Runs `transition` on `view`: it is listed for the view while it runs, and after its
    // duration on the main run loop's clock it leaves the list and `completion(true)` runs. On the
    // main thread.
    static void addTransition(const std::shared_ptr<View>& view, Transition transition,
                              std::function<void(bool finished)> completion = {});
    // The transitions running on the view, oldest first.
    static std::vector<Transition> transitionsOf(const View& view);
    // The transitions running on any view (a slide show's next picture coming in): something still
    // moving on screen, as an animation is.
    static size_t runningTransitionCount();
    // Ends the view's transitions at once; their completions run with false.
    static void removeAllAnimations(const View& view);
};

}  // namespace platform::ui
