/*
 * Keeps a scrolling strip of numbered buttons in step with its scroll offset, over a map from page
 * index to button. Each layout pass works out a half-open range of indexes around the visible
 * part, drops the buttons outside it and makes the missing ones. currentPage_ outlives the
 * buttons, so a button made later still gets the right colour. A touch goes from the button's
 * target to touchesShouldBegin and on to the delegate.
 */
#include "viewers/PageScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/views/Control.h"

namespace ui = platform::ui;

// The current page is pulled into the new range (page 9 of a strip cut to 5 becomes 4), and the
// direct layout call makes the buttons exist on return. A count of zero or less leaves the strip
// empty.
void PageScrollView::createButtons(int64_t pageCount) {
    for (auto& [index, b] : buttons_) b->removeFromSuperview();
    buttons_.clear();
    pageCount_ = std::max<int64_t>(0, pageCount);
    currentPage_ = std::clamp<int64_t>(currentPage_, 0, std::max<int64_t>(0, pageCount_ - 1));
    layoutSubviews();
}

platform::Rect PageScrollView::buttonFrame(int64_t index) {
    return {{kButtonStep * double(index), 0}, {kButtonSide, kButtonSide}};
}

// The strip must already be owned by a shared_ptr. The touch handler holds it weakly, since the
// strip owns the button and a strong capture would form a cycle.
std::shared_ptr<ui::Button> PageScrollView::makeButton(int64_t index) {
    std::weak_ptr<PageScrollView> weak =
        std::static_pointer_cast<PageScrollView>(std::static_pointer_cast<ui::View>(shared_from_this()));
    auto b = ui::Button::create(ui::ButtonType::Custom, buttonFrame(index));
    b->setTag(kButtonTagBase + index);
    b->setTitle(std::to_string(index + 1));
    b->setTitleColor(platform::Color::whiteColor());
    b->setBorder(2, platform::Color::gray(1.0 / 3.0));
    b->setBackgroundColor(index == currentPage_ ? platform::Color::lightGrayColor() : platform::Color::blackColor());
    b->addTarget(ui::TouchDown, [weak](ui::Control& sender) {
        if (auto self = weak.lock()) self->touchesShouldBegin(sender);
    });
    addSubview(b);
    buttons_.emplace(index, b);
    return b;
}

// A button made here for a far page lasts only until the next layout pass, which drops it.
std::shared_ptr<ui::Button> PageScrollView::buttonForIndex(int64_t index) {
    if (index < 0 || index >= pageCount_) return nullptr;
    if (auto it = buttons_.find(index); it != buttons_.end()) return it->second;
    return makeButton(index);
}

void PageScrollView::setCurrentPage(int64_t index) {
    // The old button is darkened before currentPage_ is overwritten. A page without a button needs
    // no work, as makeButton picks the colour later.
    if (auto old = buttons_.find(currentPage_); old != buttons_.end() && currentPage_ != index)
        old->second->setBackgroundColor(platform::Color::blackColor());
    currentPage_ = index;
    if (auto now = buttons_.find(index); now != buttons_.end())
        now->second->setBackgroundColor(platform::Color::lightGrayColor());
}

void PageScrollView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // The pages in sight, and a strip's width on either side: a short drag or a jump to a
    // neighbouring screenful finds its buttons there.
    const double width = std::max(bounds().width(), kButtonStep);
    // At width 320 and offset 540 this spans 220 to 1180, so first is 4 and last is 23: buttons 4
    // to 22.
    const double left = contentOffset().x - width, right = contentOffset().x + 2 * width;
    const int64_t first = std::max<int64_t>(0, int64_t(std::floor(left / kButtonStep)));
    const int64_t last = std::min<int64_t>(pageCount_, int64_t(std::ceil(right / kButtonStep)) + 1);
    for (auto it = buttons_.begin(); it != buttons_.end();) {
        if (it->first >= first && it->first < last) {
            ++it;
            continue;
        }
        it->second->removeFromSuperview();
        it = buttons_.erase(it);
    }
    for (int64_t i = first; i < last; ++i)
        if (!buttons_.count(i)) makeButton(i);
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
    for (const auto& [index, b] : buttons_) {
        if (!b->frame().intersects(visible)) continue;
        // The bracketed page is read from the button's colour, so the text shows what is on screen
        // and not what currentPage_ holds.
        const bool current = b->backgroundColor() == platform::Color::lightGrayColor();
        out += current ? " [" + b->currentTitle() + "]" : " " + b->currentTitle();
    }
    out += "\n";
}
