// CodeFormatParserDelegate.h — the editor screen as a highlighter sees it: the only calls from a
// highlighter back to the screen (the colouring timer, the selection, suggestions and the text
// inserted by tag completion).
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/foundation/Range.h"

class CodeFormatParserDelegate {
public:
    virtual ~CodeFormatParserDelegate() = default;
    // Restart the 1.0-second re-colouring timer.
    virtual void onStartTimer() {}
    // The current selection.
    virtual platform::Range onSelectedRange() { return {0, 0}; }
    // Compute and show the suggestion list.
    virtual void onLoadSuggestItems() {}
    // Insert `text` at the caret, then move the caret by `diff` units.
    virtual void onInputString(const std::u16string& text, int64_t diff) { (void)text, (void)diff; }
    // Replace the units from `startOffset` to `endOffset` by `text`, then move the caret by
    // `focusDiff`.
    virtual void onReplaceString(const std::u16string& text, int64_t startOffset, int64_t endOffset,
                                 int64_t focusDiff) {
        (void)text, (void)startOffset, (void)endOffset, (void)focusDiff;
    }
};
