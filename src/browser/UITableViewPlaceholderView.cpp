/*
 * Centres a picture and a text in a view, and puts that view on a table according to a row count.
 * The table itself holds the state between calls: the placeholder is found again by its tag, and
 * carries the separator style it kept. The overload that takes a conf wraps it in two blocks and
 * goes through the general one.
 */
#include "browser/UITableViewPlaceholderView.h"

#include <algorithm>

#include "platform/ui/views/TextMetrics.h"

namespace ui = platform::ui;

// Leaves both child pointers null, and layoutSubviews dereferences them, so a view must come from
// create.
UITableViewPlaceholderView::UITableViewPlaceholderView(platform::Rect frame) : View(frame) {}

std::shared_ptr<UITableViewPlaceholderView> UITableViewPlaceholderView::create(platform::Rect frame) {
    auto view = std::make_shared<UITableViewPlaceholderView>(frame);
    view->imageView_ = ui::ImageView::create();
    view->label_ = ui::Label::create();
    view->label_->setTextAlignment(ui::TextAlignment::Center);
    view->addSubview(view->imageView_);
    view->addSubview(view->label_);
    return view;
}

void UITableViewPlaceholderView::layoutSubviews() {
    const platform::Size picture = imageView_->hasImage() ? imageView_->image().size : platform::Size{};
    const std::string& text = label_->text();
    const platform::Size words = text.empty() ? platform::Size{} : ui::TextMetrics::sizeOfText(text, label_->font());
    // Tests for text, not for a visible label: a label hidden while loading still takes its room.
    const double gap = imageView_->hasImage() && !text.empty() ? kGap : 0;
    const double h = picture.height + words.height;
    const platform::Rect b = bounds();
    // In a 320 by 480 view, a 100 by 60 picture and 80 by 20 words give h 80 and top (480 - 88) /
    // 2 = 196; the label starts at 196 + 60 + 8 = 264.
    const double top = (b.height() - (h + gap)) / 2;
    imageView_->setFrame({(b.width() - picture.width) / 2, top, picture.width, picture.height});
    label_->setFrame({b.midX() - words.width / 2, top + picture.height + gap, words.width, words.height});
}

void UITableViewPlaceholderView::placeholderBaseOnNumber(ui::TableView& table, int64_t count,
                                                         const ImageConfig& iconConfig, const TextConfig& textConfig) {
    auto placeholder = std::dynamic_pointer_cast<UITableViewPlaceholderView>(table.viewWithTag(kPlaceholderTag));
    if (!placeholder) {
        placeholder = create();
        placeholder->setTag(kPlaceholderTag);
    }
    if (iconConfig) iconConfig(*placeholder->imageView_);
    if (textConfig) textConfig(*placeholder->label_);
    if (!placeholder->didSetup_) {
        // Must be read before the zero below is written, and only once, or a later call would keep
        // that zero as the table's own style.
        placeholder->originalSeparatorStyle_ = table.separatorStyle();
        placeholder->didSetup_ = true;
        if (auto background = table.backgroundView()) {
            const auto& subs = background->subviews();
            if (std::find(subs.begin(), subs.end(), placeholder) == subs.end()) background->addSubview(placeholder);
        } else {
            table.setBackgroundView(placeholder);
        }
    }
    if (count == 0) {
        table.setSeparatorStyle(0);
        placeholder->setHidden(false);
    } else {
        table.setSeparatorStyle(placeholder->originalSeparatorStyle_);
        placeholder->setHidden(true);
    }
    placeholder->setFrame(table.bounds());
    // New content can change the sizes while the frame stays the same.
    placeholder->setNeedsLayout();
}

void UITableViewPlaceholderView::placeholderBaseOnNumber(ui::TableView& table, int64_t count,
                                                         const FETablePlaceholderConf& conf) {
    // The blocks hold conf by reference, which works because they run before this call returns.
    placeholderBaseOnNumber(
        table, count,
        [&conf](ui::ImageView& image) {
            image.setAnimationImages(conf.animImages);
            image.setAnimationDuration(conf.animDuration);
            image.setImage(conf.placeholderImage);
            if (conf.loadingData) image.startAnimating();
            else image.stopAnimating();
        },
        [&conf](ui::Label& label) {
            label.setText(conf.placeholderText);
            label.setFont(conf.placeholderFont);
            label.setTextColor(conf.placeholderColor);
            label.setHidden(conf.loadingData);
        });
}

void UITableViewPlaceholderView::clean(ui::TableView& table) {
    if (auto background = table.backgroundView()) background->removeFromSuperview();
}
