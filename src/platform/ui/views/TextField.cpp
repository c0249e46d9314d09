/*
 * Runs the editing of a text field: focus, text changes and the printed form. User edits end in
 * changed(), which fires the control event before telling the delegate. Typing, replacing and
 * inserting take the focus first, so a delegate that refuses editing also stops the edit.
 */
#include "platform/ui/views/TextField.h"

#include "platform/ui/controllers/Window.h"
#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/TextMetrics.h"

namespace platform::ui {

bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    // Handlers and the delegate may drop the last outside reference; this keeps the field alive
    // until the return.
    auto keep = shared_from_this();
    auto d = delegate();
    if (d && !d->textFieldShouldBeginEditing(*this)) return false;
    if (!Control::becomeFirstResponder()) return false;
    if (auto input = inputView()) {
        if (auto w = window()) w->showKeyboard(shared_from_this(), inputAccessoryView(), input);
    }
    sendActionsForControlEvents(EditingDidBegin);
    if (d) d->textFieldDidBeginEditing(*this);
    return true;
}

bool TextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = shared_from_this();
    Control::resignFirstResponder();
    if (auto w = window()) w->hideKeyboard(this);
    sendActionsForControlEvents(EditingDidEnd);
    // The delegate is fetched after the event handlers, so one they removed is not called.
    if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    return true;
}

void TextField::changed() {
    sendActionsForControlEvents(EditingChanged);
    if (auto d = delegate()) d->textFieldDidChange(*this);
}

void TextField::typeText(const std::string& typed) {
    // The input view is tested last, so such a field still gains the focus although the typed text
    // is refused.
    if (!isEnabled() || !becomeFirstResponder() || inputView()) return;
    text_ += typed;
    changed();
}

void TextField::replaceText(const std::string& text) {
    if (!isEnabled() || !becomeFirstResponder() || inputView()) return;
    text_ = text;
    changed();
}

void TextField::insertText(const std::string& text) {
    if (!isEnabled() || !becomeFirstResponder()) return;
    text_ = text;
    changed();
}

// Nothing here gives up the focus; a delegate's false only holds back EditingDidEndOnExit.
void TextField::pressReturn() {
    if (!isFirstResponder()) return;
    auto keep = shared_from_this();
    auto d = delegate();
    if (d && !d->textFieldShouldReturn(*this)) return;
    sendActionsForControlEvents(EditingDidEndOnExit);
}

void TextField::pressClear() {
    auto d = delegate();
    if (d && !d->textFieldShouldClear(*this)) return;
    text_.clear();
    changed();
}

// The tap counts as handled even when the field is disabled.
bool TextField::touchUpInside() {
    if (isEnabled()) becomeFirstResponder();
    return true;
}

std::string TextField::describeSelf() const {
    std::string out = "TextField ";
    if (text_.empty()) {
        out += "[" + placeholder_ + "]";
    } else if (secure_) {
        out += "\"";
        // Bullets show the length of a secure text without revealing it.
        for (size_t i = 0; i < TextMetrics::characterCount(text_); ++i) out += "\u2022";
        out += "\"";
    } else {
        out += quotedText(text_);
    }
    if (tag() != 0) out += " #" + std::to_string(tag());
    if (isFirstResponder()) out += " (editing)";
    return out;
}

}  // namespace platform::ui
