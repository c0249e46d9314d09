/*
 * Runs a screen's life: it loads the view on first use, links the screen to its container and
 * presents or dismisses other screens over it. Presentation is recorded on the outermost
 * container, so a screen deep in a stack and its container give the same answers. Containers own
 * their children and a presenter owns what it presents, while the links back are weak. The notify
 * methods carry appear, disappear and rotation calls down to the visible children, and appeared_
 * keeps the appear and disappear calls paired.
 */
#include "platform/ui/controllers/ViewController.h"

#include <algorithm>

#include "platform/foundation/Device.h"
#include "platform/ui/Animation.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/PopoverController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/controllers/Window.h"

namespace platform::ui {

ViewController::~ViewController() = default;

const std::shared_ptr<View>& ViewController::view() {
    // The loading_ flag stops recursion: loadView() and viewDidLoad() may call view() and get
    // whatever is set at that moment, which is null until loadView() sets something.
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        // An override of loadView() may leave the view unset; an empty one then stands in, so
        // viewDidLoad() has a view to work with.
        if (!view_) view_ = View::create();
        view_->setViewController(weak_from_this());
        viewDidLoad();
        loading_ = false;
    }
    return view_;
}

void ViewController::loadView() {
    auto screen = Device::screenSize();
    view_ = View::create({0, 0, screen.width, screen.height});
    view_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    view_->setBackgroundColor(Color::whiteColor());
}

uint32_t ViewController::supportedInterfaceOrientations() {
    return Device::idiom() == UserInterfaceIdiom::Pad ? kOrientationMaskAll : kOrientationMaskAllButUpsideDown;
}

InterfaceOrientation ViewController::interfaceOrientation() const {
    return Application::shared().statusBarOrientation();
}

void ViewController::setView(std::shared_ptr<View> view) {
    view_ = std::move(view);
    if (view_) view_->setViewController(weak_from_this());
}

void ViewController::setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    toolbarItems_ = std::move(items);
    // The stack's toolbar shows the top screen's items.
    if (auto nav = navigationController(); nav && nav->topViewController().get() == this) nav->toolbar();
}

void ViewController::setTitle(std::string title) {
    navigationItem_.setTitle(title);
    title_ = std::move(title);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // The walk starts at the parent, so a navigation controller does not return itself.
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (auto p = parent_.lock(); p; p = p->parent_.lock())
        if (auto tab = std::dynamic_pointer_cast<TabBarController>(p)) return tab;
    return nullptr;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    if (!child || child.get() == this) return;
    // A screen has one parent at most. Adding a child that is already here moves it to the end of
    // the list.
    child->removeFromParentViewController();
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void ViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    // The parent's list may hold the last reference; without this one the erase could destroy the
    // object before parent_ is reset.
    auto keep = shared_from_this();
    auto& c = parent->children_;
    c.erase(std::remove(c.begin(), c.end(), keep), c.end());
    parent_.reset();
}

std::shared_ptr<ViewController> ViewController::rootAncestor() {
    // Follows containers but not presenters, so a presented screen without a container is its own
    // root.
    auto vc = shared_from_this();
    while (auto p = vc->parent_.lock()) vc = p;
    return vc;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    auto self = const_cast<ViewController*>(this)->rootAncestor();
    return self->presented_;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    auto self = const_cast<ViewController*>(this)->rootAncestor();
    return self->presenting_.lock();
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                                           std::function<void()> completion) {
    if (!vc) return;
    auto host = rootAncestor();
    while (host->presented_) host = host->presented_;  // stack on whatever is on top
    // With no window to cover, the links and life-cycle calls below still happen, but no view is
    // added.
    std::shared_ptr<Window> window = host->isViewLoaded() ? host->view()->window() : nullptr;
    host->presented_ = vc;
    vc->presenting_ = host;
    vc->beingPresented_ = true;
    if (window) {
        vc->view()->setFrame(window->bounds());
        window->addSubview(vc->view());
        // The screen now covered gives up the keyboard (and the keyboard goes down).
        if (auto focus = View::currentFirstResponder();
            focus && focus->window() == window && !focus->isDescendantOfView(vc->view().get()))
            focus->resignFirstResponder();
    }
    // The covered screen gets its disappear calls although its view stays in the window beneath
    // the new one.
    if (host->appeared_) host->notifyDisappear(animated);
    vc->notifyAppear(animated);
    vc->beingPresented_ = false;
    Animation::animate(animated ? Animation::kTransitionDuration : 0, {}, [completion](bool) {
        if (completion) completion();
    });
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    auto root = rootAncestor();
    // With A presenting B and B presenting C, a call on A takes away B and C, a call on B takes
    // away C, and a call on C takes away C itself.
    std::shared_ptr<ViewController> target = root->presented_ ? root->presented_ : root;
    auto presenter = target->presenting_.lock();
    if (!presenter) {
        // A screen shown in a popover closes its popover.
        if (auto popover = PopoverController::containing(*target)) popover->dismissPopoverAnimated(animated);
        if (completion) completion();
        return;
    }
    auto keep = target;
    // Removing C from B gives B its appear calls, which is why appeared_ is tested after this
    // step: B then gets matching disappear calls before it goes too.
    if (target->presented_) target->presented_->dismissViewController(false);  // anything on top goes first
    target->beingDismissed_ = true;
    if (target->appeared_) target->notifyDisappear(animated);
    if (target->isViewLoaded()) target->view()->removeFromSuperview();
    // Drops the presenter's owning reference; target keeps the screen alive for the lines that
    // follow.
    presenter->presented_.reset();
    target->presenting_.reset();
    target->beingDismissed_ = false;
    // Runs after the links are cleared, so the presenter's appear calls already find nothing
    // presented over it.
    presenter->notifyAppear(animated);
    Animation::animate(animated ? Animation::kTransitionDuration : 0, {}, [completion](bool) {
        if (completion) completion();
    });
}

void ViewController::notifyAppear(bool animated) {
    // Repeated calls end here, so callers such as Window::makeKeyAndVisible() need not check
    // first.
    if (appeared_) return;
    // The life-cycle calls are overridable and may drop the last reference to this screen.
    auto keep = shared_from_this();
    view();
    viewWillAppear(animated);
    appeared_ = true;
    viewDidAppear(animated);
    // On appearing the container goes before its children; on disappearing the children go first.
    // The list is returned by value, so a child that changes the selection does not disturb the
    // loop.
    for (auto& child : visibleChildViewControllers()) child->notifyAppear(animated);
}

void ViewController::notifyDisappear(bool animated) {
    if (!appeared_) return;
    auto keep = shared_from_this();
    for (auto& child : visibleChildViewControllers()) child->notifyDisappear(animated);
    viewWillDisappear(animated);
    appeared_ = false;
    viewDidDisappear(animated);
}

void ViewController::notifyWillRotate(InterfaceOrientation to, double duration) {
    willRotateToInterfaceOrientation(to, duration);
    for (auto& child : visibleChildViewControllers()) child->notifyWillRotate(to, duration);
    // Rotation goes on to presented screens as well, and covered ones beneath them are told too,
    // since appeared_ is not consulted.
    if (presented_) presented_->notifyWillRotate(to, duration);
}

void ViewController::notifyDidRotate(InterfaceOrientation from) {
    didRotateFromInterfaceOrientation(from);
    for (auto& child : visibleChildViewControllers()) child->notifyDidRotate(from);
    if (presented_) presented_->notifyDidRotate(from);
}

}  // namespace platform::ui
