/*
 * Keeps a row of buttons, one per tab, and passes a tap on a button to the owning controller. A
 * layout pass rebuilds the row when the tab count differs and then divides the width equally.
 * Buttons hold just an index, so swapping in equally many tabs needs no rebuild.
 */
#include "platform/ui/controllers/TabBar.h"

#include "platform/ui/controllers/TabBarController.h"

namespace platform::ui {

bool TabBarButton::touchUpInside() {
    if (auto owner = owner_.lock(); owner && isEnabled()) owner->tapTab(index_);
    return true;
}

bool TabBar::isShown() const {
    auto owner = owner_.lock();
    return !isHidden() && owner && !owner->isTabBarHidden();
}

void TabBar::layoutSubviews() {
    auto owner = owner_.lock();
    const size_t count = owner ? owner->viewControllers().size() : 0;
    if (buttons_.size() != count) {
        for (auto& b : buttons_) b->removeFromSuperview();
        buttons_.clear();
        for (size_t i = 0; i < count; ++i) {
            buttons_.push_back(std::make_shared<TabBarButton>(owner_, int64_t(i)));
            addSubview(buttons_.back());
        }
    }
    const double w = count ? bounds().width() / double(count) : 0;
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setFrame({w * double(i), 0, w, bounds().height()});
}

std::shared_ptr<View> TabBar::hitTest(Point point) { return isShown() ? View::hitTest(point) : nullptr; }

void TabBar::describe(std::string& out, int indent) const {
    if (!isShown() || alpha() < 0.01) return;
    // isShown() is false once the controller is gone, so the pointer needs no check here.
    auto owner = owner_.lock();
    out.append(static_cast<size_t>(indent) * 2, ' ');
    out += owner->describeTabBar();
    out += '\n';
}

}  // namespace platform::ui
