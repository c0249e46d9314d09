/*
 * Stores text beside a sorted list of attribute runs that point into a palette. Each mutator
 * interns its attributes, changes text or runs inside a batch, lets normalize restore the run
 * rules and records the change through edited. When the outermost batch closes, endEditing runs
 * processEditing and then sends the observer one merged report. Text and runs must agree before
 * edited is called, since closing the batch can call out to other code.
 */
#include "platform/ui/views/TextStorage.h"

#include <algorithm>

namespace platform::ui {

namespace {
// A range that isn't found becomes an empty one at the end. Comparing with length - loc avoids
// adding location and length, which could overflow.
Range clamp(Range r, uint64_t length) {
    uint64_t loc = r.found() ? std::min(r.location, length) : length;
    return {loc, std::min(r.length, length - loc)};
}
}  // namespace

TextStorage::TextStorage() {
    palette_.push_back(TextAttributes{});
    runs_.push_back({0, 0});
}

void TextStorage::beginEditing() { ++editingLevel_; }

void TextStorage::endEditing() {
    if (editingLevel_ == 0) return;
    if (--editingLevel_ > 0 || processing_) return;
    if (editedMask_ == 0) return;
    // The subclass's pass may edit attributes; those edits join this batch.
    processing_ = true;
    // With the level raised, edits made by processEditing are nested batches: they add to the mask
    // and range but do not start another pass.
    ++editingLevel_;
    processEditing();
    --editingLevel_;
    processing_ = false;
    // The batch is copied and cleared before the observer is called, so an edit the observer makes
    // starts a fresh batch instead of joining the one reported.
    const uint32_t mask = editedMask_;
    const Range range = clamp(editedRange_, text_.size());
    const int64_t delta = changeInLength_;
    editedMask_ = 0;
    editedRange_ = {Range::kNotFound, 0};
    changeInLength_ = 0;
    if (observer_) observer_(mask, range, delta);
}

// `range` is in positions after the change. With {10, 5} recorded, inserting 3 units at 4 passes
// {4, 3} and delta 3: oldEnd is 4, the old range moves to 13..18, and the union is {4, 14}.
void TextStorage::edited(uint32_t mask, Range range, int64_t delta) {
    if (editedMask_ == 0) {
        editedRange_ = range;
    } else {
        // The earlier edited range, moved by this change (which replaced units from range.location
        // to oldEnd), joined with the range this change left.
        const uint64_t loc = range.location;
        // A negative delta becomes a huge unsigned value, but the subtraction wraps round to the
        // right sum.
        const uint64_t oldEnd = range.end() - static_cast<uint64_t>(delta);
        uint64_t pl = editedRange_.location, pe = editedRange_.end();
        auto move = [&](uint64_t p) -> uint64_t {
            if (p >= oldEnd) return static_cast<uint64_t>(static_cast<int64_t>(p) + delta);
            // A point inside the replaced units has no exact new place, so it is held to the end
            // of the new ones.
            if (p > loc) return std::min(p, range.end());
            return p;
        };
        pl = move(pl);
        pe = std::max(move(pe), pl);
        const uint64_t start = std::min(pl, loc);
        editedRange_ = {start, std::max(pe, range.end()) - start};
    }
    editedMask_ |= mask;
    changeInLength_ += delta;
}

// Entries are appended and never removed or reordered, so the indexes held in runs_ stay valid.
uint32_t TextStorage::intern(const TextAttributes& attributes) {
    for (size_t i = 0; i < palette_.size(); ++i)
        if (palette_[i] == attributes) return static_cast<uint32_t>(i);
    palette_.push_back(attributes);
    return static_cast<uint32_t>(palette_.size() - 1);
}

size_t TextStorage::runAt(uint64_t index) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index, [](uint64_t i, const Run& r) { return i < r.start; });
    return it == runs_.begin() ? 0 : static_cast<size_t>(it - runs_.begin() - 1);
}

size_t TextStorage::splitAt(uint64_t index) {
    size_t i = runAt(index);
    if (runs_[i].start == index) return i;
    // The new half keeps the same attribute, so a split changes nothing visible and normalize can
    // join the halves again.
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, Run{index, runs_[i].attribute});
    return i + 1;
}

void TextStorage::normalize() {
    // One pass: a run that starts past the text goes, a later run at the start of an earlier one
    // replaces it (the earlier one had no units), neighbours of one attribute set join.
    const uint64_t n = text_.size();
    size_t out = 0;
    for (size_t i = 0; i < runs_.size(); ++i) {
        const Run r = runs_[i];
        // The first run is exempt, which keeps runs_ from becoming empty and preserves an
        // attribute when the text has no units.
        if (out > 0 && r.start >= n) continue;
        if (out > 0 && r.start == runs_[out - 1].start) runs_[out - 1] = r;
        else runs_[out++] = r;
        // Checked after replacements too: A at 0, B at 5, A at 5 first loses B, then joins into a
        // single A.
        if (out >= 2 && runs_[out - 2].attribute == runs_[out - 1].attribute) --out;
    }
    runs_.resize(std::max<size_t>(out, 1));
    runs_[0].start = 0;
}

