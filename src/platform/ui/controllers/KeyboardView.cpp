#include "platform/ui/controllers/KeyboardView.h"

#include <functional>

#include "platform/foundation/Device.h"
#include "platform/ui/views/Button.h"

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

namespace platform::ui {

std::string KeyboardView::describeSelf() const {
    std::string line = "Keyboard";
    if (!accessory_) return line;
    std::function<void(const View&)> walk = [&](const View& v) {
        if (v.isHidden() || v.alpha() < 0.01) return;
        if (auto b = dynamic_cast<const Button*>(&v)) {
            const std::string title = b->currentTitle();
            line += " [" + (title.empty() ? b->image().label() : title) + "]";
            return;
        }
        for (const auto& sub : v.subviews()) walk(*sub);
    };
    walk(*accessory_);
    return line;
}

void KeyboardView::describe(std::string& out, int indent) const {
    if (isHidden() || alpha() < 0.01) return;
    out.append(static_cast<size_t>(indent) * 2, ' ');
    out += describeSelf();
    out += '\n';
}

}  // namespace platform::ui
