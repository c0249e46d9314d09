// TextView.h — a scrolling view of several lines of text: a text storage (UTF-16 units with
// attribute runs), a selection and a marked range, an undo manager, and the keyboard with an
// input accessory bar while it is being edited.
//
// Layout: every character advances by the font's fixed width and every row is one line high
// (TextMetrics), rows wrap at the view's width minus a padding of 5 points on each side, and the
// text sits 8 points from the top and the bottom of its content. The font of the first character
// sets the metrics of the whole text. Positions are UTF-16 indexes into the text. The lines are
// kept per chunk of the text (TextLines) and each is found in the text when it is asked for (the
// rows in sight, the caret's), so a text of millions of lines costs no record per line; a text
// whose lines were counted elsewhere (on the job that read it) is set with them.
//
// Editing by the user (insertText, deleteBackward, replace, and undo and redo of those) asks the
// delegate first (textViewShouldChangeTextInRange), registers the way back with the undo manager
// and tells the delegate afterwards (textViewDidChange, textViewDidChangeSelection). Typing
// character after character at the caret is one undo step until the caret moves elsewhere or
// another kind of change comes; each other change is a step of its own. Setting the text from code
// asks nobody, forgets the undo steps and puts the caret at the end.
//
// The screen dump shows what is visible: the header (state, lines, caret), then each visible line
// numbered, with the caret as "‸" and a selection between "«" and "»", and under it one letter per
// character of a named style (see TextAttributes::styleName). Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Range.h"
#include "platform/foundation/UndoManager.h"
#include "platform/graphics/Font.h"
#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/ScrollView.h"
#include "platform/ui/views/TextLines.h"
#include "platform/ui/views/TextStorage.h"

namespace platform::ui {

class TextView;
class Window;

// What a text view tells its delegate; the defaults are what the view does without one. It is the
// view's scroll delegate too.
class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    // Before the user's change of `range` to `text`; false refuses it.
    virtual bool textViewShouldChangeTextInRange(TextView&, Range range, const std::u16string& text) {
        (void)range, (void)text;
        return true;
    }
    virtual void textViewDidChange(TextView&) {}
    virtual void textViewDidChangeSelection(TextView&) {}
};

class TextView : public ScrollView {
public:
    // The padding of the text inside the view.
    static constexpr double kLinePadding = 5;
    static constexpr double kInsetTop = 8;
    static constexpr double kInsetBottom = 8;

    explicit TextView(Rect frame = {}, std::shared_ptr<TextStorage> storage = nullptr);
    ~TextView() override;
    static std::shared_ptr<TextView> create(Rect frame = {}, std::shared_ptr<TextStorage> storage = nullptr) {
        return std::make_shared<TextView>(frame, std::move(storage));
    }

    // ---- Text ----
    const std::shared_ptr<TextStorage>& textStorage() const { return storage_; }
    const std::u16string& string() const { return storage_->string(); }
    uint64_t length() const { return storage_->length(); }
    // The text in UTF-8, and setting it from code (lone surrogates become U+FFFD).
    std::string text() const;
    void setText(const std::string& text);
    void setString(std::u16string_view text);
    void setString(std::u16string&& text);
    // The same with the lines of `text` counted already (lines of another text are counted again).
    void setString(std::u16string&& text, TextLines&& lines);
    // The font and colour of the whole text and of what is typed next.
    const Font& font() const { return font_; }
    void setFont(const Font& f);
    const Color& textColor() const { return textColor_; }
    void setTextColor(const Color& c) { textColor_ = c; }
    // The attributes newly typed characters take.
    TextAttributes typingAttributes() const;

