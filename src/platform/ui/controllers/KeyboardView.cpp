/*
 * Stacks an optional accessory bar above the keys or the input view that replaces them, and writes
 * the keyboard into the screen text. The setters swap the subviews and ask for layout but leave
 * the keyboard's own frame alone, so whoever places it reads height() again after a change.
 * endFrame() and animationDuration() unpack the user info of a keyboard notification.
 */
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
    // The old accessory may have been given to another parent meanwhile; it is removed only while
    // it is still a child here.
    if (accessory_ && accessory_->superview().get() == this) accessory_->removeFromSuperview();
    accessory_ = std::move(accessory);
    if (accessory_) addSubview(accessory_);
    setNeedsLayout();
}

void KeyboardView::setInputView(std::shared_ptr<View> inputView) {
    if (inputView_ == inputView) return;
    if (inputView_ && inputView_->superview().get() == this) inputView_->removeFromSuperview();
    inputView_ = std::move(inputView);
    if (inputView_) addSubview(inputView_);
    setNeedsLayout();
}

double KeyboardView::height() const {
    const double keys = inputView_ ? inputView_->frame().height() : keysHeight();
    // On a phone an accessory 44 high gives 216 + 44 = 260; with an input view 180 high it is 180
    // + 44 = 224, and layoutSubviews() puts that view at y = 44.
    return keys + (accessory_ ? accessory_->frame().height() : 0);
}

void KeyboardView::layoutSubviews() {
    const double top = accessory_ ? accessory_->frame().height() : 0;
    if (accessory_) accessory_->setFrame({0, 0, frame().width(), top});
    if (inputView_) inputView_->setFrame({0, top, frame().width(), inputView_->frame().height()});
}

}  // namespace platform::ui

namespace platform::ui {

std::string KeyboardView::describeSelf() const {
    std::string line = "Keyboard";
    if (!accessory_) return line;
    // Depth first in subview order; hidden or nearly transparent branches are skipped whole. A
    // button ends its branch, so its inner views add no text, and one without a title shows its
    // picture's label. The lambda needs a named std::function to call itself.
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
    // The accessory is already in the line above, so only the input view gets lines of its own,
    // one level deeper.
    if (inputView_) inputView_->describe(out, indent + 1);
}

}  // namespace platform::ui
