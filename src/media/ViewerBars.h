// ViewerBars.h — the picture viewer's bars (the navigation bar and the toolbar of its navigation
// stack): they come and go together; a tap on the picture shows them (animated) and they hide again
// after kHideSeconds, or hides them at once. Leaving the viewer gives the navigation bar back to
// the stack.
//
// The bars hold no screen: they ask their Screen for the stack whose bars they are, and hold its
// owner weakly while the hide timer waits. Main thread only.
#pragma once
#include <memory>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/NavigationController.h"

class ViewerBars {
public:
    static constexpr double kHideSeconds = 5.0;
    static constexpr double kAnimationSeconds = 0.3;

    class Screen {
    public:
        virtual ~Screen() = default;
        // What owns the bars: the hide timer holds it weakly.
        virtual std::shared_ptr<void> owner() = 0;
        // The stack whose bars they are (none while the screen is on none).
        virtual std::shared_ptr<platform::ui::NavigationController> barsStack() = 0;
    };

    explicit ViewerBars(Screen& screen) : screen_(screen) {}
    ~ViewerBars() { stopTimer(); }
    ViewerBars(const ViewerBars&) = delete;
    ViewerBars& operator=(const ViewerBars&) = delete;

    // Hides or shows both bars at once; whether they show.
    bool setHidden(bool hide);
    bool areShown() const;
    // A tap on the picture: shows the bars for kHideSeconds, or hides them when they show.
    void tap();
    // Stops the hide timer: the bars stay as they are.
    void stopTimer();
    bool isTimerRunning() const { return timer_.has_value(); }
    // Gives the stack its navigation bar back (the viewer is leaving).
    void showNavigationBar();

private:
    Screen& screen_;
    std::optional<platform::RunLoop::TimerId> timer_;
};
