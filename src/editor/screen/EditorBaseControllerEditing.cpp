// The editor screen: the text view's changes (their undo steps named by its typing), the arrow keys
// the suggestion list takes first, the suggestions of the highlighter and their list's place, and
// the key set of the language under the caret.
#include <algorithm>
#include <cmath>

#include "editor/screen/EditorBaseController.h"
#include "editor/screen/EditorKeyboardItems.h"
#include "editor/syntax/CharClassUtil.h"

namespace ui = platform::ui;

// ---- Before and after a change ----

bool EditorBaseController::textViewShouldChangeTextInRange(ui::TextView& view, platform::Range range,
                                                           const std::u16string& text) {
    // Return is offered to the suggestion list first. When it takes the key the change is refused,
    // so no line break lands in the text and no undo step is prepared for it. Only a change that
    // is exactly one line feed is offered; pasted text that merely contains a break goes on as
    // typing.
    if (text == u"\n" && suggestions_.takeSelected()) return false;
    // This has to run before the change is made, while range still points into the old text.
    typing_.willChange(view, range, text);
    return true;
}

// The exchange succeeds only from false to true, so of two callers just one gets true. That one
// must call clearBusy, or no later change is answered with suggestions.
bool EditorBaseController::setBusy() {
    bool expected = false;
    return busy_.compare_exchange_strong(expected, true);
}

void EditorBaseController::clearBusy() { busy_ = false; }

void EditorBaseController::textViewDidChange(ui::TextView&) {
    // busy_ is set while loadSuggestItems runs below and while selectedKeywordsItem inserts its
    // pick. Only the first also sets suggestingParser_, so a picked suggestion leaves the parser's
    // mark alone.
    if (busy_) {
        // A change the highlighter made itself while it answered the user's (a completed tag) is
        // the change its "ignore the last input" mark stands for: it uses the mark up, so that the
        // user's next key is completed and indented as ever.
        if (auto parser = suggestingParser_.lock()) parser->setIsIgnoreLastInput(false);
        return;
    }
    if (!setBusy()) return;
    if (formatParser_) {
        auto parser = formatParser_->getCodeFormatParserByAccessoryType();
        // Remembered only for the length of the call below, so that a change made inside it can
        // find the parser that is at work.
        suggestingParser_ = parser;
        parser->loadSuggestItems(*this);
        suggestingParser_.reset();
    }
    clearBusy();
}

void EditorBaseController::textViewDidChangeSelection(ui::TextView&) {
    suggestions_.hide();
    // The caret may have entered or left a stretch of another language, which has its own keys.
    changeInputAccessoryView();
}

void EditorBaseController::textViewDidBeginEditing(ui::TextView&) {
    if (formatParser_) formatParser_->setVisibleRange(visibleRangeOfTextView());
    changeInputAccessoryView();
}

void EditorBaseController::textViewDidEndEditing(ui::TextView&) {
    if (formatParser_) formatParser_->setVisibleRange(visibleRangeOfTextView());
    suggestions_.hide();
}

void EditorBaseController::scrollViewWillBeginDragging(ui::ScrollView& scroll) {
    // dragging_ tells the user's own scrolling from scrolling done by code: the position slider
    // follows only while it is set.
    if (&scroll == textView_.get()) dragging_ = true;
}

void EditorBaseController::scrollViewDidScroll(ui::ScrollView& scroll) {
    if (&scroll == textView_.get() && dragging_) positionSlider_.follow();
}

void EditorBaseController::scrollViewDidEndDragging(ui::ScrollView& scroll, bool) {
    if (&scroll != textView_.get()) return;
    dragging_ = false;
    suggestions_.hide();
}

platform::Range EditorBaseController::onSelectedRange() {
    return textView_ ? textView_->selectedRange() : platform::Range{0, 0};
}

// ---- The arrow keys ----

bool EditorBaseController::TypingScreen::arrowTaken(EditorTyping::Arrow arrow) {
    // The result tells the typing whether the list used the arrow.
    auto& list = screen_.suggestions_;
    switch (arrow) {
        case EditorTyping::Arrow::Next:
            return list.selectNext();
        case EditorTyping::Arrow::Previous:
            return list.selectPrevious();
        case EditorTyping::Arrow::Last:
            return list.selectLast();
        case EditorTyping::Arrow::First:
            return list.selectFirst();
    }
    return false;
}

// ---- Suggestions ----

void EditorBaseController::loadSuggestItems() {
    if (!formatParser_ || !textView_) return;
    auto parser = formatParser_->getCodeFormatParserByAccessoryType();
    const platform::Range sel = textView_->selectedRange();
    SuggestContext context;
    int64_t fieldType = 0;
    // When the parser declines, the previous search term and the list stay as they are. context
    // and fieldType go on to searchText, so the search sees whatever this check put in them.
    if (!parser->isCanLoadSuggestItems(context, formatParser_->lastInputString(), sel, fieldType)) return;
    std::u16string term =
        formatParser_->previousStringBySplitChar(textView_->string(), static_cast<int64_t>(sel.location));
    // The term is kept because selectedKeywordsItem needs it later, when the user picks an item.
    formatParser_->setSearchTerm(term);
    formatParser_->setSearchTermLocation(sel.location);
    // An empty term shows an empty list without asking the parser to search.
    suggestions_.show(term.empty() ? std::vector<std::u16string>{} : parser->searchText(term, u"", context, fieldType));
}

