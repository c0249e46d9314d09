// MarkerSearch.h — forward searches for closing markers ("*/", "%>", a here-document's word) that
// remember their answers for the rest of a scan, so that a whole scan costs a bounded multiple of
// its text whatever the text holds.
//
// The scanners search from an opening marker to the closer; when many openers have no closer, each
// search would run to the end of the text and a scan would cost the square of the text's length.
// Three things keep it linear:
//  - Per marker, where the last search started and what it found (or that nothing lies after it):
//    every later search from a position in between is answered at once, so the searches for one
//    marker cover each part of the text once per scan.
//  - Per marker length, once searches for several different markers of that length have examined
//    about half the text (a here-document's word per opener: "print <<ABC;", "<<<XYZ"), an index of
//    every place in the text by the units starting there: each later search of that length is a
//    look-up.
//  - A bound on the work of all searches of a scan (units examined, indexes made), a fixed multiple
//    of the text's length: past it, what nothing remembered answers is taken as absent, so a text
//    made to defeat the two above is coloured as if its openers had no closers, never held.
// One instance serves a whole scan of one text, nested highlighters included.
//
// Not thread-safe (belongs to one scan).
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "editor/syntax/U16Hash.h"

class MarkerSearch {
public:
    // The work a scan's searches may do, per unit of its text, and at least.
    static constexpr uint64_t kWorkPerUnit = 16;
    static constexpr uint64_t kLeastWork = 1 << 16;

    // The first index at or after `from` where `marker` lies wholly before `limit` in `text` (the
    // scan's text, the same at every call); -1 for none, and for one given up on past the bound.
    int64_t find(std::u16string_view text, std::u16string_view marker, int64_t from, int64_t limit);
    // Text units the searches examined, and the work of the indexes made (a measure of the scan's
    // work).
    uint64_t steps() const { return steps_; }
    // Counts work done for the scan by other means (an index of the text).
    void count(uint64_t steps) { steps_ += steps; }

private:
    struct Memo {
        int64_t from = 0;
        int64_t at = -1;  // the first occurrence from `from` that ends by `limit`; -1 for none
        int64_t limit = -1;
    };
    // Every place of the text with the hash of the units of one length starting there, in buckets
    // by the hash's first bits, each bucket in the order of the text.
    struct LengthIndex {
        int shift = 0;                 // how far a hash's mixed bits are shifted for its bucket
        std::vector<uint32_t> starts;  // where each bucket begins in `places` (and the end)
        std::vector<std::pair<uint64_t, uint32_t>> places;
    };

    // What the memo knows of a search from `from` to `limit`: the answer, or -2 when it must search
    // (then from `*searchFrom` on: nothing lies before it).
    static int64_t remembered(const Memo& memo, int64_t m, int64_t from, int64_t limit, int64_t* searchFrom);
    int64_t searchText(std::u16string_view text, std::u16string_view marker, int64_t from, int64_t limit);
    // The same through the index of the marker's length; -2 when the bound ends it.
    int64_t searchIndex(std::u16string_view text, const LengthIndex& index, std::u16string_view marker, int64_t from,
                        int64_t limit);
    void buildIndex(std::u16string_view text, size_t length);

    U16Map<Memo> memo_;
    // Per marker length: the units examined by searches, and how many markers needed them.
    std::unordered_map<size_t, uint64_t> lengthWork_;
    std::unordered_map<size_t, uint32_t> lengthMarkers_;
    std::unordered_map<size_t, LengthIndex> indexes_;
    uint64_t steps_ = 0;
    uint64_t budget_ = 0;  // set at the first search, from the text's length
    bool gaveUp_ = false;  // said once in the log
};
