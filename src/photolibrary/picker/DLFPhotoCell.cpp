/*
 * Stacks a tile from an image view, a selection veil and a duration label, the last two added on
 * demand. The highlight flag is the shared state: the veil and the label's colour both follow it,
 * so selection and duration can be set in either order. Tiles must come from create(), as the bare
 * constructor leaves no image view for the other methods.
 */
#include "photolibrary/picker/DLFPhotoCell.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/graphics/Color.h"

namespace ui = platform::ui;

DLFPhotoCell::DLFPhotoCell(platform::Rect frame) : View(frame) {}

std::shared_ptr<DLFPhotoCell> DLFPhotoCell::create(platform::Rect frame) {
    auto cell = std::make_shared<DLFPhotoCell>(frame);
    cell->imageView_ = ui::ImageView::create(cell->bounds());
    cell->imageView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    cell->imageView_->setContentMode(2);  // aspect fill
    // Aspect fill overflows the square for any other picture shape; clipping keeps the excess off
    // neighbouring tiles.
    cell->imageView_->setClipsToBounds(true);
    cell->addSubview(cell->imageView_);
    return cell;
}

std::shared_ptr<ui::View> DLFPhotoCell::highlightedView() {
    if (!highlightedView_) {
        highlightedView_ = ui::View::create(imageView_->frame());
        highlightedView_->setBackgroundColor({1, 1, 1, 0.5});
        highlightedView_->setBorder(5, platform::Color::redColor());
        highlightedView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        highlightedView_->setHidden(!highlighted_);
        addSubview(highlightedView_);
    }
    return highlightedView_;
}

void DLFPhotoCell::setThumbnailImage(const platform::Image& image) {
    thumbnailImage_ = image;
    ui::ImageRef ref;
    if (!image.isNull()) {
        ref.image = std::make_shared<const platform::Image>(image);
        ref.size = image.size();
    }
    imageView_->setImage(ref);
}

void DLFPhotoCell::setHighlighted(bool on) {
    // Set before highlightedView() is called, as a veil made there takes its hidden state from
    // this flag.
    highlighted_ = on;
    highlightedView()->setHidden(!on);
    if (auto label = durationLabel())
        label->setTextColor(on ? platform::Color{0, 1, 0, 1} : platform::Color::whiteColor());
}

// Looks up the label by tag among the direct subviews; null means the tile shows no duration.
std::shared_ptr<ui::Label> DLFPhotoCell::durationLabel() const {
    for (const auto& sub : subviews())
        if (sub->tag() == kDurationLabelTag) return std::dynamic_pointer_cast<ui::Label>(sub);
    return nullptr;
}

void DLFPhotoCell::setDuration(std::optional<double> seconds) {
    auto label = durationLabel();
    if (!seconds) {
        if (label) label->removeFromSuperview();
        return;
    }
    if (!label) {
        // Takes the tile as square, using its width as its height: at 100 wide the label starts at
        // y 85 and fills the bottom 15.
        const double w = bounds().width();
        label = ui::Label::create({0, w - 15, w, 15});
        label->setTag(kDurationLabelTag);
        label->setFont(ui::Font::boldSystemFont(11));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setBackgroundColor(platform::Color::clearColor());
        addSubview(label);
    }
    label->setTextColor(highlighted_ ? platform::Color{0, 1, 0, 1} : platform::Color::whiteColor());
    label->setText(getDurationText(*seconds));
}

std::string DLFPhotoCell::getDurationText(double seconds) {
    // Fractions are cut off, so 59.9 gives "0:59"; negative, infinite and NaN durations give
    // "0:00".
    const int total = std::isfinite(seconds) && seconds > 0 ? int(seconds) : 0;
    // 3725 seconds give h 1, m 62 % 60 = 2 and s 5, so "1:02:05"; 754 give "12:34".
    const int h = total / 3600, m = (total / 60) % 60, s = total % 60;
    return h > 0 ? fmt::format("{}:{:02}:{:02}", h, m, s) : fmt::format("{}:{:02}", total / 60, s);
}

std::string DLFPhotoCell::describeSelf() const {
    std::string out = "Photo " + accessibilityLabel_;
    if (highlighted_) out += " (selected)";
    if (auto label = durationLabel()) out += " " + label->text();
    return out;
}
