/*
 * Edits one name through two text fields and puts it back together on request. Objects must be
 * made through create, because setUp needs a view that a shared_ptr already owns; setUp fills the
 * fields, makes the view their delegate and places them. From then on isDir_ decides both the
 * layout and what text returns. Editing and return events from either field go to the outer
 * delegate with the stored index path, so that delegate is not told which field they came from.
 */
#include "browser/RenameTextView.h"

#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/text/PathText.h"

namespace ui = platform::ui;

std::shared_ptr<RenameTextView> RenameTextView::create(platform::Rect frame, const std::string& filename, bool isDir) {
    auto view = std::make_shared<RenameTextView>(frame, isDir);
    view->setUp(filename);
    return view;
}

RenameTextView::RenameTextView(platform::Rect frame, bool isDir) : View(frame), isDir_(isDir) {}

void RenameTextView::setUp(const std::string& filename) {
    tField_ = ui::TextField::create();
    extField_ = ui::TextField::create();
    if (isDir_) {
        tField_->setText(filename);
    } else {
        // One stored name: a backslash in it is a character of it.
        tField_->setText(PathText::nameNoExtension(filename));
        extField_->setText(PathText::nameExtension(filename));
    }
    // shared_from_this works only once a shared_ptr owns the view, so this cannot move into the
    // constructor. The fields get a weak_ptr, as the view owns them and a strong one would form a
    // cycle.
    auto self = std::static_pointer_cast<RenameTextView>(shared_from_this());
    for (auto* field : {&tField_, &extField_}) {
        (*field)->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
        (*field)->setAutocorrectionType(1);  // off
        (*field)->setBorderStyle(3);         // rounded rectangle
        (*field)->setFont(ui::Font::systemFont(14));
        (*field)->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(self));
        addSubview(*field);
    }
    tField_->setAutoresizingMask(ui::FlexibleWidth);
    extField_->setAutocapitalizationType(0);  // none
    extField_->setHidden(isDir_);
    layoutSubviews();
}

std::string RenameTextView::text() const {
    if (isDir_) return tField_->text();
    const std::string name = NSStringCategory::trim(tField_->text());
    const std::string ext = NSStringCategory::trim(extField_->text());
    // Typing " a " and "txt" gives "a.txt", and "a" with a blank extension gives "a" without a
    // trailing dot. With both fields blank this line returns an empty string.
    if (ext.empty()) return name;
    if (name.empty()) return ext;
    return name + "." + ext;
}

bool RenameTextView::becomeFirstResponder() { return tField_->becomeFirstResponder(); }

bool RenameTextView::resignFirstResponder() {
    // Focus is asked field by field; when neither holds it there is nothing to give up and the
    // result is true.
    if (tField_->isFirstResponder()) return tField_->resignFirstResponder();
    if (extField_->isFirstResponder()) return extField_->resignFirstResponder();
    return true;
}

void RenameTextView::layoutSubviews() {
    const auto b = bounds();
    if (isDir_) {
        tField_->setFrame({0, 0, b.size.width, b.size.height});
        extField_->setFrame({0, 0, 0, 0});
    } else {
        // At a width of 300 the name gets 230 points and the extension starts at x = 230.
        tField_->setFrame({0, 0, b.size.width - kExtensionWidth, b.size.height});
        extField_->setFrame({b.size.width - kExtensionWidth, 0, kExtensionWidth, b.size.height});
    }
}

void RenameTextView::textFieldDidBeginEditing(ui::TextField&) {
    if (auto d = delegate_.lock()) d->textFieldDidBeginEditingWithIndexPath(indexPath_);
}

bool RenameTextView::textFieldShouldReturn(ui::TextField&) {
    if (auto d = delegate_.lock()) d->textFieldDidReturnWithIndexPath(indexPath_);
    return false;
}
