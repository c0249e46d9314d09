/*
 * Holds several screens, keeps one of them selected and puts that one's view behind the tab bar.
 * Both a tap and a selection from code end in show(), which swaps the views and runs the appear
 * and disappear calls; the tap path adds the delegate's questions around it. The selected screen
 * also answers for the controller on rotation and on whether the bar is hidden.
 */
#include "platform/ui/controllers/TabBarController.h"

#include "platform/ui/controllers/NavigationController.h"

namespace platform::ui {

void TabBarController::loadView() {
    // The base call has to come first: tabBar() and the lines below call view(), which during
    // loading returns what is set so far and does not load again.
    ViewController::loadView();
    view()->addSubview(tabBar());
    // Tabs set before the view was loaded were not placed by show(), so the selected one is placed
    // here. On a view 480 high it gets 431, and the bar takes the last 49.
    if (auto sel = selectedViewController()) {
        Rect b = view()->bounds();
        sel->view()->setFrame({0, 0, b.width(), b.height() - kTabBarHeight});
        view()->insertSubview(sel->view(), 0);
    }
}

std::shared_ptr<TabBar> TabBarController::tabBar() {
    if (!tabBar_) {
        Rect b = view()->bounds();
        tabBar_ = std::make_shared<TabBar>(std::static_pointer_cast<TabBarController>(shared_from_this()));
        tabBar_->setFrame({0, b.height() - kTabBarHeight, b.width(), kTabBarHeight});
        tabBar_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
    }
    return tabBar_;
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool) {
    // Read before the tabs are replaced, because the index would then point into the new list.
    auto old = selectedViewController();
    for (auto& t : tabs_) t->removeFromParentViewController();
    tabs_ = std::move(vcs);
    for (auto& t : tabs_) addChildViewController(t);
    selected_ = tabs_.empty() ? -1 : 0;
    // When the new first tab is the screen already selected, show() leaves its view and life cycle
    // alone.
    show(old);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    return selected_ >= 0 && selected_ < int64_t(tabs_.size()) ? tabs_[size_t(selected_)] : nullptr;
}

void TabBarController::show(const std::shared_ptr<ViewController>& old) {
    auto sel = selectedViewController();
    if (old == sel) return;
    if (old) {
        old->notifyDisappear(false);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
    }
    // Before the controller's view exists there is nowhere to insert; loadView() catches up later.
    if (sel && isViewLoaded()) {
        Rect b = view()->bounds();
        sel->view()->setFrame({0, 0, b.width(), b.height() - kTabBarHeight});
        view()->insertSubview(sel->view(), 0);
    }
    // While the controller itself is off screen the new tab gets no appear calls; notifyAppear()
    // reaches it through visibleChildViewControllers().
    if (sel && isAppeared()) sel->notifyAppear(false);
}

void TabBarController::setSelectedIndex(int64_t index) {
    if (index < 0 || index >= int64_t(tabs_.size())) return;
    auto old = selectedViewController();
    selected_ = index;
    show(old);
}

bool TabBarController::tapTab(int64_t index) {
    if (index < 0 || index >= int64_t(tabs_.size())) return false;
    // The delegate runs code that could release this controller, so it is held until the last call
    // returns.
    auto keep = shared_from_this();
    auto vc = tabs_[size_t(index)];
    auto d = delegate_.lock();
    if (d && !d->shouldSelectViewController(*this, *vc)) return false;
    // Tapping the tab already selected changes nothing in show(), yet the delegate is still told.
    setSelectedIndex(index);
    if (d) d->didSelectViewController(*this, *vc);
    return true;
}

bool TabBarController::isTabBarHidden() const {
    auto nav = std::dynamic_pointer_cast<NavigationController>(selectedViewController());
    if (!nav) return false;
    auto& stack = nav->viewControllers();
    // Index 0 is the stack's root, which was not pushed, so its flag is ignored. Any screen above
    // it hides the bar, even when another one covers it.
    for (size_t i = 1; i < stack.size(); ++i)
        if (stack[i]->hidesBottomBarWhenPushed()) return true;
    return false;
}

std::vector<std::string> TabBarController::tabTitles() const {
    std::vector<std::string> out;
    for (auto& tab : tabs_) {
        // The tab item's own title wins, then the screen's title, then that of the root screen in
        // a navigation stack.
        std::string title = tab->tabBarItem().title.empty() ? tab->title() : tab->tabBarItem().title;
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(tab);
            title.empty() && nav && !nav->viewControllers().empty())
            title = nav->viewControllers().front()->title();
        out.push_back(std::move(title));
    }
    return out;
}

std::string TabBarController::describeTabBar() const {
    if (isTabBarHidden()) return {};
    std::string out = "Tabs:";
    const auto titles = tabTitles();
    for (size_t i = 0; i < tabs_.size(); ++i) {
        auto& item = tabs_[i]->tabBarItem();
        std::string title = titles[i];
        if (!item.badgeValue.empty()) title += "(" + item.badgeValue + ")";
        // A selected tab "Sharing" with badge "3" reads " [*Sharing(3)*]".
        out += int64_t(i) == selected_ ? " [*" + title + "*]" : " [" + title + "]";
    }
    return out;
}

std::vector<std::shared_ptr<ViewController>> TabBarController::visibleChildViewControllers() const {
    auto sel = selectedViewController();
    if (!sel) return {};
    return {sel};
}

bool TabBarController::shouldAutorotate() {
    auto sel = selectedViewController();
    return sel ? sel->shouldAutorotate() : ViewController::shouldAutorotate();
}

uint32_t TabBarController::supportedInterfaceOrientations() {
    auto sel = selectedViewController();
    return sel ? sel->supportedInterfaceOrientations() : ViewController::supportedInterfaceOrientations();
}

bool TabBarController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) {
    auto sel = selectedViewController();
    return sel ? sel->shouldAutorotateToInterfaceOrientation(o)
               : ViewController::shouldAutorotateToInterfaceOrientation(o);
}

}  // namespace platform::ui
