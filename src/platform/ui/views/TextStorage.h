// TextStorage.h — the characters of a text view (UTF-16 code units) with their attributes (font
// and colour) in runs, edited in batches.
//
// Every change happens inside an editing batch (beginEditing / endEditing; a single change opens
// and closes its own). The changes of a batch are collected as one edited range and one change in
// length; when the outermost batch ends, processEditing runs (a subclass colours the text there,
// itself editing attributes inside the same pass), then the layout that shows the storage hears of
// the edit. Ranges and indexes count UTF-16 code units and are clamped to the text.
//
// Attributes are kept as runs over a palette of distinct attribute sets, so painting a large text
// in a few styles stays small. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Range.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"

namespace platform::ui {

struct TextAttributes {
    Font font = Font::systemFont(17);
    Color color = Color::blackColor();
    // The kind of text this is ("keyword", "comment", ...), for those who read the screen as text:
    // the dump marks each character of a named style with the name's first letter. Empty for plain
    // text.
    std::string styleName;
    bool operator==(const TextAttributes&) const = default;
};

// What changed in an editing batch.
enum TextEditMask : uint32_t { EditedAttributes = 1, EditedCharacters = 2 };

class TextStorage {
public:
    struct Run {
        uint64_t start;      // first unit of the run; a run lasts until the next one starts
        uint32_t attribute;  // index into the palette
    };
    // Told after the outermost batch: the characters now at `range` replace the units edited there,
    // the text grew by `delta` (negative when it shrank).
    using EditObserver = std::function<void(uint32_t mask, Range range, int64_t delta)>;

    TextStorage();
    virtual ~TextStorage() = default;
    TextStorage(const TextStorage&) = delete;
    TextStorage& operator=(const TextStorage&) = delete;

    const std::u16string& string() const { return text_; }
    uint64_t length() const { return text_.size(); }

    // ---- Batches ----
    void beginEditing();
    void endEditing();
    bool isEditing() const { return editingLevel_ > 0; }
    // Records a change of the batch (the subclasses' edits call it; the primitives below do).
    void edited(uint32_t mask, Range range, int64_t delta);
    uint32_t editedMask() const { return editedMask_; }
    Range editedRange() const { return editedRange_; }
    int64_t changeInLength() const { return changeInLength_; }

    // ---- Primitives ----
    // Replaces the units of `range` with `text`; the new units take the attributes of the first
    // unit replaced, or of the unit before an insertion (the first unit's at the start).
    virtual void replaceCharacters(Range range, std::u16string_view text);
    // The same with attributes of their own for the new units.
    void replaceCharacters(Range range, std::u16string_view text, const TextAttributes& attributes);
    // Replaces the whole text by `text` (its buffer taken over, not copied) in `attributes`.
    void setString(std::u16string&& text, const TextAttributes& attributes);
    // Replaces every attribute of `range` by `attributes`.
    virtual void setAttributes(const TextAttributes& attributes, Range range);
    // Repaints the whole text at once: `base` everywhere, then each of `runs` (disjoint, in text
    // order) with its attributes. One attribute edit of the whole text.
    void paint(const TextAttributes& base, const std::vector<std::pair<Range, TextAttributes>>& runs);

    // ---- Reading attributes ----
    // The attributes of unit `index` (the last unit's past the end; the defaults of an empty text)
    // and, when asked, the whole run they belong to.
    const TextAttributes& attributesAtIndex(uint64_t index, Range* effectiveRange = nullptr) const;
    const std::vector<Run>& runs() const { return runs_; }
    const TextAttributes& paletteEntry(uint32_t index) const { return palette_[index]; }

    // The layout that shows this storage (one at a time).
    void setEditObserver(EditObserver observer) { observer_ = std::move(observer); }

protected:
    // Runs once at the end of the outermost batch, before the observer hears of it; a subclass may
    // edit attributes here (inside the same pass). The base does nothing.
    virtual void processEditing() {}

private:
    uint32_t intern(const TextAttributes& attributes);
    // Index of the run holding `index` (the last run for an index past the end).
    size_t runAt(uint64_t index) const;
    // Splits the runs so that one starts at `index` (an index inside the text); answers its index.
    size_t splitAt(uint64_t index);
    // Joins neighbouring runs of one attribute set and drops runs without units.
    void normalize();

    std::u16string text_;
    std::vector<Run> runs_;                // never empty; runs_[0].start == 0
    std::vector<TextAttributes> palette_;  // palette_[0]: the defaults of an empty text
    int editingLevel_ = 0;
    bool processing_ = false;
    uint32_t editedMask_ = 0;
    Range editedRange_{Range::kNotFound, 0};
    int64_t changeInLength_ = 0;
    EditObserver observer_;
};

}  // namespace platform::ui
