/*
 * Lays out a caption, a slider and a one-point white bottom line in code, once, from the size
 * given at creation. The stored transparency is read only then, and moving the slider stores
 * nothing here: the owner reaches it through progress().
 */
#include "app/preferences/TransparencyView.h"

#include "Common/Utils/media/BackgroundSettings.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "platform/graphics/Color.h"
#include "platform/ui/views/Label.h"

namespace ui = platform::ui;

TransparencyView::TransparencyView(platform::Rect frame) : View(frame) {}

std::shared_ptr<TransparencyView> TransparencyView::create(platform::Rect frame) {
    auto view = std::make_shared<TransparencyView>(frame);
    view->build();
    return view;
}

void TransparencyView::build() {
    const double w = bounds().width(), h = bounds().height();
    auto label = ui::Label::create({0, 0, 100, h});
    label->setAutoresizingMask(ui::FlexibleRightMargin);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setText(FileBundleLocalizedString("Transparency"));
    label->setFont(ui::Font::boldSystemFont(14));
    label->setBackgroundColor(platform::Color::clearColor());
    addSubview(label);

    // Starts where the label ends and leaves 5 points at the right: a 320 x 44 strip gives x 100,
    // y 7, width 215.
    progress_ = ui::Slider::create({100, (h - 30) / 2, w - 105, 30});
    progress_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleWidth);
    progress_->setRange(0, 1);
    progress_->setValue(BackgroundSettings::getSystemTransparency());
    addSubview(progress_);

    auto line = ui::View::create({0, h - 1, w, 1});
    line->setAutoresizingMask(ui::FlexibleWidth);
    line->setBackgroundColor(platform::Color::whiteColor());
    addSubview(line);
}
