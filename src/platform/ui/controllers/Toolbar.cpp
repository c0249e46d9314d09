/*
 * Makes a touchable view for each item, lays these out between two side margins and describes the
 * bar as one line of text. New items replace all the views and ask for a layout, which then
 * positions them.
 */
#include "platform/ui/controllers/Toolbar.h"

#include "platform/ui/controllers/Window.h"

namespace platform::ui {

namespace {
constexpr double kMargin = 6;
}  // namespace

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    // Compares pointers, not contents: the same item objects in the same order keep their views.
    if (items == items_) return;
    for (auto& v : itemViews_) v->removeFromSuperview();
    itemViews_.clear();
    items_ = std::move(items);
    for (auto& item : items_) {
        if (!item) continue;
        itemViews_.push_back(BarItemView::create(item));
        addSubview(itemViews_.back());
    }
    setNeedsLayout();
}

void Toolbar::layoutSubviews() { layoutBarItems(itemViews_, kMargin, bounds().width() - kMargin, bounds().height()); }

std::string Toolbar::describeSelf() const {
    std::string out = "Toolbar";
    for (auto& item : items_) out += " " + item->describe();
    return out;
}

void Toolbar::describe(std::string& out, int indent) const {
    if (isHidden() || alpha() < 0.01) return;
    out.append(static_cast<size_t>(indent) * 2, ' ');
    // The keyboard hides the bar along the bottom edge: its items can be neither seen nor tapped.
    auto w = window();
    // The window is null while the bar is in none, and then the items are listed.
    out += w && w->isUnderKeyboard(*this) ? "Toolbar (under the keyboard)" : describeSelf();
    out += '\n';
}

}  // namespace platform::ui
