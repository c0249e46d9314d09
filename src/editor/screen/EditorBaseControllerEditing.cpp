// The editor screen: typing and its undo steps, the insertion step and cursor moves of the keys,
// the suggestions of the highlighter and their list's place, and the key set of the language under
// the caret.
#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/screen/EditorBaseController.h"
#include "editor/screen/EditorKeyboardItems.h"
#include "editor/syntax/CharClassUtil.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Utf.h"

namespace ui = platform::ui;

namespace {
bool isWordUnit(char16_t c) { return CodeFormatParser::isCurrentAlphaOrNumberOrUnderline(c); }
}  // namespace

// ---- Before and after a change ----

bool EditorBaseController::textViewShouldChangeTextInRange(ui::TextView& view, platform::Range range,
                                                           const std::u16string& text) {
    if (text == u"\n" && suggestions_.takeSelected()) return false;
    auto& undo = view.undoManager();
    if (!undo.isUndoing() && !undo.isRedoing()) {
        if (range.length > 0) {
            undo.setActionName(platform::Utf::toUtf8Lenient(text));
            contentChangeLength_ = 0;
        } else if (++contentChangeLength_ > kNameStepAfter) {
            undo.setActionName(platform::Utf::toUtf8Lenient(text));
            contentChangeLength_ = 0;
        }
    }
    if (formatParser_) formatParser_->setLastInputString(text);
    return true;
}

bool EditorBaseController::setBusy() {
    bool expected = false;
    return busy_.compare_exchange_strong(expected, true);
}

void EditorBaseController::clearBusy() { busy_ = false; }

void EditorBaseController::textViewDidChange(ui::TextView&) {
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
        suggestingParser_ = parser;
        parser->loadSuggestItems(*this);
        suggestingParser_.reset();
    }
    clearBusy();
}