std::optional<EditorSuggestionList::Caret> EditorBaseController::SuggestionScreen::suggestionCaret() {
    const auto& text = screen_.textView_;
    if (!text || !text->isFirstResponder()) return std::nullopt;
    platform::Rect r = screen_.frameOfTextRange(text->selectedRange());
    // A frame without a finite x would put the list nowhere, so it falls back to the origin with
    // no width and keeps its height.
    if (!std::isfinite(r.minX())) r = {0, 0, 0, r.height()};
    const double areaTop = text->frame().minY();
    // Turns a place in the scrolled text into one on the screen: a caret at 500 with the text
    // scrolled by 420 and the area starting at 64 gives 500 - 420 + 64 = 144.
    const double top = r.minY() - text->contentOffset().y + areaTop;
    return EditorSuggestionList::Caret{{r.minX(), top, r.width(), r.height()},
                                       areaTop,
                                       areaTop + text->bounds().height(),
                                       screen_.view()->frame().width()};
}

void EditorBaseController::selectedKeywordsItem(const std::u16string& item, bool isSound) {
    if (!formatParser_ || !textView_) return;
    const std::u16string term = formatParser_->searchTerm();
    if (term.empty()) return;
    const std::u16string lowerItem = CharClassUtil::toLower(item), lowerTerm = CharClassUtil::toLower(term);
    const size_t at = lowerItem.find(lowerTerm);
    // The search ignores case, but the rest is cut from the item as written: "println" with the
    // term "pri" leaves "ntln". The index is shared by both strings, which relies on lower-casing
    // keeping the length.
    const std::u16string rest = at == std::u16string::npos ? u"" : item.substr(at + term.size());
    const platform::Range sel = textView_->selectedRange();
    // The typed letters match the item's start in case too, so only the rest is inserted. With no
    // rest the word is already complete, and the return comes before busy_ is set.
    if (item.compare(0, term.size(), term) == 0) {
        if (rest.empty()) return;
        busy_ = true;
        const int64_t diff = formatParser_->selectedKeywordsItemFocusDiff(sel);
        typing_.textViewInput(rest, diff, isSound);
    } else {
        // The location is unsigned, so a caret nearer the start than the term's length would wrap
        // around in the subtraction below. With the item "String", the term "str" and the caret at
        // 10, the whole item replaces 7 to 10, which also corrects the case.
        if (sel.location < term.size()) return;
        busy_ = true;
        const int64_t diff = formatParser_->selectedKeywordsItemFocusDiff(sel);
        typing_.replaceWithString(item, static_cast<int64_t>(sel.location - term.size()),
                                  static_cast<int64_t>(sel.location), diff);
    }
    clearBusy();
}

// ---- The key set under the caret ----

std::shared_ptr<ui::View> EditorBaseController::inputAccessoryView() const {
    if (formatParser_ && textView_ && textView_->isEditable()) return keyBar_.holder();
    return nullptr;
}

void EditorBaseController::changeInputAccessoryView() {
    if (!formatParser_ || !textView_ || !textView_->isFirstResponder()) return;
    const platform::Range sel = textView_->selectedRange();
    auto rebuild = [this](int32_t type) {
        // The type must be set before the bar is built, because keysUnderCaret reads it to choose
        // the keys. The reload comes last so that the keyboard already on screen picks up the new
        // bar.
        formatParser_->setAccessoryType(type);
        keyBar_.build();
        textView_->setInputAccessoryView(inputAccessoryView());
        textView_->reloadInputViews();
    };
    for (const auto& other : formatParser_->otherFormatParser()) {
        // A negative index is raised to 0 first; cast directly it would become a huge unsigned
        // number.
        const auto from = static_cast<uint64_t>(std::max<int64_t>(other->originIndex(), 0));
        const auto to = static_cast<uint64_t>(std::max<int64_t>(other->lastIndex(), 0));
        // Both ends count. For a stretch from 10 to 20 a caret at 20 is inside, while a selection
        // from 5 to 25 is not, since neither of its ends falls within.
        const bool inside = (sel.location >= from && sel.location <= to) || (sel.end() >= from && sel.end() <= to);
        if (!inside) continue;
        const int32_t want = other->defaultAccessoryType();
        // The first stretch that matches decides. This runs on each selection change, so the bar
        // is rebuilt only when the type differs.
        if (formatParser_->accessoryType() != want) rebuild(want);
        return;
    }
    if (formatParser_->accessoryType() != formatParser_->defaultAccessoryType())
        rebuild(formatParser_->defaultAccessoryType());
}
