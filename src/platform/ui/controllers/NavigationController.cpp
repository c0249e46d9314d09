/*
 * Keeps a stack of screens and shows the last one between a navigation bar and a toolbar. Push,
 * pop and replacement first change stack_ and then call showTop(), which swaps the views and sends
 * the appearance and delegate messages; screens that leave stop being children only after that.
 * Both bars are made on first use, and the hidden flags are stored apart from them so they can be
 * set earlier. The navigation bar reads its back item from here, and rotation questions go to a
 * rule object shared by the whole process when one is set.
 */
#include "platform/ui/controllers/NavigationController.h"

#include <algorithm>

#include "platform/foundation/Device.h"
#include "platform/foundation/Mutex.h"
#include "platform/ui/views/DumpText.h"

namespace platform::ui {

std::shared_ptr<NavigationController> NavigationController::create(const std::shared_ptr<ViewController>& root) {
    auto nav = std::make_shared<NavigationController>();
    if (root) {
        nav->addChildViewController(root);
        nav->stack_.push_back(root);
    }
    return nav;
}

void NavigationController::loadView() {
    ViewController::loadView();
    // Back to front: the bar, the top screen's view, the toolbar (the order the screen reads in).
    view()->addSubview(navigationBar());
    view()->addSubview(toolbar());
    if (auto top = topViewController()) {
        top->view()->setFrame(contentFrame());
        view()->insertSubviewBelow(top->view(), toolbar_);
    }
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
    if (!navigationBar_) {
        // The bar may be asked for before the view is loaded; the screen width then stands in, and
        // the flexible width mask lets it follow its parent later.
        double w = isViewLoaded() ? view()->bounds().width() : Device::screenSize().width;
        navigationBar_ =
            std::make_shared<NavigationBar>(std::static_pointer_cast<NavigationController>(shared_from_this()));
        navigationBar_->setFrame({0, 0, w, kNavigationBarHeight});
        navigationBar_->setAutoresizingMask(FlexibleWidth | FlexibleBottomMargin);
        navigationBar_->setHidden(barHidden_);
    }
    return navigationBar_;
}

Rect NavigationController::contentFrame() {
    Rect b = isViewLoaded() ? view()->bounds() : Rect{0, 0, Device::screenSize().width, Device::screenSize().height};
    double top = barHidden_ ? 0 : kNavigationBarHeight;
    double bottom = toolbarHidden_ ? 0 : kToolbarHeight;
    // A hidden bar gives its strip to the screen. The height stops at 0 when the view is shorter
    // than the bars.
    return {0, top, b.width(), std::max(0.0, b.height() - top - bottom)};
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    // A screen presented over the top one counts as the visible one, though it is not in stack_.
    if (top && top->presentedViewController()) return top->presentedViewController();
    return top;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::visibleChildViewControllers() const {
    auto top = topViewController();
    if (!top) return {};
    return {top};
}

// Expects stack_ to be changed already, with `old` as the former top. The order matters to the
// screens: the delegate hears of the change first, the old screen leaves, the new view goes in
// below the toolbar, the new screen appears, and the delegate hears again. The delegate is locked
// once, so both messages reach the same object. With an empty stack only the leaving part runs.
void NavigationController::showTop(const std::shared_ptr<ViewController>& old, bool animated, bool pushing) {
    auto top = topViewController();
    auto d = delegate_.lock();
    if (d && top) d->willShowViewController(*this, *top, animated);
    if (top && isViewLoaded()) top->view();  // the incoming screen loads before the outgoing one leaves
    if (old && old != top) {
        // The flag is up only during the notification, so a screen that is popped can tell this
        // from merely being covered by a push.
        if (!pushing) old->setMovingFromParent(true);
        old->notifyDisappear(animated);
        old->setMovingFromParent(false);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
    }
    if (top && isViewLoaded()) {
        top->view()->setFrame(contentFrame());
        view()->insertSubviewBelow(top->view(), toolbar());
    }
    if (top) toolbar();  // shows the new top screen's items
    // While the controller itself is not on screen, the new top gets no appearance message from
    // here.
    if (top && isAppeared()) {
        if (pushing) top->setMovingToParent(true);
        top->notifyAppear(animated);
        top->setMovingToParent(false);
    }
    if (d && top) d->didShowViewController(*this, *top, animated);
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated) {
    // A null screen or one already in the stack is ignored, so pushing cannot put the same screen
    // in twice.
    if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end()) return;
    auto old = topViewController();
    addChildViewController(vc);
    stack_.push_back(vc);
    showTop(old, animated, true);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    // The root screen stays: with one screen or none there is nothing to pop.
    if (stack_.size() <= 1) return nullptr;
    auto old = stack_.back();
    stack_.pop_back();
    showTop(old, animated, false);
    // Done after showTop(), so the screen still has its parent while it is told that it
    // disappears. The local `old` keeps it alive after it left the stack.
    old->removeFromParentViewController();
    return old;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& vc, bool animated) {
    auto it = std::find(stack_.begin(), stack_.end(), vc);
    if (it == stack_.end() || it + 1 == stack_.end()) return {};
    // Copied before the erase, which would destroy the stack's references. From {A, B, C, D} back
    // to B this gives {C, D}; only D, the former top, is told that it disappears. An unknown
    // screen or the current top gives an empty list.
    std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
    auto old = stack_.back();
    stack_.erase(it + 1, stack_.end());
    showTop(old, animated, false);
    for (auto& p : popped) p->removeFromParentViewController();
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
    if (stack_.empty()) return {};
    return popToViewController(stack_.front(), animated);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated) {
    auto old = topViewController();
    // Going from {A, B, C} to {A, D}, B is let go here, D is added below, and C, the former top,
    // stays a child until showTop() has taken it off the screen. The new list must hold no null
    // entries.
    for (auto& vc : stack_)
        if (std::find(vcs.begin(), vcs.end(), vc) == vcs.end() && vc != old) vc->removeFromParentViewController();
    stack_ = std::move(vcs);
    for (auto& vc : stack_)
        if (vc->parentViewController().get() != this) addChildViewController(vc);
    showTop(old, animated, true);
    if (old && std::find(stack_.begin(), stack_.end(), old) == stack_.end()) old->removeFromParentViewController();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    if (navigationBar_) navigationBar_->setHidden(hidden);
    // A screen whose view is not loaded is left alone, so hiding a bar does not force a load; it
    // gets its frame when it is shown.
    if (auto top = topViewController(); top && top->isViewLoaded()) top->view()->setFrame(contentFrame());
}

void NavigationController::setToolbarHidden(bool hidden, bool) {
    toolbarHidden_ = hidden;
    if (toolbar_) toolbar_->setHidden(hidden);
    if (auto top = topViewController(); top && top->isViewLoaded()) top->view()->setFrame(contentFrame());
}

std::shared_ptr<Toolbar> NavigationController::toolbar() {
    if (!toolbar_) {
        Rect b =
            isViewLoaded() ? view()->bounds() : Rect{0, 0, Device::screenSize().width, Device::screenSize().height};
        toolbar_ = Toolbar::create({0, b.height() - kToolbarHeight, b.width(), kToolbarHeight});
        toolbar_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
        toolbar_->setHidden(toolbarHidden_);
    }
    // More than a getter: each call hands the toolbar the current top screen's items, which is why
    // showTop() calls it just for this effect.
    if (auto top = topViewController()) toolbar_->setItems(top->toolbarItems());
    return toolbar_;
}

std::shared_ptr<BarButtonItem> NavigationController::backItem() {
    if (stack_.size() < 2) return nullptr;
    auto& top = stack_.back();
    // A screen with left items of its own replaces the back button with them.
    if (top->navigationItem().hidesBackButton() || !top->navigationItem().leftBarButtonItems().empty()) return nullptr;
    auto& prev = stack_[stack_.size() - 2];
    // The previous screen's back item lends only its title; its action is not used. Without such
    // an item that screen's own title is taken, and an empty result becomes "Back".
    std::string title = prev->navigationItem().backBarButtonItem() ? prev->navigationItem().backBarButtonItem()->title()
                                                                   : prev->navigationItem().title();
    if (title.empty()) title = "Back";
    // The same object is returned while the top screen and the title stay the same. The navigation
    // bar compares items by pointer, so a new one on each call would remake its views on every
    // layout pass.
    if (backItem_ && backItemFor_.lock() == top && backItem_->title() == title) return backItem_;
    backItemFor_ = top;
    // The controller owns the item and the item owns the action, so a strong capture would keep
    // the controller alive for good.
    std::weak_ptr<NavigationController> weak = std::static_pointer_cast<NavigationController>(shared_from_this());
    backItem_ = BarButtonItem::withTitle(title, BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
        if (auto nav = weak.lock()) nav->popViewController(true);
    });
    return backItem_;
}

