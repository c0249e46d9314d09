// NavigationBar.h — the bar along the top of a navigation stack: the back button, the top
// screen's left items, its title (or title view) and its right items, each in a place of its own
// that a tap reaches through the window. It follows the top screen's navigation item on every
// layout pass, so a screen only sets its items. Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/controllers/BarItemView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

class NavigationController;

class NavigationBar : public View {
public:
    explicit NavigationBar(std::weak_ptr<NavigationController> owner) : owner_(std::move(owner)) {}

    // The back button's place; none when the top screen shows no back button.
    std::shared_ptr<BarItemView> backButton() const { return back_; }
    // Every item's place: back, left, right.
    std::vector<std::shared_ptr<BarItemView>> itemViews() const;

    void layoutSubviews() override;
    std::string className() const override { return "NavigationBar"; }
    // "Nav: <[Back] "Title" [Done]": the whole bar on one line.
    void describe(std::string& out, int indent) const override;

protected:
    bool laysOutEveryPass() const override { return true; }

private:
    void rebuild();

    std::weak_ptr<NavigationController> owner_;
    // What the views were made from: rebuilt only when it changes.
    std::vector<std::shared_ptr<BarButtonItem>> shownItems_;
    std::shared_ptr<View> shownTitleView_;
    std::shared_ptr<BarItemView> back_;
    std::vector<std::shared_ptr<BarItemView>> left_;
    std::vector<std::shared_ptr<BarItemView>> right_;
};

}  // namespace platform::ui
