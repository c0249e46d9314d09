#include "platform/ui/controllers/KeyboardView.h"

#include "platform/foundation/Device.h"

namespace platform::ui {

double KeyboardView::keysHeight() { return Device::idiom() == UserInterfaceIdiom::Pad ? 264 : 216; }

Rect KeyboardView::endFrame(const Notification& notification) {
    const Value& f = notification.userInfo["UIKeyboardFrameEndUserInfoKey"];
    return {f["x"].doubleValue(), f["y"].doubleValue(), f["width"].doubleValue(), f["height"].doubleValue()};
}

double KeyboardView::animationDuration(const Notification& notification) {
    return notification.userInfo["UIKeyboardAnimationDurationUserInfoKey"].doubleValue();
}

void KeyboardView::setAccessory(std::shared_ptr<View> accessory) {
    if (accessory_ == accessory) return;
    if (accessory_ && accessory_->superview().get() == this) accessory_->removeFromSuperview();
    accessory_ = std::move(accessory);
    if (accessory_) addSubview(accessory_);
    setNeedsLayout();
}

double KeyboardView::height() const { return keysHeight() + (accessory_ ? accessory_->frame().height() : 0); }

void KeyboardView::layoutSubviews() {
    if (accessory_) accessory_->setFrame({0, 0, frame().width(), accessory_->frame().height()});
}

}  // namespace platform::ui
