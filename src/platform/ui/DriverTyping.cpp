// DriverTyping.cpp — the driver's keyboard: fields, search bars and text views found as typing
// finds them, tapped for the keyboard, then typed into; the caret, delete, undo and redo.
#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Driver.h"
#include "platform/ui/views/ScrollView.h"
#include "platform/ui/views/SearchBar.h"
#include "platform/ui/views/TextField.h"
#include "platform/ui/views/TextView.h"

namespace platform::ui {

// ---- Fields and search bars ----

bool Driver::typeIntoField(const std::shared_ptr<TextField>& field, const std::string& text) {
    if (!field) return false;
    if (!window()) {
        field->replaceText(text);  // no screen at all: nothing can hide the field
        return field->text() == text;
    }
    // The keyboard types into the field that has it, whatever lies over the field's middle; only a
    // field without it must be tapped first.
    if (field->isFirstResponder()) {
        if (!isShown(*field)) return false;
    } else if (!tapView(field) || !field->isFirstResponder()) {
        return false;
    }
    field->replaceText(text);
    return true;
}

bool Driver::typeInto(const std::string& placeholder, const std::string& text) {
    return typeIntoField(std::static_pointer_cast<TextField>(findReachableView([&](View& v) {
                             auto f = dynamic_cast<TextField*>(&v);
                             return f && f->placeholder() == placeholder;
                         })),
                         text);
}

bool Driver::typeIntoTag(int64_t tag, const std::string& text) {
    return typeIntoField(std::static_pointer_cast<TextField>(findReachableView(
                             [&](View& v) { return dynamic_cast<TextField*>(&v) && v.tag() == tag; })),
                         text);
}

std::shared_ptr<TextField> Driver::fieldForTyping() const {
    std::vector<std::shared_ptr<TextField>> reachable;
    for (auto& v : findViews([](View& v) { return dynamic_cast<TextField*>(&v) != nullptr; })) {
        auto f = std::static_pointer_cast<TextField>(v);
        // The field that has the keyboard takes the typing even where something covers its middle.
        if (f->isFirstResponder()) return f;
        if (isReachable(*v)) reachable.push_back(f);
    }
    return reachable.size() == 1 ? reachable.front() : nullptr;
}

std::shared_ptr<SearchBar> Driver::searchBarForTyping() const {
    std::vector<std::shared_ptr<SearchBar>> bars;
    for (auto& v : findViews([](View& v) { return dynamic_cast<SearchBar*>(&v) != nullptr; })) {
        auto bar = std::static_pointer_cast<SearchBar>(v);
        if (bar->isFirstResponder() && isReachable(*bar)) return bar;
        bars.push_back(bar);
    }
    return bars.size() == 1 ? bars.front() : nullptr;
}

bool Driver::typeIntoSearchBar(const std::shared_ptr<SearchBar>& bar, const std::string& text) {
    if (!bar || !window()) return false;
    if (!isReachable(*bar)) {
        // Pull the list it lies in down until the bar shows, as a finger does.
        for (auto v = bar->superview(); v; v = v->superview()) {
            auto list = std::dynamic_pointer_cast<ScrollView>(v);
            if (!list) continue;
            const Point top = bar->convertToWindow({0, 0});
            const Point origin = list->convertToWindow({list->bounds().minX(), list->bounds().minY()});
            // A finger drags the list down by the distance (a pan starts only past a few points;
            // the list stops at its top anyway).
            pan(list, {0, std::max(origin.y - top.y, 20.0)});
            break;
        }
    }
    if (!bar->isFirstResponder() && !tapView(bar)) return false;
    if (!bar->isFirstResponder()) return false;
    bar->typeText(text);
    return true;
}

bool Driver::tapSearchBarCancel() {
    auto bar = std::static_pointer_cast<SearchBar>(findReachableView([](View& v) {
        auto b = dynamic_cast<SearchBar*>(&v);
        return b && b->showsCancelButton();
    }));
    if (!bar) return false;
    bar->pressCancel();
    return true;
}

// ---- Text views ----

std::shared_ptr<TextView> Driver::textViewForTyping() const {
    std::vector<std::shared_ptr<TextView>> editable;
    for (auto& v : findViews([](View& v) { return dynamic_cast<TextView*>(&v) != nullptr; })) {
        auto t = std::static_pointer_cast<TextView>(v);
        // The one with the keyboard, even under a list laid over its middle (the editor's
        // suggestions): the keyboard types into the first responder, not where a finger lands.
        if (t->isFirstResponder()) return t;
        if (isReachable(*v) && t->isEditable()) editable.push_back(t);
    }
    return editable.size() == 1 ? editable.front() : nullptr;
}

namespace {
// Between two keys the loop would look at its stop sources: a long line typed or deleted ends at
// the key where the program is asked to stop.
bool keysGoOn() { return !RunLoop::main().isStopping(); }

// A focused view the keyboard types into.
bool focus(Driver& d, const std::shared_ptr<TextView>& view) {
    if (!view) return false;
    if (view->isFirstResponder()) return d.isShown(*view);
    if (!d.isReachable(*view)) return false;
    d.tapView(view);
    return view->isFirstResponder();
}
}  // namespace

bool Driver::typeIntoTextView(const std::shared_ptr<TextView>& view, const std::string& text) {
    if (!focus(*this, view) || !view->isEditable()) return false;
    const uint64_t before = view->length();
    const Range selection = view->selectedRange();
    view->typeText(text, keysGoOn);
    // Keys left untyped because the program ends are no refusal of the view's.
    return text.empty() || !keysGoOn() || view->length() != before || !(view->selectedRange() == selection);
}

bool Driver::selectText(const std::shared_ptr<TextView>& view, Range range) {
    if (!view || !isReachable(*view)) return false;
    const uint64_t n = view->length();
    const uint64_t loc = std::min(range.found() ? range.location : n, n);
    range = {loc, std::min(range.length, n - loc)};
    // The finger scrolls the text to the place first.
    const Rect caret = view->caretRectForPosition(range.location);
    const Rect b = view->bounds();
    if (caret.minY() < b.minY() || caret.maxY() > b.maxY())
        scrollContent(view, {view->contentOffset().x, caret.minY() - b.height() / 2});
    if (!view->isFirstResponder() && view->canBecomeFirstResponder()) view->becomeFirstResponder();
    view->setSelectedRange(range);
    return view->selectedRange() == range;
}

bool Driver::deleteBackward(const std::shared_ptr<TextView>& view, int count) {
    if (!view || !view->isFirstResponder() || !view->isEditable() || !isShown(*view)) return false;
    bool any = false;
    for (int i = 0; i < count && keysGoOn(); ++i) any = view->deleteBackward() || any;
    return any || !keysGoOn();
}

bool Driver::undoTyping(const std::shared_ptr<TextView>& view) {
    if (!view || !view->isFirstResponder() || !isShown(*view) || !view->undoManager().canUndo()) return false;
    view->undo();
    return true;
}

bool Driver::redoTyping(const std::shared_ptr<TextView>& view) {
    if (!view || !view->isFirstResponder() || !isShown(*view) || !view->undoManager().canRedo()) return false;
    view->redo();
    return true;
}

}  // namespace platform::ui