std::string NavigationController::describeNavigationBar() {
    // A hidden bar gives an empty string, an empty stack a bare "Nav:". A pushed screen may read:
    // Nav: <[Inbox] "Message" [Edit].
    if (barHidden_) return {};
    auto top = topViewController();
    if (!top) return "Nav:";
    std::string out = "Nav:";
    auto& item = top->navigationItem();
    if (!item.prompt().empty()) out += " (" + item.prompt() + ")";
    if (auto back = backItem()) out += " <" + back->describe();
    for (auto& i : item.leftBarButtonItems()) out += " " + i->describe();
    if (item.titleView()) {
        // A title view can describe itself over several lines. Trailing line ends are cut and the
        // inner ones become semicolons, so the bar stays on one line: two lines A and B give
        // {A;B}.
        std::string tv = item.titleView()->description();
        while (!tv.empty() && tv.back() == '\n') tv.pop_back();
        for (auto& c : tv)
            if (c == '\n') c = ';';
        out += " {" + tv + "}";
    } else {
        out += " " + quotedText(item.title());
    }
    for (auto& i : item.rightBarButtonItems()) out += " " + i->describe();
    return out;
}

namespace {
Mutex gRulesMutex;
std::shared_ptr<NavigationRotationRules>& rulesSlot() PZ_REQUIRES(gRulesMutex) {
    static std::shared_ptr<NavigationRotationRules> rules;
    return rules;
}
}  // namespace

void NavigationController::setRotationRules(std::shared_ptr<NavigationRotationRules> rules) {
    MutexLock lock(gRulesMutex);
    rulesSlot() = std::move(rules);
}

// Returns its own reference, so the rules are called without the mutex held and live through the
// call even if they are replaced meanwhile.
std::shared_ptr<NavigationRotationRules> NavigationController::rotationRules() {
    MutexLock lock(gRulesMutex);
    return rulesSlot();
}

// Rules, when set, decide alone and get this controller to look at; otherwise the base class
// answers. The two methods below choose the same way.
bool NavigationController::shouldAutorotate() {
    auto rules = rotationRules();
    return rules ? rules->shouldAutorotate(*this) : ViewController::shouldAutorotate();
}

uint32_t NavigationController::supportedInterfaceOrientations() {
    auto rules = rotationRules();
    return rules ? rules->supportedInterfaceOrientations(*this) : ViewController::supportedInterfaceOrientations();
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) {
    auto rules = rotationRules();
    return rules ? rules->shouldAutorotateToInterfaceOrientation(*this, o)
                 : ViewController::shouldAutorotateToInterfaceOrientation(o);
}

}  // namespace platform::ui
