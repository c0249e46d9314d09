#include "editor/screen/EditorPositionSlider.h"

#include <algorithm>

namespace ui = platform::ui;

void EditorPositionSlider::updateButton() {
    const auto text = screen_.visibleText();
    if (!button_ || !text) return;
    button_->setEnabled(!(text->range.location == 0 && text->range.end() >= text->length));
}

void EditorPositionSlider::toggle() {
    if (isShown()) hide();
    else show();
}

void EditorPositionSlider::show() {
    auto host = screen_.sliderHost();
    if (!host) return;
    const platform::Rect b = host->bounds();
    slider_ = ui::Slider::create({10, b.height() - 40, b.width() - 20, 30});
    slider_->setRange(0, 100);
    slider_->setValue(0);
    // The slider lives as long as the screen that owns it: its control reaches both through one pointer.
    std::weak_ptr<EditorPositionSlider> weak;
    if (auto owner = screen_.owner()) weak = std::shared_ptr<EditorPositionSlider>(owner, this);
    slider_->addTarget(ui::ValueChanged, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->slid();
    });
    follow();
    host->addSubview(slider_);
}

void EditorPositionSlider::hide() {
    if (slider_) slider_->removeFromSuperview();
    slider_.reset();
}

void EditorPositionSlider::follow() {
    const auto text = slider_ ? screen_.visibleText() : std::nullopt;
    if (!text) return;
    const double length = static_cast<double>(text->length);
    if (slider_->maximumValue() != length) slider_->setRange(0, length);
    const uint64_t location = text->range.found() ? text->range.location : 0;
    slider_->setValue(std::min(static_cast<double>(location + text->range.length / 2), length));
}

void EditorPositionSlider::slid() {
    if (!slider_) return;
    screen_.scrollToCharacter(static_cast<uint64_t>(std::max(0.0, slider_->value())));
}
