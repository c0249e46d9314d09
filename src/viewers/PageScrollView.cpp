#include "viewers/PageScrollView.h"

#include <cmath>

#include "platform/ui/views/Control.h"

namespace ui = platform::ui;

void PageScrollView::createButtons(int64_t pageCount) {
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    std::weak_ptr<PageScrollView> weak =
        std::static_pointer_cast<PageScrollView>(std::static_pointer_cast<ui::View>(shared_from_this()));
    for (int64_t i = 0; i < pageCount; ++i) {
        auto b = ui::Button::create(ui::ButtonType::Custom, {{kButtonStep * double(i), 0}, {kButtonSide, kButtonSide}});
        b->setTag(kButtonTagBase + i);
        b->setTitle(std::to_string(i + 1));
        b->setTitleColor(platform::Color::whiteColor());
        b->setBorder(2, platform::Color::gray(1.0 / 3.0));
        b->setBackgroundColor(platform::Color::blackColor());
        b->addTarget(ui::TouchDown, [weak](ui::Control& sender) {
            if (auto self = weak.lock()) self->touchesShouldBegin(sender);
        });
        addSubview(b);
        buttons_.push_back(b);
    }
}

std::shared_ptr<ui::Button> PageScrollView::buttonForIndex(int64_t index) const {
    if (index < 0 || index >= int64_t(buttons_.size())) return nullptr;
    return buttons_[size_t(index)];
}

bool PageScrollView::touchesShouldBegin(ui::View& view) {
    if (auto button = dynamic_cast<ui::Button*>(&view))
        if (auto d = delegate_.lock()) d->clickPageScrollPage(*button);
    return true;
}

bool PageScrollView::touchesShouldCancelInContentView(ui::View& view) const {
    return dynamic_cast<ui::Button*>(&view) != nullptr;
}

void PageScrollView::describe(std::string& out, int indent) const {
    if (isHidden() || alpha() < 0.01) return;
    out.append(size_t(indent) * 2, ' ');
    out += "Pages";
    const platform::Rect visible = bounds();
    for (const auto& b : buttons_) {
        if (!b->frame().intersects(visible)) continue;
        const bool current = b->backgroundColor() == platform::Color::lightGrayColor();
        out += current ? " [" + b->currentTitle() + "]" : " " + b->currentTitle();
    }
    out += "\n";
}
