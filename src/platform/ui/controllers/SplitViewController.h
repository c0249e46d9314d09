// SplitViewController.h — a container of two screens side by side: the primary (a list) and the
// secondary (the detail). On a window narrower than 768 points it is collapsed: only the primary
// shows, and a detail shown is pushed onto the primary's navigation stack. Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/controllers/ViewController.h"

namespace platform::ui {

class SplitViewController;

enum class SplitViewControllerDisplayMode { Automatic = 0, PrimaryHidden = 1, AllVisible = 2, PrimaryOverlay = 3 };

class SplitViewControllerDelegate {
public:
    virtual ~SplitViewControllerDelegate() = default;
    // True when the delegate showed the detail itself.
    virtual bool showDetailViewController(SplitViewController&, const std::shared_ptr<ViewController>&,
                                          ViewController*) {
        return false;
    }
    // True when the delegate took care of the secondary as the container collapses.
    virtual bool collapseSecondaryViewController(SplitViewController&, ViewController& secondary,
                                                 ViewController& primary) {
        (void)secondary, (void)primary;
        return false;
    }
};

class SplitViewController : public ViewController {
public:
    static constexpr double kPrimaryWidth = 320;
    static constexpr double kCollapseWidth = 768;

    static std::shared_ptr<SplitViewController> create() { return std::make_shared<SplitViewController>(); }

    void setDelegate(std::weak_ptr<SplitViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<SplitViewControllerDelegate> delegate() const { return delegate_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return screens_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> screens);
    SplitViewControllerDisplayMode preferredDisplayMode() const { return displayMode_; }
    void setPreferredDisplayMode(SplitViewControllerDisplayMode mode) { displayMode_ = mode; }
    bool isCollapsed() const;
    // Shows `screen` as the detail (after asking the delegate).
    void showDetailViewController(const std::shared_ptr<ViewController>& screen, ViewController* sender);

    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> visibleChildViewControllers() const override;
    std::string className() const override { return "SplitViewController"; }

private:
    void layoutScreens();
    std::weak_ptr<SplitViewControllerDelegate> delegate_;
    std::vector<std::shared_ptr<ViewController>> screens_;
    SplitViewControllerDisplayMode displayMode_ = SplitViewControllerDisplayMode::Automatic;
};

}  // namespace platform::ui
