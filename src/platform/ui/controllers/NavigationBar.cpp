/*
 * Mirrors the top screen's navigation item as a row of item views with the title view between the
 * two sides. Each layout pass calls rebuild(), which asks the owning controller for the back item
 * and the top screen's items and remakes the views only if that set changed; the frames are then
 * worked out afresh. The bar holds its controller weakly and shows no items once it is gone.
 */
#include "platform/ui/controllers/NavigationBar.h"

#include <algorithm>

#include "platform/ui/controllers/NavigationController.h"

namespace platform::ui {

namespace {
constexpr double kMargin = 6;
}  // namespace

std::vector<std::shared_ptr<BarItemView>> NavigationBar::itemViews() const {
    std::vector<std::shared_ptr<BarItemView>> out;
    if (back_) out.push_back(back_);
    out.insert(out.end(), left_.begin(), left_.end());
    out.insert(out.end(), right_.begin(), right_.end());
    return out;
}

void NavigationBar::rebuild() {
    auto nav = owner_.lock();
    auto top = nav ? nav->topViewController() : nullptr;
    std::vector<std::shared_ptr<BarButtonItem>> items;
    std::shared_ptr<BarButtonItem> back = nav ? nav->backItem() : nullptr;
    // Slot 0 is kept for the back item even when it is null. With no back item, A on the left and
    // B on the right, the list is {null, A, null, B}; the second null makes a move from one side
    // to the other count as a change.
    items.push_back(back);
    std::shared_ptr<View> titleView;
    if (top) {
        auto& item = top->navigationItem();
        items.insert(items.end(), item.leftBarButtonItems().begin(), item.leftBarButtonItems().end());
        items.push_back(nullptr);  // between the left and the right items
        items.insert(items.end(), item.rightBarButtonItems().begin(), item.rightBarButtonItems().end());
        titleView = item.titleView();
    }
    // Compares pointers, not contents. A new title in the same item keeps its view, and the layout
    // still picks up the new width. It relies on backItem() returning the same object from pass to
    // pass.
    if (items == shownItems_ && titleView == shownTitleView_) return;

    // Must run before the members are cleared, because itemViews() reads them.
    for (auto& v : itemViews()) v->removeFromSuperview();
    if (shownTitleView_ && shownTitleView_->superview().get() == this) shownTitleView_->removeFromSuperview();
    back_.reset();
    left_.clear();
    right_.clear();
    shownItems_ = items;
    shownTitleView_ = titleView;
    if (back) back_ = BarItemView::create(back);
    bool right = false;
    for (size_t i = 1; i < items.size(); ++i) {
        if (!items[i]) {
            right = true;
            continue;
        }
        (right ? right_ : left_).push_back(BarItemView::create(items[i]));
    }
    for (auto& v : itemViews()) addSubview(v);
    if (titleView) addSubview(titleView);
}

void NavigationBar::layoutSubviews() {
    rebuild();
    const double h = bounds().height(), w = bounds().width();
    // The left side from the left edge, the right side from the right edge, the title between.
    std::vector<std::shared_ptr<BarItemView>> leftSide;
    if (back_) leftSide.push_back(back_);
    leftSide.insert(leftSide.end(), left_.begin(), left_.end());
    double leftWidth = 0, rightWidth = 0;
    for (auto& v : leftSide) leftWidth += v->preferredWidth();
    for (auto& v : right_) rightWidth += v->preferredWidth();
    const double room = std::max(0.0, w - 2 * kMargin);
    // Both sides shrink by one factor. In a bar 320 wide the room is 308; sides of 200 and 240
    // give 308 / 440 = 0.7, so 140 and 168, and they meet at x = 146.
    const double scale =
        leftWidth + rightWidth > room && leftWidth + rightWidth > 0 ? room / (leftWidth + rightWidth) : 1;
    layoutBarItems(leftSide, kMargin, kMargin + leftWidth * scale, h);
    layoutBarItems(right_, w - kMargin - rightWidth * scale, w - kMargin, h);
    if (shownTitleView_) {
        const double left = kMargin + leftWidth * scale, right = w - kMargin - rightWidth * scale;
        Rect f = shownTitleView_->frame();
        // The title view is centred in the gap, not in the bar. With sides of 60 and 50 in a width
        // of 320 the gap runs from 66 to 264, so a view 100 wide starts at 115.
        double tw = std::min(f.width() > 0 ? f.width() : right - left, std::max(0.0, right - left));
        double th = std::min(f.height() > 0 ? f.height() : h, h);
        shownTitleView_->setFrame({left + (right - left - tw) / 2, (h - th) / 2, tw, th});
    }
}

void NavigationBar::describe(std::string& out, int indent) const {
    if (isHidden() || alpha() < 0.01) return;
    auto nav = owner_.lock();
    if (!nav) return;
    out.append(static_cast<size_t>(indent) * 2, ' ');
    out += nav->describeNavigationBar();
    out += '\n';
}

}  // namespace platform::ui
