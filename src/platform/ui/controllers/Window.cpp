#include "platform/ui/controllers/Window.h"

#include "platform/foundation/Device.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/input/TapGestureRecognizer.h"

namespace platform::ui {

std::shared_ptr<Window> Window::create() {
    auto s = Device::screenSize();
    return std::make_shared<Window>(Rect{0, 0, s.width, s.height});
}

void Window::setRootViewController(std::shared_ptr<ViewController> vc) {
    if (root_ == vc) return;
    auto old = root_;
    root_ = std::move(vc);
    if (old) {
        old->notifyDisappear(false);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
    }
    if (root_) {
        root_->view()->setFrame(bounds());
        insertSubview(root_->view(), 0);
        if (isKeyWindow()) root_->notifyAppear(false);
    }
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
    if (root_) root_->notifyAppear(false);
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::layoutSubviews() {
    if (root_ && root_->isViewLoaded()) root_->view()->setFrame(bounds());
}

void Window::sendEvent(Event& event) {
    auto keep = shared_from_this();
    layoutIfNeeded();
    for (auto& touch : event.touches) {
        if (touch.phase == TouchPhase::Began) {
            if (touch.view.expired()) touch.view = hitTest(touch.location);
            tracked_ = touch.view;
            continue;
        }
        if (touch.view.expired()) touch.view = tracked_;
        if (touch.phase != TouchPhase::Ended) continue;
        auto view = touch.view.lock();
        tracked_.reset();
        // Only a finger lifted inside the view it went down in counts as a tap.
        if (!view || !view->pointInside(view->convertFromWindow(touch.location))) continue;
        for (auto v = view; v; v = v->superview()) {
            bool taken = false;
            for (auto& g : v->gestureRecognizers()) {
                auto tap = std::dynamic_pointer_cast<TapGestureRecognizer>(g);
                if (tap && tap->isEnabled() && tap->numberOfTapsRequired() == touch.tapCount) {
                    tap->tap(v->convertFromWindow(touch.location));
                    taken = true;
                    break;
                }
            }
            if (taken || (touch.tapCount == 1 && v->touchUpInside())) break;
        }
    }
}

}  // namespace platform::ui
