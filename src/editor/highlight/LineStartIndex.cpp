/*
 * Finds the next line whose first word begins with a given prefix without walking the text again.
 * build collects the word after each newline and sorts by word, then position; find uses binary
 * searches on that order, so build must run first. The entries are views into the text, which must
 * stay in place and unchanged while they are used.
 */
#include "editor/highlight/LineStartIndex.h"

#include <algorithm>

void LineStartIndex::build(const char16_t* text, int64_t from, int64_t limit, const CharacterSet& delimiters) {
    entries_.clear();
    for (int64_t i = std::max<int64_t>(from, 0); i < limit; ++i) {
        if (text[i] != u'\n') continue;
        const int64_t start = i + 1;
        int64_t end = start;
        while (end < limit && !delimiters.contains(text[end])) ++end;
        if (end > start)
            entries_.push_back({std::u16string_view(text + start, static_cast<size_t>(end - start)), start});
        // The loop's increment lands on the delimiter that ended the word, which may itself be the
        // next newline.
        i = end - 1;
    }
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.word != b.word ? a.word < b.word : a.lineStart < b.lineStart;
    });
    steps_ += static_cast<uint64_t>(std::max<int64_t>(limit - from, 0));
    built_ = true;
}

// Returns the position of the newline before the line, at or after from. In "\nab\nac\nab", "a"
// from 1 finds 6 for "ab" and 3 for "ac", and the smaller wins.
int64_t LineStartIndex::find(std::u16string_view word, int64_t from) const {
    if (word.empty()) return -1;
    // The lines whose first word begins with `word` form one run of the sorted entries; within it
    // each distinct first word is sorted by position.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), word,
                               [](const Entry& e, std::u16string_view w) { return e.word < w; });
    int64_t best = -1;
    uint64_t words = 0;
    while (it != entries_.end() && it->word.substr(0, word.size()) == word) {
        // This result differs from -1: the search was given up, so a match may still exist.
        if (++words > kMostWords) return kTooManyWords;
        const std::u16string_view group = it->word;
        auto groupEnd = std::upper_bound(it, entries_.end(), group,
                                         [](std::u16string_view w, const Entry& e) { return w < e.word; });
        auto hit =
            std::lower_bound(it, groupEnd, from + 1, [](const Entry& e, int64_t start) { return e.lineStart < start; });
        if (hit != groupEnd && (best < 0 || hit->lineStart - 1 < best)) best = hit->lineStart - 1;
        ++steps_;
        it = groupEnd;
    }
    return best;
}
