/*
 * Moves keyboard focus to and from a search field, asking the delegate for consent before each
 * change and telling it afterwards, and passes typed text and button presses on to that delegate.
 */
#include "platform/ui/views/SearchBar.h"

namespace platform::ui {

bool SearchBar::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    auto d = delegate_.lock();
    if (d && !d->searchBarShouldBeginEditing(*this)) return false;
    if (!View::becomeFirstResponder()) return false;
    if (d) d->searchBarTextDidBeginEditing(*this);
    return true;
}

bool SearchBar::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    if (auto d = delegate_.lock(); d && !d->searchBarShouldEndEditing(*this)) return false;
    View::resignFirstResponder();
    if (auto d = delegate_.lock()) d->searchBarTextDidEndEditing(*this);
    return true;
}

void SearchBar::typeText(const std::string& text) {
    // Typing needs focus first: if the delegate or the base view refuses, text_ stays unchanged
    // and no change is reported.
    if (!becomeFirstResponder()) return;
    text_ = text;
    if (auto d = delegate_.lock()) d->searchBarTextDidChange(*this, text_);
}

void SearchBar::pressSearch() {
    if (auto d = delegate_.lock()) d->searchBarSearchButtonClicked(*this);
}

void SearchBar::pressCancel() {
    if (auto d = delegate_.lock()) d->searchBarCancelButtonClicked(*this);
}

}  // namespace platform::ui
