// Toolbar.h — a bar of items along the bottom of a screen. Each item has its touchable place in
// the bar (BarItemView), so a tap reaches an item only where a finger could. Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/BarItemView.h"
#include "platform/ui/views/ImageRef.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

class Toolbar : public View {
public:
    using View::View;
    static std::shared_ptr<Toolbar> create(Rect frame = {}) { return std::make_shared<Toolbar>(frame); }

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    // Shows `items`; the same items again change nothing.
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    // The items' places, in the items' order.
    const std::vector<std::shared_ptr<BarItemView>>& itemViews() const { return itemViews_; }
    const ImageRef& backgroundImage() const { return background_; }
    void setBackgroundImage(ImageRef image) { background_ = std::move(image); }
    int64_t barStyle() const { return barStyle_; }
    void setBarStyle(int64_t s) { barStyle_ = s; }

    void layoutSubviews() override;
    std::string className() const override { return "Toolbar"; }
    // "Toolbar [Edit] ~ [Trash]": the whole bar on one line.
    std::string describeSelf() const override;
    void describe(std::string& out, int indent) const override;

private:
    std::vector<std::shared_ptr<BarButtonItem>> items_;
    std::vector<std::shared_ptr<BarItemView>> itemViews_;
    ImageRef background_;
    int64_t barStyle_ = 0;
};

}  // namespace platform::ui