void TextStorage::replaceCharacters(Range range, std::u16string_view text) {
    range = clamp(range, text_.size());
    uint32_t attr;
    if (text_.empty()) attr = runs_[0].attribute;
    else if (range.length > 0 || range.location == 0)
        attr = runs_[runAt(std::min<uint64_t>(range.location, text_.size() - 1))].attribute;
    else attr = runs_[runAt(range.location - 1)].attribute;
    // This passes a reference into palette_ itself; intern finds the equal entry and returns
    // before a push_back could move it.
    replaceCharacters(range, text, palette_[attr]);
}

void TextStorage::replaceCharacters(Range range, std::u16string_view text, const TextAttributes& attributes) {
    range = clamp(range, text_.size());
    const uint32_t attr = intern(attributes);
    const uint64_t oldLength = text_.size();
    const uint64_t loc = range.location, end = range.end();
    const int64_t delta = static_cast<int64_t>(text.size()) - static_cast<int64_t>(range.length);
    beginEditing();
    // Runs: [s, e) cover the replaced units; the new units get a run of their own.
    size_t s = loc < oldLength ? splitAt(loc) : runs_.size();
    // Split after the start, because a split at the end inserts behind s and leaves that index
    // right, while the other order would shift e.
    size_t e = end < oldLength ? splitAt(end) : runs_.size();
    // An empty text still has a placeholder run, which must make way for the run of the new units.
    if (oldLength == 0) s = e = 0, runs_.clear();
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(s), runs_.begin() + static_cast<std::ptrdiff_t>(e));
    size_t after = s;
    if (!text.empty() || runs_.empty()) {
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(s), Run{loc, attr});
        after = s + 1;
    }
    // Replacing [2, 8) of 10 units by 3, with A at 0 and B at 6, leaves A at 0, the new run at 2
    // and B at 8; delta -3 then moves B to 5.
    for (size_t i = after; i < runs_.size(); ++i)
        runs_[i].start = static_cast<uint64_t>(static_cast<int64_t>(runs_[i].start) + delta);
    text_.replace(static_cast<size_t>(loc), static_cast<size_t>(range.length), text);
    normalize();
    edited(EditedCharacters | EditedAttributes, {loc, text.size()}, delta);
    endEditing();
}

void TextStorage::setString(std::u16string&& text, const TextAttributes& attributes) {
    const uint32_t attr = intern(attributes);
    // Taken before the move below, while text_ still has its old length.
    const int64_t delta = static_cast<int64_t>(text.size()) - static_cast<int64_t>(text_.size());
    beginEditing();
    text_ = std::move(text);
    runs_.assign(1, Run{0, attr});
    edited(EditedCharacters | EditedAttributes, {0, text_.size()}, delta);
    endEditing();
}

void TextStorage::setAttributes(const TextAttributes& attributes, Range range) {
    range = clamp(range, text_.size());
    if (range.length == 0) return;
    const uint32_t attr = intern(attributes);
    beginEditing();
    size_t s = splitAt(range.location);
    size_t e = range.end() < text_.size() ? splitAt(range.end()) : runs_.size();
    // Run s survives to carry the new attributes, and the others up to e go. The range isn't
    // empty, so e is at least s + 1.
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(s) + 1, runs_.begin() + static_cast<std::ptrdiff_t>(e));
    runs_[s].attribute = attr;
    normalize();
    edited(EditedAttributes, range, 0);
    endEditing();
}

void TextStorage::paint(const TextAttributes& base, const std::vector<std::pair<Range, TextAttributes>>& runs) {
    const uint64_t n = text_.size();
    const uint32_t baseAttr = intern(base);
    std::vector<Run> out;
    out.reserve(runs.size() * 2 + 1);
    out.push_back({0, baseAttr});
    uint64_t at = 0;
    // Painted runs use a handful of styles: look the last one up only once.
    const TextAttributes* lastAttrs = nullptr;
    uint32_t lastIndex = baseAttr;
    for (const auto& [r, attrs] : runs) {
        Range c = clamp(r, n);
        // Empty runs and those starting before the end of the last painted one are skipped, which
        // keeps the starts in `out` ascending as runAt's binary search needs.
        if (c.length == 0 || c.location < at) continue;
        const uint32_t a = (lastAttrs && *lastAttrs == attrs) ? lastIndex : intern(attrs);
        lastAttrs = &attrs;
        lastIndex = a;
        out.push_back({c.location, a});
        // Returns to the base after each run. If the next run starts right there, as {5, 1} does
        // after {2, 3}, normalize lets it replace this one.
        out.push_back({c.end(), baseAttr});
        at = c.end();
    }
    beginEditing();
    runs_ = std::move(out);
    normalize();
    edited(EditedAttributes, {0, n}, 0);
    endEditing();
}

const TextAttributes& TextStorage::attributesAtIndex(uint64_t index, Range* effectiveRange) const {
    const uint64_t n = text_.size();
    // An index past the end reads the last unit. An empty text has no units, so its single run
    // answers.
    size_t i = n == 0 ? 0 : runAt(std::min(index, n - 1));
    if (effectiveRange) {
        uint64_t end = i + 1 < runs_.size() ? runs_[i + 1].start : n;
        *effectiveRange = {runs_[i].start, end - runs_[i].start};
    }
    // The reference points into palette_, whose storage can move when intern appends, so callers
    // shouldn't hold it across an edit.
    return palette_[runs_[i].attribute];
}

}  // namespace platform::ui
