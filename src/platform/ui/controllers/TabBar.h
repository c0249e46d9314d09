// TabBar.h — the bar of tabs along the bottom of a tab bar controller's view: one button per tab,
// each a place of its own that a tap reaches through the window. It follows its controller's tabs
// on every layout pass and takes no touches while the controller hides it. Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/views/Control.h"

namespace platform::ui {

class TabBarController;

// One tab's place in the bar; a tap selects the tab as the user's tap does (the controller's
// delegate may refuse it).
class TabBarButton : public Control {
public:
    TabBarButton(std::weak_ptr<TabBarController> owner, int64_t index) : owner_(std::move(owner)), index_(index) {}
    int64_t index() const { return index_; }
    bool touchUpInside() override;
    std::string className() const override { return "TabBarButton"; }

private:
    std::weak_ptr<TabBarController> owner_;
    int64_t index_;
};

class TabBar : public View {
public:
    explicit TabBar(std::weak_ptr<TabBarController> owner) : owner_(std::move(owner)) {}

    std::shared_ptr<TabBarController> controller() const { return owner_.lock(); }
    // The tabs' places in tab order.
    const std::vector<std::shared_ptr<TabBarButton>>& buttons() const { return buttons_; }
    // Shown: not hidden, and the controller does not hide the bar for the screen on top.
    bool isShown() const;

    void layoutSubviews() override;
    std::shared_ptr<View> hitTest(Point point) override;
    std::string className() const override { return "TabBar"; }
    // "Tabs: [*Photos*] [Sharing]": the whole bar on one line.
    void describe(std::string& out, int indent) const override;

protected:
    bool laysOutEveryPass() const override { return true; }

private:
    std::weak_ptr<TabBarController> owner_;
    std::vector<std::shared_ptr<TabBarButton>> buttons_;
};

}  // namespace platform::ui
