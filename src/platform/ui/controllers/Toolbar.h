// Toolbar.h — a bar of items along the bottom of a screen.
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/views/ImageRef.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

class Toolbar : public View {
public:
    using View::View;
    static std::shared_ptr<Toolbar> create(Rect frame = {}) { return std::make_shared<Toolbar>(frame); }

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false) {
        (void)animated;
        items_ = std::move(items);
    }
    const ImageRef& backgroundImage() const { return background_; }
    void setBackgroundImage(ImageRef image) { background_ = std::move(image); }
    int64_t barStyle() const { return barStyle_; }
    void setBarStyle(int64_t s) { barStyle_ = s; }

    std::string className() const override { return "Toolbar"; }
    std::string describeSelf() const override {
        std::string out = "Toolbar";
        for (auto& item : items_) out += " " + item->describe();
        return out;
    }

private:
    std::vector<std::shared_ptr<BarButtonItem>> items_;
    ImageRef background_;
    int64_t barStyle_ = 0;
};

}  // namespace platform::ui
