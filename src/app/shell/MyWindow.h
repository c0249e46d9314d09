// MyWindow.h — the application's single window. Every touch is delivered as usual; in addition a
// single tap inside one watched view is reported as "TapOneNotification" (the web preview shows
// and hides its controls by it) and a one-finger hold of 0.8 s as "TapAndHoldNotification". A
// touch that moves further than tap tolerance from where it went down (a drag, a scroll, a swipe)
// is no tap, wherever it lifts. Both
// carry a dictionary {"x", "y"} of the touch-down position (window coordinates, 32-bit floats) as
// their object. On the main thread.
#pragma once
#include <memory>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/Window.h"

class MyWindow : public platform::ui::Window {
public:
    static constexpr const char* kTapOneNotification = "TapOneNotification";
    static constexpr const char* kTapAndHoldNotification = "TapAndHoldNotification";
    // How long one still finger must stay down to count as a hold, in seconds.
    static constexpr double kHoldInterval = 0.8;
    // How far a finger may wander from where it went down and still tap, in points (as far as the
    // gestures of the platform allow).
    static constexpr double kTapTolerance = 10;

    using Window::Window;
    // A window covering the device's screen.
    static std::shared_ptr<MyWindow> create();
    static std::shared_ptr<MyWindow> create(platform::Rect frame) { return std::make_shared<MyWindow>(frame); }
    ~MyWindow() override;

    void sendEvent(platform::ui::Event& event) override;

    // The view whose single taps (on it or any descendant) are reported; none reports nothing.
    const std::shared_ptr<platform::ui::View>& viewToObserve() const { return viewToObserve_; }
    void setViewToObserve(std::shared_ptr<platform::ui::View> view) { viewToObserve_ = std::move(view); }
    // Where the current single touch went down.
    platform::Point tapLocation() const { return tapLocation_; }

    // Restarts the hold timer (one shot of kHoldInterval on the current run loop).
    void startMenuTimer();
    // Drops the pending hold timer, if any.
    void stopMenuTimer();
    // The hold timer's action: reports the hold at the touch-down position.
    void tapAndHoldAction();
    // The pending hold timer; none when no hold is being timed.
    std::optional<platform::RunLoop::TimerId> contextualMenuTimer() const { return menuTimer_; }

    std::string className() const override { return "MyWindow"; }

private:
    void post(const char* name) const;
    bool beyondTapTolerance(platform::Point location) const;

    platform::Point tapLocation_{};
    bool movedAway_ = false;  // the current single touch went beyond tap tolerance
    std::shared_ptr<platform::ui::View> viewToObserve_;
    std::optional<platform::RunLoop::TimerId> menuTimer_;
    platform::RunLoop* timerLoop_ = nullptr;  // the loop the pending timer runs on
};
