// MarkerSearch.h — forward searches for closing markers ("*/", "%>", a here-document's word) that
// remember their answers for the rest of a scan.
//
// The scanners search from an opening marker to the closer; when many openers have no closer, each
// search would run to the end of the text and a scan would cost the square of the text's length.
// Remembering, per marker, where the last search started and what it found (or that nothing lies
// after it) answers every later search from a position in between at once, so the searches for one
// marker cover each part of the text once per scan. One instance serves a whole scan, nested
// highlighters included.
//
// Not thread-safe (belongs to one scan).
#pragma once
#include <cstdint>
#include <string_view>

#include "editor/syntax/U16Hash.h"

class MarkerSearch {
public:
    // The first index at or after `from` where `marker` lies wholly before `limit`; -1 for none.
    int64_t find(const char16_t* text, std::u16string_view marker, int64_t from, int64_t limit);
    // Text units the searches examined (a measure of the scan's work).
    uint64_t steps() const { return steps_; }
    // Counts work done for the scan by other means (an index of the text).
    void count(uint64_t steps) { steps_ += steps; }

private:
    struct Memo {
        int64_t from = 0;
        int64_t at = -1;
        int64_t limit = -1;
    };
    U16Map<Memo> memo_;
    uint64_t steps_ = 0;
};
