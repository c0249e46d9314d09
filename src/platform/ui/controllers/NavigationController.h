// NavigationController.h — a stack of screens under a navigation bar, with an optional toolbar
// showing the top screen's toolbar items. Both bars are views of the stack's view (the bar above
// the top screen's view, the toolbar below it), so touches reach them through the window like any
// other view. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controllers/NavigationBar.h"
#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/controllers/ViewController.h"

namespace platform::ui {

class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController&, ViewController&, bool animated) { (void)animated; }
    virtual void didShowViewController(NavigationController&, ViewController&, bool animated) { (void)animated; }
};

// The rotation answers of every navigation stack, when the application sets its own; without
// them a stack answers as any screen does.
class NavigationRotationRules {
public:
    virtual ~NavigationRotationRules() = default;
    virtual bool shouldAutorotate(NavigationController& nav) = 0;
    virtual uint32_t supportedInterfaceOrientations(NavigationController& nav) = 0;
    virtual bool shouldAutorotateToInterfaceOrientation(NavigationController& nav, InterfaceOrientation o) = 0;
};

class NavigationController : public ViewController {
public:
    static constexpr double kNavigationBarHeight = 44;
    static constexpr double kToolbarHeight = 44;

    static std::shared_ptr<NavigationController> create(const std::shared_ptr<ViewController>& root);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    // The top screen, or what it presents.
    std::shared_ptr<ViewController> visibleViewController() const;
    void pushViewController(const std::shared_ptr<ViewController>& vc, bool animated);
    // Pops the top screen; none when only the root is left.
    std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& vc,
                                                                     bool animated);
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated);

    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool animated = false);
    // The toolbar, showing the top screen's toolbar items.
    std::shared_ptr<Toolbar> toolbar();
    // The navigation bar (made with the stack's view).
    std::shared_ptr<NavigationBar> navigationBar();
    const ImageRef& navigationBarBackgroundImage() const { return barBackground_; }
    void setNavigationBarBackgroundImage(ImageRef image) { barBackground_ = std::move(image); }
    const Color& navigationBarTitleColor() const { return barTitleColor_; }
    void setNavigationBarTitleColor(const Color& c) { barTitleColor_ = c; }
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { delegate_ = std::move(d); }

    // The back item shown for the top screen (none at the root or when it has its own left item);
    // the same item while the top screen and the back title stay.
    std::shared_ptr<BarButtonItem> backItem();
    // "Nav: [Back] "Title" [Done]"; empty while the bar is hidden.
    std::string describeNavigationBar();

    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> visibleChildViewControllers() const override;

    // The rules every navigation stack of the process answers by (none: the screen defaults).
    static void setRotationRules(std::shared_ptr<NavigationRotationRules> rules);
    static std::shared_ptr<NavigationRotationRules> rotationRules();
    bool shouldAutorotate() override;
    uint32_t supportedInterfaceOrientations() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) override;

private:
    void showTop(const std::shared_ptr<ViewController>& old, bool animated, bool pushing);
    Rect contentFrame();

    std::vector<std::shared_ptr<ViewController>> stack_;
    bool barHidden_ = false;
    bool toolbarHidden_ = true;
    std::shared_ptr<Toolbar> toolbar_;
    std::shared_ptr<NavigationBar> navigationBar_;
    std::shared_ptr<BarButtonItem> backItem_;
    std::weak_ptr<ViewController> backItemFor_;
    ImageRef barBackground_;
    Color barTitleColor_ = Color::blackColor();
    std::weak_ptr<NavigationControllerDelegate> delegate_;
};

}  // namespace platform::ui
