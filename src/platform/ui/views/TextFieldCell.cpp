/*
 * Builds a row whose text field reports to the cell, which passes each event on, with its stored
 * index path, to a weakly held delegate if that still exists.
 */
#include "platform/ui/views/TextFieldCell.h"

#include "platform/ui/views/TextMetrics.h"

namespace platform::ui {

// field_ is filled here and not in the constructor, and layoutSubviews uses it without a null
// check, so a cell has to be made by this method.
std::shared_ptr<TextFieldCell> TextFieldCell::create(std::string reuseIdentifier) {
    auto cell = std::make_shared<TextFieldCell>(std::move(reuseIdentifier));
    cell->addSubview(cell->contentView());
    cell->contentView()->addSubview(cell->imageView());
    cell->contentView()->addSubview(cell->textLabel());
    cell->field_ = TextField::create();
    // The field keeps a weak reference: the cell's own control block keeps the delegate alive.
    cell->field_->setDelegate(std::shared_ptr<TextFieldDelegate>(cell, static_cast<TextFieldDelegate*>(cell.get())));
    cell->contentView()->addSubview(cell->field_);
    return cell;
}

void TextFieldCell::textFieldDidBeginEditing(TextField&) {
    // Holds the cell until the method returns, in case the delegate drops the last other reference
    // to it.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->textFieldCellDidBeginEditing(*this, indexPath_);
}

bool TextFieldCell::textFieldShouldReturn(TextField&) {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->textFieldCellDidReturn(*this, indexPath_);
    return true;
}

void TextFieldCell::textFieldDidChange(TextField&) {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->textFieldCellDidChange(*this, indexPath_);
}

void TextFieldCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Rect c = contentView()->bounds();
    const double labelWidth = c.width() * kLabelShare;
    const double th = TextMetrics::lineHeight(textLabel()->font());
    textLabel()->setFrame({10, (c.height() - th) / 2, labelWidth - 10, th});
    // At a width of 300 the label ends at 120 and the field runs from 120 to 290; the clamps keep
    // a tiny cell from giving negative sizes.
    field_->setFrame({labelWidth, 4, std::max(0.0, c.width() - labelWidth - 10), std::max(0.0, c.height() - 8)});
}

}  // namespace platform::ui
