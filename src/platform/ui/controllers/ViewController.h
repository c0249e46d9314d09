// ViewController.h — a screen: its view (loaded on first use), life-cycle calls, navigation item,
// toolbar items, rotation answers and modal presentation.
//
// Changes apply at once; "animated" only delays completions by the transition's duration on the
// main run loop. All calls on the main thread.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationItem.h"
#include "platform/ui/controllers/Orientation.h"
#include "platform/ui/controllers/TabBarItem.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

class NavigationController;
class TabBarController;

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController() = default;
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, made by loadView and then viewDidLoad on first use.
    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return static_cast<bool>(view_); }
    void setView(std::shared_ptr<View> view);

    // Life cycle, for subclasses; the base does nothing.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void didReceiveMemoryWarning() {}
    // Whether the screen is on screen (between its appear and disappear calls).
    bool isAppeared() const { return appeared_; }

    // Rotation: the platform asks these before it turns the interface.
    virtual bool shouldAutorotate() { return true; }
    virtual uint32_t supportedInterfaceOrientations();
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) {
        return (supportedInterfaceOrientations() & orientationMask(o)) != 0;
    }
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation to, double duration) {
        (void)to, (void)duration;
    }
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) { (void)from; }
    // The application's current interface orientation.
    InterfaceOrientation interfaceOrientation() const;
    // The size the screen asks for when shown in a popover; zero: the container's choice.
    Size preferredContentSize() const { return preferredContentSize_; }
    void setPreferredContentSize(Size size) { preferredContentSize_ = size; }
    // The screen's class as the platform names it; rules that single out one of the platform's
    // own screens (its print progress sheet) ask this.
    virtual std::string className() const { return "ViewController"; }

    // Title (also the navigation item's), navigation item, toolbar items, tab item.
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    NavigationItem& navigationItem() { return navigationItem_; }
    const std::vector<std::shared_ptr<BarButtonItem>>& toolbarItems() const { return toolbarItems_; }
    void setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    TabBarItem& tabBarItem() { return tabBarItem_; }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool on) { hidesBottomBar_ = on; }
    // Which edges the screen's content extends under when bars are translucent (a mask of top 1,
    // left 2, bottom 4, right 8; all by default). Recorded: the headless bars are opaque.
    int64_t edgesForExtendedLayout() const { return extendedEdges_; }
    void setEdgesForExtendedLayout(int64_t edges) { extendedEdges_ = edges; }
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated) { (void)animated, editing_ = editing; }

    // Containment: the container holding this screen, and the nearest navigation or tab container.
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();

    // Modal presentation from the outermost container of this screen; the presented view covers the
    // window. Completions run after the transition (at once when not animated).
    void presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this screen (or its container) presents, else this screen itself (a screen
    // shown in a popover closes the popover).
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const;
    std::shared_ptr<ViewController> presentingViewController() const;
    int64_t modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(int64_t s) { transitionStyle_ = s; }
    int64_t modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(int64_t s) { presentationStyle_ = s; }

    // True only during the transition's appear or disappear calls.
    bool isBeingPresented() const { return beingPresented_; }
    bool isBeingDismissed() const { return beingDismissed_; }
    bool isMovingToParentViewController() const { return movingTo_; }
    bool isMovingFromParentViewController() const { return movingFrom_; }

    // Run by containers, the window and the driver: the will and did calls of this screen and its
    // visible children.
    void notifyAppear(bool animated);
    void notifyDisappear(bool animated);
    void notifyWillRotate(InterfaceOrientation to, double duration);
    void notifyDidRotate(InterfaceOrientation from);
    void setMovingToParent(bool on) { movingTo_ = on; }
    void setMovingFromParent(bool on) { movingFrom_ = on; }
    // The children on screen now (the top of a stack, the selected tab).
    virtual std::vector<std::shared_ptr<ViewController>> visibleChildViewControllers() const { return {}; }
    // The outermost container of this screen.
    std::shared_ptr<ViewController> rootAncestor();

private:
    Size preferredContentSize_{};
    std::shared_ptr<View> view_;
    bool loading_ = false;
    bool appeared_ = false;
    std::string title_;
    NavigationItem navigationItem_;
    std::vector<std::shared_ptr<BarButtonItem>> toolbarItems_;
    TabBarItem tabBarItem_;
    bool hidesBottomBar_ = false;
    int64_t extendedEdges_ = 15;
    bool editing_ = false;
    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    int64_t transitionStyle_ = 0;
    int64_t presentationStyle_ = 0;
    bool beingPresented_ = false;
    bool beingDismissed_ = false;
    bool movingTo_ = false;
    bool movingFrom_ = false;
};

}  // namespace platform::ui
