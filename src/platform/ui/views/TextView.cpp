#include "platform/ui/views/TextView.h"

namespace platform::ui {

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!View::becomeFirstResponder()) return false;
    if (auto d = delegate_.lock()) d->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    View::resignFirstResponder();
    if (auto d = delegate_.lock()) d->textViewDidEndEditing(*this);
    return true;
}

void TextView::typeText(const std::string& typed) {
    if (!becomeFirstResponder()) return;
    text_ += typed;
    if (auto d = delegate_.lock()) d->textViewDidChange(*this);
}

}  // namespace platform::ui
