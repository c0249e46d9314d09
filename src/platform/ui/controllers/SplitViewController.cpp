/*
 * Holds child screens in order, the primary at index 0, and arranges their views by the available
 * width. Whether it is collapsed is not stored but worked out from the width at each question, so
 * layout, showing a detail and the list of visible children follow one rule. layoutScreens() runs
 * when the view loads, when the screens are set and when a detail takes the second place.
 */
#include "platform/ui/controllers/SplitViewController.h"

#include "platform/foundation/Device.h"
#include "platform/ui/controllers/NavigationController.h"

namespace platform::ui {

void SplitViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> screens) {
    // The old screens are detached before the new list is stored, so a screen in both lists is
    // removed and then added afresh.
    for (auto& s : screens_) {
        if (s->isViewLoaded()) s->view()->removeFromSuperview();
        s->removeFromParentViewController();
    }
    screens_ = std::move(screens);
    for (auto& s : screens_) addChildViewController(s);
    if (isViewLoaded()) layoutScreens();
}

bool SplitViewController::isCollapsed() const {
    // Until the view is loaded, the device's screen width answers instead. Exactly 768 counts as
    // side by side.
    auto self = const_cast<SplitViewController*>(this);
    const double width = self->isViewLoaded() ? self->view()->bounds().width() : Device::screenSize().width;
    return width < kCollapseWidth;
}

void SplitViewController::loadView() {
    ViewController::loadView();
    layoutScreens();
}

void SplitViewController::layoutScreens() {
    const Rect b = view()->bounds();
    const bool collapsed = isCollapsed();
    for (size_t i = 0; i < screens_.size(); ++i) {
        auto& s = screens_[i];
        const bool shown = i == 0 || !collapsed;
        if (!shown) {
            if (s->isViewLoaded()) s->view()->removeFromSuperview();
            continue;
        }
        // At a width of 1024 the primary takes 0 to 320, one point stays free, and the detail
        // starts at 321 with 703 points.
        Rect frame = collapsed ? b
                               : (i == 0 ? Rect{0, 0, kPrimaryWidth, b.height()}
                                         : Rect{kPrimaryWidth + 1, 0, b.width() - kPrimaryWidth - 1, b.height()});
        s->view()->setFrame(frame);
        // Side by side, the primary keeps its width and the detail takes up any change in it.
        s->view()->setAutoresizingMask(i == 0 && !collapsed ? FlexibleHeight : FlexibleWidth | FlexibleHeight);
        if (s->view()->superview() != view()) view()->addSubview(s->view());
    }
}

void SplitViewController::showDetailViewController(const std::shared_ptr<ViewController>& screen,
                                                   ViewController* sender) {
    if (!screen) return;
    auto keep = shared_from_this();
    if (auto d = delegate(); d && d->showDetailViewController(*this, screen, sender)) return;
    if (isCollapsed() && !screens_.empty()) {
        // The primary's stack takes the detail's screens.
        auto primary = std::dynamic_pointer_cast<NavigationController>(screens_.front());
        auto detailNav = std::dynamic_pointer_cast<NavigationController>(screen);
        if (primary) {
            // This has to be a copy: viewControllers() returns the detail stack's own vector,
            // which the next line empties so that the screens leave it before they are pushed.
            std::vector<std::shared_ptr<ViewController>> stack =
                detailNav ? detailNav->viewControllers() : std::vector<std::shared_ptr<ViewController>>{screen};
            if (detailNav) detailNav->setViewControllers({}, false);
            // Pushed from the bottom up, so the detail's top screen ends on top.
            for (auto& s : stack) primary->pushViewController(s, true);
            return;
        }
    }
    // Keeps the old detail alive after its slot is overwritten.
    auto old = screens_.size() > 1 ? screens_[1] : nullptr;
    if (old) {
        old->notifyDisappear(false);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        old->removeFromParentViewController();
        screens_[1] = screen;
    } else {
        screens_.push_back(screen);
    }
    addChildViewController(screen);
    if (isViewLoaded()) layoutScreens();
    // Comes after layout, so the view is in place; if the container has not appeared itself, the
    // screen is not told here.
    if (isAppeared()) screen->notifyAppear(false);
}

// Must match what layoutScreens() puts on screen: the primary alone when collapsed, otherwise all.
std::vector<std::shared_ptr<ViewController>> SplitViewController::visibleChildViewControllers() const {
    if (screens_.empty()) return {};
    if (isCollapsed()) return {screens_.front()};
    return screens_;
}

}  // namespace platform::ui
