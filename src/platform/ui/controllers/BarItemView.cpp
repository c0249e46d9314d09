/*
 * Wraps one bar button item in a touchable control and spreads a row of such controls along a bar.
 * layoutBarItems() asks the views for preferredWidth(), sets their frames and lays them out at
 * once; layoutSubviews() then centres a custom view in the place it got. A touch ends in
 * touchUpInside(), which hands it to the item.
 */
#include "platform/ui/controllers/BarItemView.h"

#include <algorithm>

#include "platform/graphics/Font.h"
#include "platform/ui/views/TextMetrics.h"

namespace platform::ui {

namespace {
constexpr double kMinimumWidth = 30;
constexpr double kTitlePadding = 16;
}  // namespace

BarItemView::BarItemView(std::shared_ptr<BarButtonItem> item) : item_(std::move(item)) {
    // Spaces only take room.
    if (item_->isSpace()) setUserInteractionEnabled(false);
}

std::shared_ptr<BarItemView> BarItemView::create(std::shared_ptr<BarButtonItem> item) {
    auto view = std::make_shared<BarItemView>(std::move(item));
    if (const auto& custom = view->item_->customView()) view->addSubview(custom);
    return view;
}

// An explicit width beats the custom view, and a title beats the picture. A title 10 wide gives
// max(30, 10 + 16) = 30, one 40 wide gives 56.
double BarItemView::preferredWidth() const {
    if (item_->isFlexibleSpace()) return 0;
    if (item_->width() > 0) return item_->width();
    if (const auto& custom = item_->customView()) return std::max(kMinimumWidth, custom->frame().width());
    if (item_->isSpace()) return 0;
    std::string title = item_->title();
    if (title.empty()) return std::max(kMinimumWidth, item_->image().size.width);
    return std::max(kMinimumWidth, TextMetrics::sizeOfText(title, Font::systemFont(15)).width + kTitlePadding);
}

bool BarItemView::touchUpInside() {
    // A disabled item swallows the touch; a custom view that did not take it leaves it here.
    if (item_->customView()) return true;
    // The action may drop this view and its item, so a local reference keeps the item alive until
    // tap() returns.
    auto keep = item_;
    item_->tap();
    return true;
}

void BarItemView::layoutSubviews() {
    if (const auto& custom = item_->customView()) {
        if (custom->superview().get() != this) addSubview(custom);
        Rect b = bounds();
        Rect f = custom->frame();
        double w = std::min(f.width() > 0 ? f.width() : b.width(), b.width());
        double h = std::min(f.height() > 0 ? f.height() : b.height(), b.height());
        custom->setFrame({(b.width() - w) / 2, (b.height() - h) / 2, w, h});
    }
}

void layoutBarItems(const std::vector<std::shared_ptr<BarItemView>>& views, double left, double right, double height) {
    double fixed = 0;
    int flexible = 0;
    for (auto& v : views) {
        if (v->item()->isFlexibleSpace()) ++flexible;
        else fixed += v->preferredWidth();
    }
    const double room = std::max(0.0, right - left);
    // Fixed widths 80 and 120 in a room of 100 give a scale of 0.5, so 40 and 60. With 30 and 50
    // in a room of 200, two flexible spaces get 60 each.
    const double scale = fixed > room && fixed > 0 ? room / fixed : 1.0;
    const double flexWidth = flexible > 0 ? std::max(0.0, room - fixed * scale) / flexible : 0;
    double x = left;
    for (auto& v : views) {
        double w = v->item()->isFlexibleSpace() ? flexWidth : v->preferredWidth() * scale;
        v->setFrame({x, 0, w, height});
        v->layoutIfNeeded();
        x += w;
    }
}

}  // namespace platform::ui
