// KeyboardView.h — the on-screen keyboard: it rises at the bottom of the window while an editable
// text view has the keyboard focus, with that view's input accessory (a bar of extra keys) along
// its top edge.
//
// Its letters are not views: text reaches the focused view through the driver's typing calls (the
// console's `type`, `delete`, `undo`, `redo`). The accessory's buttons are real views that a finger
// (the driver) taps. Showing and hiding are announced before they happen, as the platform does:
// kWillShowNotification and kWillHideNotification with the keyboard's final frame in window
// coordinates and the animation's duration in the user info (read them with endFrame() and
// animationDuration()). Main thread only.
#pragma once
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

class KeyboardView : public View {
public:
    static constexpr const char* kWillShowNotification = "UIKeyboardWillShowNotification";
    static constexpr const char* kWillHideNotification = "UIKeyboardWillHideNotification";
    static constexpr double kAnimationDuration = 0.25;

    using View::View;

    // The height of the keys: 264 points on an iPad, 216 on a phone.
    static double keysHeight();
    // The keyboard's frame and animation time as a notification tells them.
    static Rect endFrame(const Notification& notification);
    static double animationDuration(const Notification& notification);

    // The view the keyboard types into, and the accessory above the keys (none: no bar).
    std::shared_ptr<View> owner() const { return owner_.lock(); }
    const std::shared_ptr<View>& accessory() const { return accessory_; }
    void setOwner(std::weak_ptr<View> owner) { owner_ = std::move(owner); }
    // Lays the accessory along the top edge (it keeps its own height, takes the keyboard's width).
    void setAccessory(std::shared_ptr<View> accessory);
    // A view shown in place of the keys (a picker for a field that offers choices); none: keys.
    const std::shared_ptr<View>& inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<View> inputView);
    // The keyboard's height: the keys (or the input view) and the accessory.
    double height() const;

    void layoutSubviews() override;
    std::string className() const override { return "Keyboard"; }
    // "Keyboard" and, on one line, the accessory's buttons as a finger finds them, left to right:
    // "Keyboard [←] [→] [(] ...".
    std::string describeSelf() const override;
    void describe(std::string& out, int indent) const override;

private:
    std::weak_ptr<View> owner_;
    std::shared_ptr<View> accessory_;
    std::shared_ptr<View> inputView_;
};

}  // namespace platform::ui
