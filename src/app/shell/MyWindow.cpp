/*
 * Watches the touches passing through the window and turns a lone finger into tap or hold
 * notifications. sendEvent() lets normal delivery run first, then keeps the touch-down point, the
 * moved-away flag and the hold timer in step with the finger's phases. The timer ends in
 * tapAndHoldAction(), a lift in the tap check, and both report through post().
 */
#include "app/shell/MyWindow.h"

#include <cmath>
#include <vector>

#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

using platform::ui::Touch;
using platform::ui::TouchPhase;

std::shared_ptr<MyWindow> MyWindow::create() {
    auto s = platform::Device::screenSize();
    return std::make_shared<MyWindow>(platform::Rect{0, 0, s.width, s.height});
}

MyWindow::~MyWindow() { stopMenuTimer(); }

void MyWindow::sendEvent(platform::ui::Event& event) {
    // Keeps the window alive should a touch handler drop its last owner during delivery.
    auto keep = shared_from_this();
    Window::sendEvent(event);  // delivered as usual first; this also ties each touch to its view

    std::vector<const Touch*> mine;
    for (const auto& touch : event.touches) {
        auto view = touch.view.lock();
        if (view && view->window().get() == this) mine.push_back(&touch);
    }
    // A second finger in this window, or none at all, ends the hold timing.
    if (mine.size() != 1) {
        stopMenuTimer();
        return;
    }
    const Touch& touch = *mine.front();
    switch (touch.phase) {
        case TouchPhase::Began:
            tapLocation_ = touch.location;
            movedAway_ = false;
            startMenuTimer();
            break;
        case TouchPhase::Moved:
            if (beyondTapTolerance(touch.location)) movedAway_ = true;
            // Any movement ends the hold, even one small enough to remain a tap.
            stopMenuTimer();
            break;
        case TouchPhase::Cancelled:
            stopMenuTimer();
            break;
        case TouchPhase::Ended: {
            // A finger that went further than tap tolerance dragged: its tap count is no longer
            // one, even when it comes back to lift where it went down.
            if (beyondTapTolerance(touch.location)) movedAway_ = true;
            auto view = touch.view.lock();
            if (touch.tapCount == 1 && !movedAway_ && viewToObserve_ && view &&
                view->isDescendantOfView(viewToObserve_.get()))
                post(kTapOneNotification);
            stopMenuTimer();
            break;
        }
        case TouchPhase::Stationary:
            break;
    }
}

bool MyWindow::beyondTapTolerance(platform::Point location) const {
    // From (100, 100) a finger at (106, 108) is exactly 10 away and still taps; at (107, 108) it
    // is about 10.6 away and does not.
    return std::hypot(location.x - tapLocation_.x, location.y - tapLocation_.y) > kTapTolerance;
}

void MyWindow::startMenuTimer() {
    stopMenuTimer();
    // A weak reference, so that the pending timer does not keep the window alive.
    std::weak_ptr<MyWindow> weak = std::static_pointer_cast<MyWindow>(shared_from_this());
    timerLoop_ = &platform::RunLoop::current();
    menuTimer_ = timerLoop_->addTimer(kHoldInterval, false, [weak] {
        if (auto self = weak.lock()) self->tapAndHoldAction();
    });
}

void MyWindow::stopMenuTimer() {
    // The id is cancelled on the loop that issued it, which need not be the current one.
    if (menuTimer_ && timerLoop_) timerLoop_->cancelTimer(*menuTimer_);
    menuTimer_.reset();
    timerLoop_ = nullptr;
}

void MyWindow::tapAndHoldAction() {
    stopMenuTimer();
    post(kTapAndHoldNotification);
}

void MyWindow::post(const char* name) const {
    // Narrowing to 32 bits rounds the values: 0.1 is sent as about 0.1000000015.
    platform::Value::Dictionary position{
        {"x", platform::Value(static_cast<double>(static_cast<float>(tapLocation_.x)))},
        {"y", platform::Value(static_cast<double>(static_cast<float>(tapLocation_.y)))},
    };
    platform::NotificationCenter::defaultCenter().postNotification(name, platform::Value(std::move(position)));
}
