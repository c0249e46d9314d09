/*
 * Keeps an editable text in a TextStorage and places it on screen through Layout, which wraps rows
 * by a fixed character width. User edits pass through change(), which clamps the range, asks the
 * delegate and groups undo steps, then applyChange(), which alters the storage; undo actions enter
 * at applyChange() directly. The storage reports back to storageEdited(), which refreshes lines
 * and content size, and applying_ tells the view's own edits from outside ones. A typing step
 * holds an undo group open between keys, so undoing, setting the text or losing focus must end it
 * first.
 */
#include "platform/ui/views/TextView.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/foundation/Utf.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/views/TextMetrics.h"

namespace platform::ui {

namespace {
// The longest line the dump writes out, in characters.
constexpr size_t kDumpLineLimit = 200;

// A character beyond U+FFFF takes two UTF-16 units, a lead then a trail. Deleting, typing and
// dumping check for the pair so that they don't split it.
bool isLead(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isTrail(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

// Hard lines and their wrapped rows, found in the text as they are asked for (TextLines): what a
// text of millions of lines costs is a record per chunk of it, and a question reads a chunk at most.
struct TextView::Layout {
    TextLines lines;
    // The starting sizes last only until measure() runs, which the constructor already causes
    // through connectStorage().
    double advance = 8.5;
    double rowHeight = 20.4;

    uint64_t perRow() const { return lines.perRow(); }
    void measure(double width, const Font& font) {
        advance = TextMetrics::advance(font);
        rowHeight = TextMetrics::lineHeight(font);
        const double usable = width - 2 * kLinePadding;
        // At least one character per row, even in a view narrower than its padding, because
        // rowAndColumn() divides by this count. A width of 320 leaves 310 usable, and an advance
        // of 8.5 then gives floor(36.47) = 36.
        lines.setPerRow(std::max<uint64_t>(1, usable > 0 ? static_cast<uint64_t>(std::floor(usable / advance)) : 1));
    }
    uint64_t totalRows() const { return lines.rowCount(); }
    // Row (overall) and column in the row of the caret before unit `index`.
    std::pair<uint64_t, uint64_t> rowAndColumn(std::u16string_view t, uint64_t index) const {
        const TextLines::Line line = lines.lineAt(t, index);
        const uint64_t perRow = this->perRow();
        const uint64_t col = index - line.start;
        uint64_t row = col / perRow, x = col % perRow;
        // With 10 per row and a line of 20, index 20 first comes out as row 2, column 0, a row
        // that doesn't exist, and is moved to row 1, column 10. Index 10 of the same line stays at
        // row 1, column 0, as more text follows it.
        if (col > 0 && col == line.length() && x == 0) --row, x = perRow;  // the end of a full row stays on it
        return {line.rowsBefore + row, x};
    }
    // The unit at column `x` of overall row `row` (clamped to the row's characters).
    uint64_t positionAt(std::u16string_view t, uint64_t row, uint64_t x) const {
        row = std::min(row, totalRows() - 1);
        const TextLines::Line line = lines.lineOfRow(t, row);
        const uint64_t perRow = this->perRow();
        // Both limits matter: x stops at the row's end and the sum at the line's end. With 10 per
        // row, the second row of a 14-character line and x = 25 give 10 + 10 = 20, cut to 14.
        return line.start + std::min(line.length(), (row - line.rowsBefore) * perRow + std::min(x, perRow));
    }
};

TextView::TextView(Rect frame, std::shared_ptr<TextStorage> storage)
    : ScrollView(frame),
      storage_(storage ? std::move(storage) : std::make_shared<TextStorage>()),
      layout_(std::make_unique<Layout>()) {
    // Needs both storage_ and layout_ in place, since it fills the line table and measures at
    // once.
    connectStorage();
}

TextView::~TextView() {
    // The observer holds a bare pointer to this view, and the shared storage may outlive it, so
    // the callback is removed here.
    if (storage_) storage_->setEditObserver({});
}

TextView::Layout& TextView::layout() { return *layout_; }
const TextView::Layout& TextView::layout() const { return *layout_; }

void TextView::connectStorage() {
    storage_->setEditObserver([this](uint32_t mask, Range range, int64_t delta) { storageEdited(mask, range, delta); });
    // A new line table doesn't have this view's wrap width yet; updateContentSize() sets it
    // through measure(), so it has to follow.
    layout_->lines = TextLines(storage_->string());
    updateContentSize();
}

void TextView::storageEdited(uint32_t mask, Range range, int64_t delta) {
    // An edit of attributes alone leaves lines and selection as they are, but still reaches
    // updateContentSize() below, because the first character's font may have changed.
    if (mask & EditedCharacters) {
        const uint64_t n = storage_->length();
        // The prepared lines are taken only if the edit spans the whole new text and their length
        // agrees with it; otherwise the lines are updated from the edited range.
        if (counted_ && counted_->length() == n && range.location == 0 && range.length == n) {
            // The whole text was set with its lines counted already.
            const uint64_t perRow = layout_->perRow();
            // The prepared lines bring their own row width, so this view's width is read before
            // the move and put back after it.
            layout_->lines = std::move(*counted_);
            layout_->lines.setPerRow(perRow);
        } else {
            layout_->lines.edit(storage_->string(), range.location, range.length, delta);
        }
        // Prepared lines serve one character edit at most, whether or not they were used, so they
        // can't be applied to a later text.
        counted_.reset();
        // During the view's own edits the caller sets the selection afterwards, so it isn't
        // touched here.
        if (!applying_) {
            // Someone else changed the text: keep the selection inside it.
            selection_.location = std::min(selection_.location, n);
            // The location is clamped first, so this subtraction can't go below zero. A selection
            // {8, 5} becomes {8, 2} in a text of 10 units and {6, 0} in one of 6.
            selection_.length = std::min(selection_.length, n - selection_.location);
            marked_.reset();
        }
    }
    updateContentSize();
}

void TextView::updateContentSize() {
    // An empty text has no first character to ask, so the view's own font sets the metrics.
    const Font metricsFont = storage_->length() ? storage_->attributesAtIndex(0).font : font_;
    layout_->measure(frame().width(), metricsFont);
    const double h = kInsetTop + static_cast<double>(layout_->totalRows()) * layout_->rowHeight + kInsetBottom;
    setContentSize({frame().width(), h});
    const Point max = maximumContentOffset();
    // When the content shrinks, an offset beyond its new end is pulled back. The floor of 0 covers
    // content shorter than the view.
    if (contentOffset().y > max.y) boundsOrigin_.y = std::max(0.0, max.y);
}

void TextView::setFrame(const Rect& frame) {
    // Compared before the base class stores the new frame, after which the old width is gone.
    const bool widthChanged = frame.width() != this->frame().width();
    ScrollView::setFrame(frame);
    // Only the width affects wrapping. A new height just moves the furthest offset, so the text
    // isn't measured again.
    if (widthChanged) updateContentSize();
    else {
        const Point max = maximumContentOffset();
        if (contentOffset().y > max.y) boundsOrigin_.y = std::max(0.0, max.y);
    }
}

void TextView::layoutSubviews() { ScrollView::layoutSubviews(); }

void TextView::didMoveToSuperview() {
    ScrollView::didMoveToSuperview();
    // The view may change superviews more than once; this check keeps a second tap recognizer from
    // being added.
    if (gestureRecognizers().empty()) {
        // A tap gives the view the keyboard focus and puts the caret where the finger landed.
        auto tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) {
            // If the focus is refused, the caret stays where it was.
            if (!isFirstResponder() && !becomeFirstResponder()) return;
            setSelectedRange({closestPositionToPoint(g.locationInView()), 0});
        });
        addGestureRecognizer(tap);
    }
}

// ---- Text ----

std::string TextView::text() const { return Utf::toUtf8Lenient(storage_->string()); }

void TextView::setText(const std::string& text) { setString(Utf::toUtf16Lenient(text)); }

void TextView::setString(std::u16string_view text) { setString(std::u16string(text)); }

void TextView::setString(std::u16string&& text) {
    // Closes an open typing group before the undo actions are removed further down.
    endTypingStep();
    // Set around the storage call so that storageEdited() leaves the selection alone; it is placed
    // at the end of the new text below.
    applying_ = true;
    storage_->setString(std::move(text), TextAttributes{font_, textColor_, {}});
    applying_ = false;
    // Drops prepared lines that the storage's edit report didn't use up.
    counted_.reset();
    undo_.removeAllActions();
    marked_.reset();
    selection_ = {storage_->length(), 0};
}

void TextView::setString(std::u16string&& text, TextLines&& lines) {
    // Must be stored before the text is set, because storageEdited() looks for it while the
    // storage is being changed.
    counted_ = std::move(lines);
    setString(std::move(text));
}

void TextView::setFont(const Font& f) {
    font_ = f;
    if (storage_->length() == 0) {
        // With no runs to restyle there is no edit to set off a new measurement, so it is asked
        // for here.
        updateContentSize();
        return;
    }
    // Every run keeps its colour and style and takes the font.
    std::vector<std::pair<Range, TextAttributes>> runs;
    // The runs are copied out first, because setting attributes changes the run list this loop
    // walks.
    for (size_t i = 0; i < storage_->runs().size(); ++i) {
        Range r;
        TextAttributes a = storage_->attributesAtIndex(storage_->runs()[i].start, &r);
        a.font = f;
        runs.emplace_back(r, std::move(a));
    }
    storage_->beginEditing();
    for (auto& [r, a] : runs) storage_->setAttributes(a, r);
    storage_->endEditing();
}

TextAttributes TextView::typingAttributes() const {
    TextAttributes a{font_, textColor_, {}};
    if (storage_->length()) {
        // The font comes from the character before the caret, or the first one when the caret is
        // at 0; with the caret at 5 that is unit 4. Colour is the view's own and the style stays
        // empty, so typed text doesn't continue a named style.
        uint64_t at = selection_.location > 0 ? selection_.location - 1 : 0;
        a.font = storage_->attributesAtIndex(std::min(at, storage_->length() - 1)).font;
    }
    return a;
}

void TextView::setEditable(bool on) {
    if (editable_ == on) return;
    editable_ = on;
    // Without focus there is no keyboard to change. A focused view keeps its focus and only gains
    // or loses the keyboard.
    if (!isFirstResponder()) return;
    if (on) showKeyboard();
    else if (auto w = keyboardWindow_.lock()) w->hideKeyboard(this);
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d) {
    delegate_ = d;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
}

// ---- Selection ----

void TextView::setSelectedRange(Range range) {
    const uint64_t n = storage_->length();
    // A range that isn't found puts the caret at the end. In a text of 10 units {12, 5} becomes
    // {10, 0}, and {8, 5} becomes {8, 2}.
    const uint64_t loc = range.found() ? std::min(range.location, n) : n;
    Range r{loc, std::min(range.length, n - loc)};
    if (r == selection_) return;
    // Putting the caret exactly where the next typed character would go keeps the typing step
    // open; any other move ends it, so later keys form a new undo step.
    if (!(r.length == 0 && r.location == stepEnd_)) endTypingStep();
    selection_ = r;
    notifySelection();
}

void TextView::notifySelection() {
    if (auto d = delegate_.lock()) d->textViewDidChangeSelection(*this);
}

void TextView::setMarkedText(std::u16string_view text, Range selectedInMarked) {
    const Range target = marked_ ? *marked_ : selection_;
    const uint64_t loc = target.location;
    // Nothing happens to the marked range when the change is refused or when there is neither old
    // nor new text.
    if (!change(target, text, StepKind::None)) return;
    if (text.empty()) {
        marked_.reset();
        return;
    }
    // Set only after change(), since applyChange() drops a marked range that reaches past the
    // start of the edit.
    marked_ = Range{loc, text.size()};
    const uint64_t inLoc =
        std::min<uint64_t>(selectedInMarked.found() ? selectedInMarked.location : text.size(), text.size());
    // The caret range is relative to the marked text and kept inside it. For 3 units placed at 10,
    // {1, 5} becomes {11, 2}.
    setSelectedRange({loc + inLoc, std::min<uint64_t>(selectedInMarked.length, text.size() - inLoc)});
}

void TextView::unmarkText() { marked_.reset(); }

// ---- Geometry ----

Rect TextView::caretRectForPosition(uint64_t index) {
    const auto& t = storage_->string();
    index = std::min<uint64_t>(index, t.size());
    auto [row, x] = layout_->rowAndColumn(t, index);
    // With an advance of 8.5 and rows of 20.4, column 3 of row 2 gives x = 5 + 25.5 = 30.5 and y =
    // 8 + 40.8 = 48.8.
    return {kLinePadding + static_cast<double>(x) * layout_->advance,
            kInsetTop + static_cast<double>(row) * layout_->rowHeight, 2, layout_->rowHeight};
}

Rect TextView::firstRectForRange(Range range) {
    if (!range.found()) return {INFINITY, INFINITY, 0, 0};
    Rect start = caretRectForPosition(range.location);
    if (range.length == 0) return start;
    Rect end = caretRectForPosition(range.end());
    // A range that goes on to another row is cut at the right padding of its first row.
    if (end.minY() != start.minY()) end = {frame().width() - kLinePadding, start.minY(), 0, start.height()};
    return {start.minX(), start.minY(), std::max(0.0, end.minX() - start.minX()), start.height()};
}

uint64_t TextView::closestPositionToPoint(Point point) {
    // Rows round down, since a point belongs to the row it lies in; columns round to the nearest,
    // so the caret goes to the closer side of a character. A point 2.6 advances into the row gives
    // column 3. Points above or left of the text count as 0.
    const double rowF = std::floor((point.y - kInsetTop) / layout_->rowHeight);
    const uint64_t row = rowF < 0 ? 0 : static_cast<uint64_t>(rowF);
    const double colF = std::round((point.x - kLinePadding) / layout_->advance);
    const uint64_t col = colF < 0 ? 0 : static_cast<uint64_t>(colF);
    return layout_->positionAt(storage_->string(), row, col);
}

Range TextView::visibleRange() {
    const auto& t = storage_->string();
    const Rect b = bounds();
    const double top = std::floor((b.minY() - kInsetTop) / layout_->rowHeight);
    // The small subtraction leaves out a row that only begins at the bottom edge. With rows of 20
    // and a bottom at 108, 99.999 / 20 gives row 4 and not 5.
    const double bottom = std::floor((b.maxY() - kInsetTop - 0.001) / layout_->rowHeight);
    const uint64_t r0 = top < 0 ? 0 : static_cast<uint64_t>(top);
    const uint64_t r1 = bottom < 0 ? 0 : static_cast<uint64_t>(bottom);
    const uint64_t start = layout_->positionAt(t, r0, 0);
    uint64_t end = layout_->positionAt(t, r1, layout_->perRow());
    // The last visible row ends with its line feed.
    if (end < t.size() && t[end] == u'\n') ++end;
    // When the view reaches the last row or beyond, the range runs to the very end of the text.
    if (r1 + 1 >= layout_->totalRows()) end = t.size();
    return {start, end > start ? end - start : 0};
}

void TextView::scrollRangeToVisible(Range range) {
    if (!range.found()) return;
    Rect r = caretRectForPosition(range.location);
    if (range.length > 0) {
        Rect e = caretRectForPosition(range.end());
        // At most one view height is asked for, counted from the first row, so a long range shows
        // its beginning.
        const double bottom = std::min(e.maxY(), r.minY() + frame().height());
        r = {r.minX(), r.minY(), r.width(), bottom - r.minY()};
    }
    scrollRectToVisible({0, r.minY(), 1, r.height()}, false);
}

size_t TextView::lineCount() { return layout_->lines.lineCount(); }

uint64_t TextView::lineStart(size_t line) {
    // A line number past the last line gives the length of the text.
    return line < layout_->lines.lineCount() ? layout_->lines.line(storage_->string(), line).start : storage_->length();
}

size_t TextView::lineOfPosition(uint64_t index) {
    return layout_->lines.lineAt(storage_->string(), std::min(index, storage_->length())).index;
}

// ---- Keyboard ----

void TextView::showKeyboard() {
    auto w = window();
    if (!w) return;
    // Remembered so that the keyboard is later hidden in the window that showed it, even if the
    // view has left that window.
    keyboardWindow_ = w;
    // shared_from_this() needs the view to be owned by a shared_ptr, as create() makes it.
    w->showKeyboard(std::static_pointer_cast<View>(shared_from_this()), accessory_);
}

void TextView::reloadInputViews() {
    if (isFirstResponder() && editable_) showKeyboard();
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    auto d = delegate_.lock();
    // The delegate may refuse before anything has changed; it hears of the start only after focus
    // and keyboard are in place.
    if (d && !d->textViewShouldBeginEditing(*this)) return false;
    if (!View::becomeFirstResponder()) return false;
    if (editable_) showKeyboard();
    if (d) d->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto d = delegate_.lock();
    // A view already taken out of its superview gives up the focus without asking, so the delegate
    // can't hold it there.
    if (d && superview() && !d->textViewShouldEndEditing(*this)) return false;
    endTypingStep();
    View::resignFirstResponder();
    if (auto w = keyboardWindow_.lock()) w->hideKeyboard(this);
    keyboardWindow_.reset();
    if (d) d->textViewDidEndEditing(*this);
    return true;
}

// ---- Editing ----

void TextView::endTypingStep() {
    // The step may have no open group left, so the level is checked before closing one.
    if (step_ != StepKind::None && undo_.groupingLevel() > 0) undo_.endUndoGrouping();
    step_ = StepKind::None;
}

bool TextView::change(Range range, std::u16string_view text, StepKind kind) {
    const uint64_t n = storage_->length();
    const uint64_t loc = range.found() ? std::min(range.location, n) : n;
    range = {loc, std::min(range.length, n - loc)};
    // Replacing nothing with nothing makes no undo step and tells the delegate nothing.
    if (range.length == 0 && text.empty()) return false;
    // An edit joins the open step if it is of the same kind and touches the last one. After typing
    // up to 5, an insertion at {5, 0} joins. Deleting {4, 1} leaves stepEnd_ at 4, so deleting {3,
    // 1}, which ends at 4, joins.
    const bool joins =
        kind != StepKind::None && kind == step_ && undo_.groupingLevel() > 0 &&
        (kind == StepKind::Typing ? range.length == 0 && range.location == stepEnd_ : range.end() == stepEnd_);
    if (!joins) {
        endTypingStep();
        undo_.beginUndoGrouping();
        step_ = kind;
    }
    if (auto d = delegate_.lock(); d && !d->textViewShouldChangeTextInRange(*this, range, std::u16string(text))) {
        // A refused change leaves no step behind (an empty group is dropped).
        if (!joins) {
            undo_.endUndoGrouping();
            step_ = StepKind::None;
        }
        return false;
    }
    applyChange(range, text, false);
    // Changes that aren't single keys close their group at once and so undo on their own.
    if (kind == StepKind::None) {
        undo_.endUndoGrouping();
        step_ = StepKind::None;
    } else {
        step_ = kind;
        stepEnd_ = range.location + (kind == StepKind::Typing ? text.size() : 0);
    }
    notifySelection();
    if (auto d = delegate_.lock()) d->textViewDidChange(*this);
    return true;
}

void TextView::applyChange(Range range, std::u16string_view text, bool fromUndo) {
    // Holds the view alive to the end of the method, as a delegate called from here could let go
    // of the last reference.
    auto keep = shared_from_this();
    if (fromUndo)
        if (auto d = delegate_.lock()) d->textViewShouldChangeTextInRange(*this, range, std::u16string(text));
    const auto& t = storage_->string();
    // Copied before the replacement, as the undo action needs the text that is about to go.
    std::u16string old = t.substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
    const Range inserted{range.location, text.size()};
    // The reverse edit covers what was inserted: replacing "ab" at {3, 2} by "xyz" registers
    // putting "ab" at {3, 3}. Running it comes back through this method, which registers the
    // opposite edit in turn.
    undo_.registerUndo([this, inserted, old] { applyChange(inserted, old, true); });
    // Read while the selection still matches the old text, because the font is taken from beside
    // the caret.
    const TextAttributes attrs = typingAttributes();
    applying_ = true;
    storage_->replaceCharacters(range, text, attrs);
    applying_ = false;
    // A marked range ending at or before the edit is kept, as its positions still hold. {2, 3}
    // ends at 5, so an edit at 5 keeps it and one at 4 drops it.
    if (marked_ && (marked_->end() > range.location)) marked_.reset();
    selection_ = {range.location + text.size(), 0};
    // For direct edits change() does the notifying and its caller any scrolling; undo actions skip
    // both, so it is done here.
    if (fromUndo) {
        scrollRangeToVisible(selection_);
        notifySelection();
        if (auto d = delegate_.lock()) d->textViewDidChange(*this);
    }
}

bool TextView::insertText(std::u16string_view text) {
    if (!editable_) return false;
    Range target = selection_;
    // Text from the input method replaces the composition in progress, not the selection inside
    // it.
    if (marked_) {
        target = *marked_;
        marked_.reset();
    }
    // Only a single character, or one surrogate pair, put in at a bare caret can join a typing
    // step. Longer text and replacements become steps of their own.
    const bool oneCharacter = text.size() == 1 || (text.size() == 2 && isLead(text[0]) && isTrail(text[1]));
    const bool ok = change(target, text, target.length == 0 && oneCharacter ? StepKind::Typing : StepKind::None);
    if (ok) scrollRangeToVisible(selection_);
    return ok;
}

bool TextView::deleteBackward() {
    if (!editable_) return false;
    Range target = selection_;
    StepKind kind = StepKind::None;
    if (target.length == 0) {
        if (target.location == 0) return false;
        const auto& t = storage_->string();
        uint64_t n = 1;
        // With a pair in units 3 and 4 and the caret at 5, the target is {3, 2}, so no lone
        // surrogate is left behind.
        if (target.location >= 2 && isTrail(t[target.location - 1]) && isLead(t[target.location - 2])) n = 2;
        target = {target.location - n, n};
        // Repeated deletes at a caret can join one undo step, while deleting a selection keeps the
        // kind None and stands alone.
        kind = StepKind::Deleting;
    }
    const bool ok = change(target, u"", kind);
    if (ok) scrollRangeToVisible(selection_);
    return ok;
}

bool TextView::replace(Range range, std::u16string_view text) {
    if (!editable_) return false;
    return change(range, text, StepKind::None);
}

void TextView::undo() {
    // The typing group may still be open; closing it makes the keys typed so far a finished step
    // that can be undone.
    endTypingStep();
    if (undo_.canUndo()) undo_.undo();
}

void TextView::redo() {
    endTypingStep();
    if (undo_.canRedo()) undo_.redo();
}

void TextView::typeText(const std::string& typed, const std::function<bool()>& goOn) {
    if (!becomeFirstResponder()) return;
    const std::u16string units = Utf::toUtf16Lenient(typed);
    for (size_t i = 0; i < units.size();) {
        // Asked before each key, so text typed up to a refusal stays. A key that insertText()
        // turns down is passed over and the next one is tried.
        if (goOn && !goOn()) return;
        const size_t n = (i + 1 < units.size() && isLead(units[i]) && isTrail(units[i + 1])) ? 2 : 1;
        insertText(std::u16string_view(units).substr(i, n));
        i += n;
    }
}

bool TextView::touchUpInside() {
    // Takes the focus only and leaves the selection as it is; placing the caret is the tap
    // recognizer's work.
    if (!isFirstResponder() && !becomeFirstResponder()) return false;
    return true;
}

// ---- The dump ----

std::string TextView::describeSelf() const {
    std::string line = "TextView";
    if (isFirstResponder()) line += " (editing)";
    if (!editable_) line += " (read-only)";
    const size_t lines = layout_->lines.lineCount();
    // Returns before any line is looked up; a caret in an empty text can only be at 1:1.
    if (storage_->length() == 0) return line + ", empty" + (isFirstResponder() ? ", caret 1:1" : "");
    line += fmt::format(", {} line{}", lines, lines == 1 ? "" : "s");
    auto where = [&](uint64_t index) {
        // Lines and columns are counted from 1, columns in UTF-16 units. Index 44 in the third
        // line, which starts at 40, reads 3:5.
        const TextLines::Line l = layout_->lines.lineAt(storage_->string(), index);
        return fmt::format("{}:{}", l.index + 1, index - l.start + 1);
    };
    if (selection_.length > 0) line += ", selection " + where(selection_.location) + "-" + where(selection_.end());
    else if (isFirstResponder()) line += ", caret " + where(selection_.location);
    if (marked_)
        line += ", marked " + quotedText(Utf::toUtf8Lenient(
                                  std::u16string_view(storage_->string()).substr(marked_->location, marked_->length)));
    return line;
}

void TextView::describe(std::string& out, int indent) const {
    if (isHidden() || alpha() < 0.01) return;
    // visibleRange() is not declared const, hence the cast.
    auto& self = const_cast<TextView&>(*this);
    out.append(static_cast<size_t>(indent) * 2, ' ');
    out += describeSelf();
    out += '\n';
    const auto& t = storage_->string();
    if (t.empty()) return;
    const Range visible = self.visibleRange();
    const TextLines& lines = layout_->lines;
    // The line after a final line feed is visible when the end of the text is.
    const size_t last = visible.end() >= t.size()
                            ? lines.lineCount() - 1
                            : lines.lineAt(t, visible.length ? visible.end() - 1 : visible.location).index;
    const bool showCaret = isFirstResponder() && selection_.length == 0;
    const std::string pad(static_cast<size_t>(indent + 1) * 2, ' ');
    const int width = static_cast<int>(fmt::formatted_size("{}", last + 1));
    // Starts with the hard line holding the first visible unit and prints it from its beginning,
    // even when its first rows are scrolled out of sight.
    for (TextLines::Line line = lines.lineAt(t, visible.location);; line = lines.next(t, line)) {
        const size_t l = line.index;
        const uint64_t s = line.start, e = line.end;
        std::string text, marks;
        bool anyMark = false;
        size_t shown = 0;
        // Each caret or selection sign also puts a blank in the style row, which keeps the letters
        // under their characters.
        auto mark = [&](const char* m) {
            text += m;
            marks += ' ';
        };
        // Runs one step past the last character so that a caret or selection end there is drawn;
        // the loop leaves before reading a unit at e.
        for (uint64_t i = s; i <= e; ++i) {
            if (showCaret && selection_.location == i) mark("\u2038");
            if (selection_.length && selection_.location == i) mark("\u00ab");
            if (selection_.length && selection_.end() == i && i != selection_.location) mark("\u00bb");
            if (i == e) break;
            // Counts characters and not signs. A caret or selection end further along the line
            // isn't drawn.
            if (shown == kDumpLineLimit) {
                text += "\u2026";
                break;
            }
            char32_t c = t[i];
            uint64_t units = 1;
            // Joins a pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. A lead without its trail stays as it is and becomes a dot below.
            if (isLead(t[i]) && i + 1 < e && isTrail(t[i + 1]))
                c = 0x10000 + ((t[i] - 0xD800) << 10) + (t[i + 1] - 0xDC00), units = 2;
            // Control characters and lone surrogates are replaced by visible signs, so that each
            // character fills one place and none can break the dump's lines.
            if (c == U'\t') text += "\u2192";
            else if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) text += "\u00b7";
            else Utf::appendUtf8(text, c);
            const std::string& style = storage_->attributesAtIndex(i).styleName;
            // The first letter of the style name stands for the style, and a blank for none.
            marks += style.empty() ? ' ' : style[0];
            anyMark = anyMark || !style.empty();
            ++shown;
            // The loop adds one itself, so a pair needs only one more.
            i += units - 1;
        }
        out += pad + fmt::format("{:>{}} | ", l + 1, width) + text + '\n';
        if (anyMark) {
            while (!marks.empty() && marks.back() == ' ') marks.pop_back();
            out += pad + std::string(static_cast<size_t>(width), ' ') + " | " + marks + '\n';
        }
        // The second test ends the loop at the text's last line. For "a\n" the first line ends at
        // 1 of 2 and the loop goes on; the empty line after it ends at 2 and stops it.
        if (l >= last || line.end >= t.size()) break;
    }
}

}  // namespace platform::ui
