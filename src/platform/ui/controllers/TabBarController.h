// TabBarController.h — screens side by side behind a bar of tabs; one is selected and shown. The
// tab bar is a view of the controller's view, in front of the selected screen's view. Main thread
// only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controllers/TabBar.h"
#include "platform/ui/controllers/ViewController.h"

namespace platform::ui {

class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelectViewController(TabBarController&, ViewController&) { return true; }
    virtual void didSelectViewController(TabBarController&, ViewController&) {}
};

class TabBarController : public ViewController {
public:
    static constexpr double kTabBarHeight = 49;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated = false);
    // -1 when there are no tabs.
    int64_t selectedIndex() const { return selected_; }
    // Selects from code: no delegate calls.
    void setSelectedIndex(int64_t index);
    std::shared_ptr<ViewController> selectedViewController() const;
    // The user taps tab `index`: the delegate may refuse; is told after.
    bool tapTab(int64_t index);
    void setDelegate(std::weak_ptr<TabBarControllerDelegate> d) { delegate_ = std::move(d); }
    // The bar hides while the selected stack's top screen asks for it.
    bool isTabBarHidden() const;
    // "Tabs: [*PhotoLibrary*] [Sharing] [Preferences]"; empty while hidden.
    std::string describeTabBar() const;
    // The tab titles as the bar shows them (without badges).
    std::vector<std::string> tabTitles() const;
    // The bar (made with the controller's view).
    std::shared_ptr<TabBar> tabBar();

    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> visibleChildViewControllers() const override;

    // The selected screen answers the rotation questions.
    bool shouldAutorotate() override;
    uint32_t supportedInterfaceOrientations() override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) override;

private:
    void show(const std::shared_ptr<ViewController>& old);

    std::vector<std::shared_ptr<ViewController>> tabs_;
    std::shared_ptr<TabBar> tabBar_;
    int64_t selected_ = -1;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace platform::ui
