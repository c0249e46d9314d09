/*
 * Three sliders hold the parts of one opaque colour, and color_ mirrors them. setColor writes from
 * the colour to the sliders; sliderChanged goes the other way and then tells the delegate. Views
 * must come from create, since build needs a shared owner.
 */
#include "app/preferences/ColorPickerView.h"

namespace ui = platform::ui;

namespace {
constexpr double kRowHeight = 44;
constexpr double kLabelWidth = 60;
const char* const kNames[3] = {"Red", "Green", "Blue"};
}  // namespace

std::shared_ptr<ColorPickerView> ColorPickerView::create(platform::Rect frame) {
    auto view = std::make_shared<ColorPickerView>(frame);
    view->build();
    return view;
}

void ColorPickerView::build() {
    // shared_from_this works only once a shared pointer owns the view, so this cannot move into
    // the constructor.
    std::weak_ptr<ui::View> weak = shared_from_this();
    for (size_t i = 0; i < 3; ++i) {
        labels_[i] = ui::Label::create();
        labels_[i]->setText(kNames[i]);
        addSubview(labels_[i]);
        sliders_[i] = ui::Slider::create();
        sliders_[i]->setRange(0, 1);
        sliders_[i]->setTag(int64_t(i + 1));
        sliders_[i]->addTarget(ui::ValueChanged, [weak](ui::Control&) {
            if (auto self = std::static_pointer_cast<ColorPickerView>(weak.lock())) self->sliderChanged();
        });
        addSubview(sliders_[i]);
    }
    layoutSubviews();
    setColor(color_);
}

void ColorPickerView::layoutSubviews() {
    const double w = bounds().width();
    for (size_t i = 0; i < 3; ++i) {
        const double y = double(i) * kRowHeight;
        // The checks allow a layout before build has filled the arrays. At a width of 320 the
        // sliders start at 80 and are 230 wide, leaving 10 at the right.
        if (labels_[i]) labels_[i]->setFrame({10, y, kLabelWidth, kRowHeight});
        if (sliders_[i]) sliders_[i]->setFrame({20 + kLabelWidth, y, std::max(0.0, w - kLabelWidth - 30), kRowHeight});
    }
}

void ColorPickerView::setColor(const platform::Color& color) {
    // Any transparency passed in is dropped.
    color_ = {color.red, color.green, color.blue, 1.0};
    const double parts[3] = {color_.red, color_.green, color_.blue};
    for (size_t i = 0; i < 3; ++i)
        if (sliders_[i]) sliders_[i]->setValue(parts[i]);
}

void ColorPickerView::sliderChanged() {
    color_ = {sliders_[0]->value(), sliders_[1]->value(), sliders_[2]->value(), 1.0};
    // Keeps the view alive should the delegate release it during the call.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->colorPickerViewDidPickColor(*this, color_);
}
