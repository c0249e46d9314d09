/*
 * Builds a panel with a title row and one button per entry, lays it over the window and turns taps
 * into delegate calls. Instances come from create(), because the panel can only be added once a
 * shared pointer owns the popover. The popover itself fills the window, so a tap that neither a
 * button nor the panel takes ends in its own touchUpInside, which dismisses it. An entry tap only
 * reports and leaves the popover up.
 */
#include "platform/ui/controllers/Popover.h"

#include <algorithm>

#include "platform/ui/controllers/Window.h"

namespace platform::ui {

namespace {

// The panel keeps taps that hit no entry: only a tap outside it dismisses the popover.
class PopoverPanel : public View {
public:
    using View::View;
    bool touchUpInside() override { return true; }
    std::string describeSelf() const override { return {}; }
};

}  // namespace

Popover::Popover(std::string title, std::vector<std::string> entries)
    : title_(std::move(title)), entries_(std::move(entries)) {}

std::shared_ptr<Popover> Popover::create(std::string title, std::vector<std::string> entries) {
    auto popover = std::make_shared<Popover>(std::move(title), std::move(entries));
    popover->build();
    return popover;
}

void Popover::build() {
    // One row more than there are entries, for the title: three entries give 4 * 44 = 176 points.
    panel_ = std::make_shared<PopoverPanel>(Rect{0, 0, kPanelWidth, kEntryHeight * double(entries_.size() + 1)});
    panel_->setBackgroundColor(Color::whiteColor());
    auto titleLabel = Label::create({0, 0, kPanelWidth, kEntryHeight});
    titleLabel->setText(title_);
    titleLabel->setFont(Font::boldSystemFont(17));
    titleLabel->setTextAlignment(TextAlignment::Center);
    panel_->addSubview(titleLabel);
    for (size_t i = 0; i < entries_.size(); ++i) {
        auto button = Button::create(ButtonType::Custom, {0, kEntryHeight * double(i + 1), kPanelWidth, kEntryHeight});
        button->setTitle(entries_[i]);
        button->setTag(int64_t(i));
        // Captures a bare `this` because the popover owns the panel and, through it, the button; a
        // shared pointer stored here would be a cycle that keeps them all alive.
        button->addTarget(TouchUpInside, [this, i](Control&) {
            // The delegate may dismiss the popover and so release it: hold it for the call.
            auto self = std::static_pointer_cast<Popover>(shared_from_this());
            if (auto d = delegate_.lock()) d->popoverDidSelectEntry(*self, int64_t(i));
        });
        panel_->addSubview(button);
    }
    addSubview(panel_);
}

void Popover::presentFromPoint(Point point, Window& window) {
    setFrame(window.bounds());
    Rect r = panel_->frame();
    // The inner max keeps the upper limit from falling below 0, which std::clamp does not allow,
    // when the panel is larger than the window. In a window 1024 wide, a point at x = 900 moves
    // the panel to 1024 - 320 = 704.
    double x = std::clamp(point.x, 0.0, std::max(0.0, window.bounds().width() - r.width()));
    double y = std::clamp(point.y, 0.0, std::max(0.0, window.bounds().height() - r.height()));
    panel_->setFrame({x, y, r.width(), r.height()});
    window.addSubview(shared_from_this());
}

void Popover::dismissPopoverAnimated(bool animated) {
    (void)animated;
    removeFromSuperview();
}

bool Popover::touchUpInside() {
    // Removal may drop the last other reference, and the delegate is still handed *self
    // afterwards.
    auto self = std::static_pointer_cast<Popover>(shared_from_this());
    dismissPopoverAnimated(true);
    if (auto d = delegate_.lock()) d->popoverDidDismiss(*self);
    return true;
}

}  // namespace platform::ui
