/*
 * Draws an alert as a dimming view with a centred box and turns touches on its buttons into
 * AlertController::pressButton(). Each layout pass first brings the box's fields and buttons into
 * line with the controller through sync(), then places them from top to bottom. The view holds the
 * alert strongly, while the alert refers back to it weakly, so the two form no cycle.
 */
#include "platform/ui/controllers/AlertView.h"

#include <algorithm>

#include "platform/ui/controllers/AlertController.h"

namespace platform::ui {

namespace {
constexpr double kBoxWidth = 270;
constexpr double kRowHeight = 44;
constexpr double kFieldHeight = 30;
constexpr double kTitleHeight = 24;
}  // namespace

AlertView::AlertView(std::shared_ptr<AlertController> alert) : alert_(std::move(alert)) {
    setBackgroundColor(Color::blackColor().withAlpha(0.4));
    setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    box_ = View::create();
    box_->setBackgroundColor(Color::whiteColor());
}

void AlertView::sync() {
    if (box_->superview().get() != this) addSubview(box_);
    for (auto& f : alert_->textFields())
        if (f->superview() != box_) box_->addSubview(f);
    // Buttons are only ever appended to an alert, so an equal count means the same buttons;
    // otherwise all are rebuilt with fresh indexes.
    if (int64_t(buttons_.size()) == alert_->numberOfButtons()) return;
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    std::weak_ptr<AlertController> weak = alert_;
    for (int64_t i = 0; i < alert_->numberOfButtons(); ++i) {
        auto button = Button::create(ButtonType::System);
        button->setTitle(alert_->buttonTitleAtIndex(i));
        // The weak reference keeps a button from prolonging the alert's life; a press after the
        // alert has gone does nothing.
        button->addTarget(TouchUpInside, [weak, i](Control&) {
            if (auto a = weak.lock()) a->pressButton(i);
        });
        buttons_.push_back(button);
        box_->addSubview(button);
    }
}

void AlertView::layoutSubviews() {
    // Must come first: the row count below is taken from buttons_.
    sync();
    if (auto parent = superview()) setFrame(parent->bounds());
    const Rect b = bounds();
    const auto& fields = alert_->textFields();
    // Two answers of an alert sit side by side; otherwise (and in a sheet) one per row.
    const bool sideBySide = alert_->style() == AlertStyle::Alert && buttons_.size() == 2;
    const size_t buttonRows = sideBySide ? 1 : buttons_.size();
    const bool titled =
        (alert_->title() && !alert_->title()->empty()) || (alert_->message() && !alert_->message()->empty());
    double height =
        (titled ? kTitleHeight * 2 : 0) + kFieldHeight * double(fields.size()) + kRowHeight * double(buttonRows);
    // Shrinks the rows evenly when they don't fit. A titled alert with two fields and three
    // buttons needs 48 + 60 + 132 = 240; in a height of 120 the scale is 0.5 and a button row
    // becomes 22 high.
    const double scale = height > b.height() && height > 0 ? b.height() / height : 1;
    height *= scale;
    const double width = std::min(kBoxWidth, b.width());
    box_->setFrame({(b.width() - width) / 2, std::max(0.0, (b.height() - height) / 2), width, height});
    double y = titled ? kTitleHeight * 2 * scale : 0;
    for (auto& f : fields) {
        f->setFrame({8, y, width - 16, kFieldHeight * scale});
        y += kFieldHeight * scale;
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (sideBySide) buttons_[i]->setFrame({width / 2 * double(i), y, width / 2, kRowHeight * scale});
        else buttons_[i]->setFrame({0, y + kRowHeight * scale * double(i), width, kRowHeight * scale});
    }
}

void AlertView::describe(std::string& out, int indent) const {
    // A hidden or nearly transparent view adds nothing to the dump.
    if (isHidden() || alpha() < 0.01) return;
    alert_->describe(out, indent);
}

}  // namespace platform::ui
