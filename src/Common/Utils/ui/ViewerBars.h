// ViewerBars.h — the bars of a viewer screen (the navigation bar of its stack, and its toolbar
// when the screen has one there): they come and go together; a tap on the page shows them
// (animated) and hides them again after the screen's delay, or hides them at once. A screen may
// also show them for a while without a tap, and hangs its own views that go with them (a page
// strip, a slider) on the change. Leaving the viewer gives the navigation bar back to the stack.
//
// The bars hold no screen: they ask their Screen for the stack whose bars they are, and hold its
// owner weakly while the hide timer waits. Main thread only.
#pragma once
#include <memory>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/ViewController.h"

class ViewerBars {
public:
    static constexpr double kHideSeconds = 5.0;
    static constexpr double kAnimationSeconds = 0.3;

    // Which bar tells whether the bars show.
    enum class ShownBy { Toolbar, NavigationBar };

    // What differs from one viewer to the next; the defaults are the picture viewer's.
    struct Options {
        // How long a tap shows the bars for; none: until the next tap.
        std::optional<double> hideSeconds = kHideSeconds;
        // Whether the toolbar comes and goes with the navigation bar (a screen without one leaves
        // the stack's toolbar alone).
        bool withToolbar = true;
        ShownBy shownBy = ShownBy::Toolbar;
    };

    class Screen {
    public:
        virtual ~Screen() = default;
        // What owns the bars: the hide timer holds it weakly.
        virtual std::shared_ptr<void> owner() = 0;
        // The stack whose bars they are (none while the screen is on none).
        virtual std::shared_ptr<platform::ui::NavigationController> barsStack() = 0;
        // The bars were just hidden or shown: the screen's own views that go with them follow.
        virtual void barsChanged(bool /*hidden*/) {}
    };

    // The usual screen of the bars: a view controller whose bars are those of the stack it is on,
    // held weakly through the controller. A viewer with views that go with the bars derives from it.
    class StackScreen : public Screen {
    public:
        explicit StackScreen(platform::ui::ViewController& screen) : screen_(screen) {}
        std::shared_ptr<void> owner() override { return screen_.weak_from_this().lock(); }
        std::shared_ptr<platform::ui::NavigationController> barsStack() override {
            return screen_.navigationController();
        }

    private:
        platform::ui::ViewController& screen_;
    };

    explicit ViewerBars(Screen& screen);
    ViewerBars(Screen& screen, Options options);
    ~ViewerBars() { stopTimer(); }
    ViewerBars(const ViewerBars&) = delete;
    ViewerBars& operator=(const ViewerBars&) = delete;

    const Options& options() const { return options_; }
    // Hides or shows the bars at once; whether they show.
    bool setHidden(bool hide);
    bool areShown() const;
    // A tap on the page: shows the bars for the screen's delay, or hides them when they show.
    void tap();
    // Shows the bars without animation (when there is a stack) and hides them after `seconds`,
    // counted afresh when they show already.
    void showFor(double seconds);
    // Stops the hide timer: the bars stay as they are.
    void stopTimer();
    bool isTimerRunning() const { return timer_.has_value(); }
    // Gives the stack its navigation bar back (the viewer is leaving).
    void showNavigationBar();

private:
    void startTimer(double seconds);

    Screen& screen_;
    Options options_;
    std::optional<platform::RunLoop::TimerId> timer_;
};
