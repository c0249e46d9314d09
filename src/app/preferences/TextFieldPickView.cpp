/*
 * Turns row numbers into values by plain arithmetic, so no list of choices is kept. The field is
 * its own picker's data source and delegate, and a chosen row comes back through didSelectRow as
 * typed text. Picker and bar are built on first request.
 */
#include "app/preferences/TextFieldPickView.h"

#include "platform/ui/controllers/BarButtonItem.h"

namespace ui = platform::ui;

TextFieldPickView::TextFieldPickView(platform::Rect frame) : TextField(frame) {
    if (step_ < 1) step_ = 1;
}

std::shared_ptr<TextFieldPickView> TextFieldPickView::create(platform::Rect frame) {
    return std::make_shared<TextFieldPickView>(frame);
}

std::shared_ptr<ui::PickerView> TextFieldPickView::pickView() {
    if (!pickView_) {
        pickView_ = ui::PickerView::create({0, 200, 320, 200});
        // Needs a shared_ptr owner, so it cannot run in the constructor. The field owns the
        // picker, and weak links back avoid an ownership cycle.
        auto self = std::static_pointer_cast<TextFieldPickView>(shared_from_this());
        pickView_->setDataSource(std::weak_ptr<ui::PickerViewDataSource>(self));
        pickView_->setDelegate(std::weak_ptr<ui::PickerViewDelegate>(self));
    }
    return pickView_;
}

std::shared_ptr<ui::View> TextFieldPickView::inputAccessoryView() {
    if (!toolbar_) {
        toolbar_ = ui::Toolbar::create({0, 0, 320, 44});
        std::weak_ptr<ui::View> weak = shared_from_this();
        toolbar_->setItems({ui::BarButtonItem::withSystemItem(ui::SystemItem::Done, [weak](ui::BarButtonItem&) {
            if (auto self = std::static_pointer_cast<TextFieldPickView>(weak.lock())) self->resignKeyboard();
        })});
    }
    return toolbar_;
}

void TextFieldPickView::resignKeyboard() { resignFirstResponder(); }

int64_t TextFieldPickView::selectedValue(int64_t row) const { return minValue_ + row * step_; }

// Division drops the remainder: with minValue 10 and step 5, a default of 25 or 27 gives row 3,
// which shows 25.
int64_t TextFieldPickView::getCurrentIndex() const { return step_ == 0 ? 0 : (defaultValue_ - minValue_) / step_; }

void TextFieldPickView::pickerTextFieldDidBeginEditing() { pickView()->selectRow(getCurrentIndex(), 0, false); }

int64_t TextFieldPickView::numberOfRowsInComponent(ui::PickerView&, int64_t) {
    // A step of 0 (set after creation) offers minValue alone; a range the other way round none.
    const int64_t quotient = step_ == 0 ? 0 : (maxValue_ - minValue_) / step_;
    // From 10 to 32 by 5, 22 / 5 + 1 gives 5 rows, ending at 30.
    return std::max<int64_t>(quotient + 1, 0);
}

std::string TextFieldPickView::titleForRow(ui::PickerView&, int64_t row, int64_t) {
    return std::to_string(selectedValue(row)) + attachedString_;
}

void TextFieldPickView::didSelectRow(ui::PickerView&, int64_t row, int64_t) {
    // Only the bare number is inserted; attachedString_ appears in the picker alone.
    insertText(std::to_string(selectedValue(row)));
}