void EditorBaseController::textViewDidChangeSelection(ui::TextView&) {
    suggestions_.hide();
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

// ---- Insertion and cursor moves ----

void EditorBaseController::inputChars(const std::u16string& text, int64_t diff) { textViewInput(text, diff, true); }

void EditorBaseController::textViewInput(const std::u16string& text, int64_t diff, bool isSound) {
    if (!textView_) return;
    if (isSound) checkPlayInputClick();
    if (!text.empty() && textView_->isEditable()) {
        const bool one = text.size() == 1 || (text.size() == 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF);
        if (one) {
            ++contentChangeLength_;
        } else {
            contentChangeLength_ = 0;
        }
        if (formatParser_) formatParser_->setLastInputString(text);
        const bool inserted = textView_->insertText(text);
        // A longer text is a step of its own, named by itself.
        if (inserted && !one) textView_->undoManager().setActionName(platform::Utf::toUtf8Lenient(text));
    }
    focusDiff(diff);
}

void EditorBaseController::focusDiff(int64_t diff) {
    if (!textView_) return;
    const uint64_t n = textView_->length();
    if (diff == std::numeric_limits<int64_t>::min()) return goTop();
    if (diff == 0) return;
    if (diff == std::numeric_limits<int64_t>::max()) {
        textView_->setSelectedRange({n, 0});
        scrollToBottom();
        return;
    }
    const platform::Range sel = textView_->selectedRange();
    uint64_t target;
    if (!sel.found()) {
        const int64_t t = static_cast<int64_t>(n) + diff;
        target = t < 0 ? 0 : static_cast<uint64_t>(t);
    } else if (diff < 0) {
        const uint64_t back = static_cast<uint64_t>(-diff);
        target = back < sel.location ? sel.location - back : 0;
    } else {
        target = sel.location + sel.length + static_cast<uint64_t>(diff);
    }
    target = std::min(target, n);
    if (sel.length != 0 || target != sel.location) {
        textView_->setSelectedRange({target, 0});
        textView_->scrollRangeToVisible({target, 0});
    }
}

void EditorBaseController::replaceWithString(const std::u16string& text, int64_t startOffset, int64_t endOffset,
                                             int64_t fdiff) {
    if (!textView_) return;
    const uint64_t n = textView_->length();
    const uint64_t start = static_cast<uint64_t>(std::clamp<int64_t>(startOffset, 0, static_cast<int64_t>(n)));
    const uint64_t end =
        static_cast<uint64_t>(std::clamp<int64_t>(endOffset, static_cast<int64_t>(start), static_cast<int64_t>(n)));
    textView_->replace({start, end - start}, text);
    contentChangeLength_ = 0;
    if (formatParser_) formatParser_->setLastInputString(text);
    focusDiff(fdiff);
}

void EditorBaseController::goTop() {
    textView_->setSelectedRange({0, 0});
    scrollToTop();
}

platform::Range EditorBaseController::endRange() const { return {textView_ ? textView_->length() : 0, 0}; }

void EditorBaseController::forwardCursor() {
    if (suggestions_.selectNext()) return;
    textViewInput(u"", 1, true);
}

void EditorBaseController::rewindCursor() {
    if (suggestions_.selectPrevious()) return;
    textViewInput(u"", -1, true);
}

void EditorBaseController::forwardWordCursor() {
    if (suggestions_.selectLast()) return;
    const std::u16string& t = textView_->string();
    uint64_t pos = textView_->selectedRange().end();
    if (pos >= t.size()) return;
    ++pos;
    if (pos >= t.size()) return focusDiff(1);
    // Over the rest of a word, or over everything up to the next word.
    const bool word = isWordUnit(t[pos]);
    while (pos < t.size() && isWordUnit(t[pos]) == word) ++pos;
    textView_->setSelectedRange({pos, 0});
    textView_->scrollRangeToVisible({pos, 0});
}

void EditorBaseController::rewindWordCursor() {
    if (suggestions_.selectFirst()) return;
    const std::u16string& t = textView_->string();
    uint64_t pos = std::min<uint64_t>(textView_->selectedRange().location, t.size());
    if (pos == 0) return;
    if (--pos == 0) return focusDiff(-1);
    if (--pos == 0) return focusDiff(-2);
    const bool word = isWordUnit(t[pos]);
    while (pos > 0 && isWordUnit(t[pos - 1]) == word) --pos;
    textView_->setSelectedRange({pos, 0});
    textView_->scrollRangeToVisible({pos, 0});
}

void EditorBaseController::undoAction() {
    if (!textView_ || !textView_->undoManager().canUndo()) return;
    textView_->undo();
    if (textView_->undoManager().canUndo()) textView_->undo();
}

void EditorBaseController::redoAction() {
    if (!textView_ || !textView_->undoManager().canRedo()) return;
    textView_->redo();
    if (textView_->undoManager().canRedo()) textView_->redo();
}

void EditorBaseController::checkPlayInputClick() { ++inputClicks_; }

// ---- Suggestions ----

void EditorBaseController::loadSuggestItems() {
    if (!formatParser_ || !textView_) return;
    auto parser = formatParser_->getCodeFormatParserByAccessoryType();
    const platform::Range sel = textView_->selectedRange();
    SuggestContext context;
    int64_t fieldType = 0;
    if (!parser->isCanLoadSuggestItems(context, formatParser_->lastInputString(), sel, fieldType)) return;
    std::u16string term =
        formatParser_->previousStringBySplitChar(textView_->string(), static_cast<int64_t>(sel.location));
    formatParser_->setSearchTerm(term);
    formatParser_->setSearchTermLocation(sel.location);
    suggestions_.show(term.empty() ? std::vector<std::u16string>{} : parser->searchText(term, u"", context, fieldType));
}

std::optional<EditorSuggestionList::Caret> EditorBaseController::SuggestionScreen::suggestionCaret() {
    const auto& text = screen_.textView_;
    if (!text || !text->isFirstResponder()) return std::nullopt;
    platform::Rect r = screen_.frameOfTextRange(text->selectedRange());
    if (!std::isfinite(r.minX())) r = {0, 0, 0, r.height()};
    const double areaTop = text->frame().minY();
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
    const std::u16string rest = at == std::u16string::npos ? u"" : item.substr(at + term.size());
    const platform::Range sel = textView_->selectedRange();
    if (item.compare(0, term.size(), term) == 0) {
        if (rest.empty()) return;
        busy_ = true;
        const int64_t diff = formatParser_->selectedKeywordsItemFocusDiff(sel);
        textViewInput(rest, diff, isSound);
    } else {
        if (sel.location < term.size()) return;
        busy_ = true;
        const int64_t diff = formatParser_->selectedKeywordsItemFocusDiff(sel);
        replaceWithString(item, static_cast<int64_t>(sel.location - term.size()), static_cast<int64_t>(sel.location),
                          diff);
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
        formatParser_->setAccessoryType(type);
        keyBar_.build();
        textView_->setInputAccessoryView(inputAccessoryView());
        textView_->reloadInputViews();
    };
    for (const auto& other : formatParser_->otherFormatParser()) {
        const auto from = static_cast<uint64_t>(std::max<int64_t>(other->originIndex(), 0));
        const auto to = static_cast<uint64_t>(std::max<int64_t>(other->lastIndex(), 0));
        const bool inside = (sel.location >= from && sel.location <= to) || (sel.end() >= from && sel.end() <= to);
        if (!inside) continue;
        const int32_t want = other->defaultAccessoryType();
        if (formatParser_->accessoryType() != want) rebuild(want);
        return;
    }
    if (formatParser_->accessoryType() != formatParser_->defaultAccessoryType())
        rebuild(formatParser_->defaultAccessoryType());
}