    bool isEditable() const { return editable_; }
    void setEditable(bool on);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool on) { selectable_ = on; }
    int64_t autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(int64_t t) { autocapitalization_ = t; }
    int64_t autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(int64_t t) { autocorrection_ = t; }
    void setDelegate(std::weak_ptr<TextViewDelegate> d);
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }

    // ---- Selection ----
    Range selectedRange() const { return selection_; }
    // Moves the selection (clamped to the text); the delegate hears of a change.
    void setSelectedRange(Range range);
    // The text being composed by an input method (its units lie in the text), or none.
    std::optional<Range> markedRange() const { return marked_; }
    // Puts `text` in place of the marked text (or the selection) as marked text, with the caret
    // at `selectedInMarked` inside it; an empty text ends the composition.
    void setMarkedText(std::u16string_view text, Range selectedInMarked);
    // Accepts the marked text as it stands.
    void unmarkText();

    // ---- Geometry (content coordinates) ----
    // The caret's rectangle before unit `index` (a point wide, a row high).
    Rect caretRectForPosition(uint64_t index);
    // The rectangle of the first row of `range` (the caret's for an empty range).
    Rect firstRectForRange(Range range);
    // The unit nearest to `point`.
    uint64_t closestPositionToPoint(Point point);
    // The units the view shows now.
    Range visibleRange();
    // Scrolls the least that shows `range`.
    void scrollRangeToVisible(Range range);
    // Hard lines (split at line feeds) and rows (wrapped lines).
    size_t lineCount();
    uint64_t lineStart(size_t line);
    // The line (from 0) of unit `index`.
    size_t lineOfPosition(uint64_t index);

    // ---- Keyboard ----
    const std::shared_ptr<View>& inputAccessoryView() const { return accessory_; }
    void setInputAccessoryView(std::shared_ptr<View> v) { accessory_ = std::move(v); }
    // Puts the current accessory on the keyboard when it is up.
    void reloadInputViews();
    bool canBecomeFirstResponder() const override { return editable_ || selectable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // ---- The user's editing ----
    UndoManager& undoManager() { return undo_; }
    // Types `text` at the caret (replacing the selection); false when the delegate refused it.
    bool insertText(std::u16string_view text);
    // The delete key: the selection, else the character before the caret (a surrogate pair whole).
    bool deleteBackward();
    // Replaces `range` as the user's own change (the platform's text input replacing a range).
    bool replace(Range range, std::u16string_view text);
    // Undo and redo of the user's changes (the undo manager's, ending the typing step first).
    void undo();
    void redo();
    // The user types at the caret (focusing the view first), key by key (a character outside the
    // basic plane is one key); UTF-8. `goOn`, when given, is asked before each key: the typing
    // ends at the first key it refuses.
    void typeText(const std::string& typed, const std::function<bool()>& goOn = {});

    // A tap puts the keyboard focus here (and the caret where it landed, at the end of the text).
    bool touchUpInside() override;
    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;
    std::string className() const override { return "TextView"; }
    std::string describeSelf() const override;
    void describe(std::string& out, int indent) const override;

protected:
    void didMoveToSuperview() override;

private:
    enum class StepKind { None, Typing, Deleting };
    struct Layout;
    bool change(Range range, std::u16string_view text, StepKind kind);
    void applyChange(Range range, std::u16string_view text, bool fromUndo);
    void endTypingStep();
    void connectStorage();
    void storageEdited(uint32_t mask, Range range, int64_t delta);
    void updateContentSize();
    void notifySelection();
    void showKeyboard();
    Layout& layout();
    const Layout& layout() const;

    std::shared_ptr<TextStorage> storage_;
    std::unique_ptr<Layout> layout_;
    std::optional<TextLines> counted_;  // the lines of the text being set, counted elsewhere
    Font font_ = Font::systemFont(17);
    Color textColor_ = Color::blackColor();
    bool editable_ = true;
    bool selectable_ = true;
    int64_t autocapitalization_ = 2;
    int64_t autocorrection_ = 0;
    std::weak_ptr<TextViewDelegate> delegate_;
    Range selection_{0, 0};
    std::optional<Range> marked_;
    std::shared_ptr<View> accessory_;
    std::weak_ptr<Window> keyboardWindow_;  // the window whose keyboard types here
    UndoManager undo_;
    StepKind step_ = StepKind::None;
    uint64_t stepEnd_ = 0;  // where the typing step's next character must go to join it
    bool applying_ = false;
};

}  // namespace platform::ui
