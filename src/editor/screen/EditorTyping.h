// EditorTyping.h — the editor's typing: what a key of the keyboard bar or the highlighter puts in at
// the caret, and where the caret goes after it; a span replaced; the arrow keys (a character, a
// word: letters, digits and the underscore are one class); and the undo steps. A change over a
// selection is a step of its own named by its text, and so is a text of more than one character;
// single characters typed get their step's name on every eleventh. One undo or redo takes two
// steps back or forth (a key's text and what the highlighter made of it).
//
// The typing holds no screen: it types into the text view its Screen lends it, tells the screen
// each text that goes in, and lets the suggestion list showing take the arrow keys first. Main
// thread only.
#pragma once
#include <cstdint>
#include <string>

#include "platform/foundation/Range.h"

namespace platform::ui {
class TextView;
}

class EditorTyping {
public:
    // Single-character insertions after which the undo step gets a name.
    static constexpr uint64_t kNameStepAfter = 10;
    // A caret move of this many characters goes to the top, or to the end.
    static constexpr int64_t kToTop = INT64_MIN;
    static constexpr int64_t kToEnd = INT64_MAX;

    enum class Arrow { Next, Previous, Last, First };

    class Screen {
    public:
        virtual ~Screen() = default;
        // The text view typed into (none before it is made).
        virtual platform::ui::TextView* typingView() = 0;
        // `text` goes in now (typed, put in by a key or the highlighter): the highlighter learns it.
        virtual void typed(const std::u16string& text) = 0;
        // An arrow key: whether the suggestion list took it (it shows); the caret then stays.
        virtual bool arrowTaken(Arrow arrow) = 0;
    };

    explicit EditorTyping(Screen& screen) : screen_(screen) {}
    EditorTyping(const EditorTyping&) = delete;
    EditorTyping& operator=(const EditorTyping&) = delete;

    // The user's change of `range` into `text`, before the text view makes it: names its undo step.
    void willChange(platform::ui::TextView& view, platform::Range range, const std::u16string& text);

    // Puts `text` in at the caret (a key's click counted), then moves the caret by `diff`.
    void inputChars(const std::u16string& text, int64_t diff) { textViewInput(text, diff, true); }
    void textViewInput(const std::u16string& text, int64_t diff, bool isSound = true);
    // Moves the caret `diff` characters from the selection (back from its start, on from its end);
    // kToTop and kToEnd go to the ends.
    void focusDiff(int64_t diff);
    // Replaces the characters from `startOffset` to `endOffset` with `text`, then moves the caret.
    void replaceWithString(const std::u16string& text, int64_t startOffset, int64_t endOffset, int64_t focusDiff);
    void goTop();
    platform::Range homeRange() const { return {0, 0}; }
    platform::Range endRange() const;

    // The arrow keys: a character, or a word, on or back.
    void forwardCursor();
    void rewindCursor();
    void forwardWordCursor();
    void rewindWordCursor();
    void undoAction();
    void redoAction();

    // Single characters typed since the undo step was last named.
    uint64_t contentChangeLength() const { return contentChangeLength_; }
    // The keys' clicks played.
    uint64_t inputClickCount() const { return inputClicks_; }

private:
    void checkPlayInputClick() { ++inputClicks_; }
    void scrollToTop();
    void scrollToBottom();

    Screen& screen_;
    uint64_t contentChangeLength_ = 0;
    uint64_t inputClicks_ = 0;
};
