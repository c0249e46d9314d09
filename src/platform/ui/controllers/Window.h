// Window.h — the root of the view tree: holds the root screen's view below anything laid on top,
// and delivers touch events to the views they hit.
#pragma once
#include <memory>

#include "platform/ui/input/Event.h"
#include "platform/ui/views/View.h"
#include "platform/ui/controllers/ViewController.h"

namespace platform::ui {

class Window : public View {
public:
    using View::View;
    // A window covering the device's screen.
    static std::shared_ptr<Window> create();
    static std::shared_ptr<Window> create(Rect frame) { return std::make_shared<Window>(frame); }

    const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
    // Puts the screen's view at the bottom of the window, sized to it; it appears once the window
    // is visible.
    void setRootViewController(std::shared_ptr<ViewController> vc);
    // Makes this the application's key window and shows the root screen.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    // Every touch event of the application passes here: each touch gets its hit-tested view on
    // Began (kept for its later phases); on Ended the view, or the nearest superview that takes it,
    // receives the tap: a tap recogniser with the event's tap count, else its touchUpInside.
    virtual void sendEvent(Event& event);

    // The window's size follows the interface orientation (driver's rotate).
    void layoutSubviews() override;
    std::string className() const override { return "Window"; }

private:
    std::shared_ptr<ViewController> root_;
    std::weak_ptr<View> tracked_;
};

}  // namespace platform::ui
