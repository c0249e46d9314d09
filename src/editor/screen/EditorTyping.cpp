#include "editor/screen/EditorTyping.h"

#include <algorithm>

#include "editor/highlight/CodeFormatParser.h"
#include "platform/foundation/Utf.h"
#include "platform/ui/views/TextView.h"

namespace {
bool isWordUnit(char16_t c) { return CodeFormatParser::isCurrentAlphaOrNumberOrUnderline(c); }
}  // namespace

void EditorTyping::willChange(platform::ui::TextView& view, platform::Range range, const std::u16string& text) {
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
    screen_.typed(text);
}

void EditorTyping::textViewInput(const std::u16string& text, int64_t diff, bool isSound) {
    auto* view = screen_.typingView();
    if (!view) return;
    if (isSound) checkPlayInputClick();
    if (!text.empty() && view->isEditable()) {
        const bool one = text.size() == 1 || (text.size() == 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF);
        if (one) {
            ++contentChangeLength_;
        } else {
            contentChangeLength_ = 0;
        }
        screen_.typed(text);
        const bool inserted = view->insertText(text);
        // A longer text is a step of its own, named by itself.
        if (inserted && !one) view->undoManager().setActionName(platform::Utf::toUtf8Lenient(text));
    }
    focusDiff(diff);
}

void EditorTyping::focusDiff(int64_t diff) {
    auto* view = screen_.typingView();
    if (!view) return;
    const uint64_t n = view->length();
    if (diff == kToTop) return goTop();
    if (diff == 0) return;
    if (diff == kToEnd) {
        view->setSelectedRange({n, 0});
        scrollToBottom();
        return;
    }
    const platform::Range sel = view->selectedRange();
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
        view->setSelectedRange({target, 0});
        view->scrollRangeToVisible({target, 0});
    }
}

void EditorTyping::replaceWithString(const std::u16string& text, int64_t startOffset, int64_t endOffset,
                                     int64_t fdiff) {
    auto* view = screen_.typingView();
    if (!view) return;
    const uint64_t n = view->length();
    const uint64_t start = static_cast<uint64_t>(std::clamp<int64_t>(startOffset, 0, static_cast<int64_t>(n)));
    const uint64_t end =
        static_cast<uint64_t>(std::clamp<int64_t>(endOffset, static_cast<int64_t>(start), static_cast<int64_t>(n)));
    view->replace({start, end - start}, text);
    contentChangeLength_ = 0;
    screen_.typed(text);
    focusDiff(fdiff);
}

void EditorTyping::goTop() {
    auto* view = screen_.typingView();
    if (!view) return;
    view->setSelectedRange({0, 0});
    scrollToTop();
}

platform::Range EditorTyping::endRange() const {
    auto* view = screen_.typingView();
    return {view ? view->length() : 0, 0};
}

void EditorTyping::scrollToTop() { screen_.typingView()->setContentOffset({0, 0}, false); }

void EditorTyping::scrollToBottom() {
    auto* view = screen_.typingView();
    view->scrollRectToVisible(view->caretRectForPosition(view->length()), false);
}

void EditorTyping::forwardCursor() {
    if (screen_.arrowTaken(Arrow::Next)) return;
    textViewInput(u"", 1, true);
}

void EditorTyping::rewindCursor() {
    if (screen_.arrowTaken(Arrow::Previous)) return;
    textViewInput(u"", -1, true);
}

void EditorTyping::forwardWordCursor() {
    if (screen_.arrowTaken(Arrow::Last)) return;
    auto* view = screen_.typingView();
    if (!view) return;
    const std::u16string& t = view->string();
    uint64_t pos = view->selectedRange().end();
    if (pos >= t.size()) return;
    ++pos;
    if (pos >= t.size()) return focusDiff(1);
    // Over the rest of a word, or over everything up to the next word.
    const bool word = isWordUnit(t[pos]);
    while (pos < t.size() && isWordUnit(t[pos]) == word) ++pos;
    view->setSelectedRange({pos, 0});
    view->scrollRangeToVisible({pos, 0});
}

void EditorTyping::rewindWordCursor() {
    if (screen_.arrowTaken(Arrow::First)) return;
    auto* view = screen_.typingView();
    if (!view) return;
    const std::u16string& t = view->string();
    uint64_t pos = std::min<uint64_t>(view->selectedRange().location, t.size());
    if (pos == 0) return;
    if (--pos == 0) return focusDiff(-1);
    if (--pos == 0) return focusDiff(-2);
    const bool word = isWordUnit(t[pos]);
    while (pos > 0 && isWordUnit(t[pos - 1]) == word) --pos;
    view->setSelectedRange({pos, 0});
    view->scrollRangeToVisible({pos, 0});
}

void EditorTyping::undoAction() {
    auto* view = screen_.typingView();
    if (!view || !view->undoManager().canUndo()) return;
    view->undo();
    if (view->undoManager().canUndo()) view->undo();
}

void EditorTyping::redoAction() {
    auto* view = screen_.typingView();
    if (!view || !view->undoManager().canRedo()) return;
    view->redo();
    if (view->undoManager().canRedo()) view->redo();
}
