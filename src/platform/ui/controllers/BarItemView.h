// BarItemView.h — the touchable place of one bar button item in a navigation bar or toolbar. A
// tap on it runs the item (nothing while the item is disabled); an item with a custom view shows
// that view inside, where it takes its own touches. The bar describes its items in its one line,
// so this view adds nothing to the screen dump. Main thread only.
#pragma once
#include <memory>

#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/views/Control.h"

namespace platform::ui {

class BarItemView : public Control {
public:
    explicit BarItemView(std::shared_ptr<BarButtonItem> item);
    static std::shared_ptr<BarItemView> create(std::shared_ptr<BarButtonItem> item);

    const std::shared_ptr<BarButtonItem>& item() const { return item_; }
    // The width the item asks for: its own width, its custom view's, or its title's or picture's.
    double preferredWidth() const;

    bool touchUpInside() override;
    void layoutSubviews() override;
    std::string className() const override { return "BarButtonItem"; }
    void describe(std::string&, int) const override {}

private:
    std::shared_ptr<BarButtonItem> item_;
};

// Places `views` side by side in [left, right] of a bar `height` high, at their preferred widths;
// flexible spaces share what is left over, and when the fixed widths do not fit they shrink in
// proportion, so that no two items overlap.
void layoutBarItems(const std::vector<std::shared_ptr<BarItemView>>& views, double left, double right, double height);

}  // namespace platform::ui
