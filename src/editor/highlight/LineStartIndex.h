// LineStartIndex.h — the lines of a text by the word they begin with, so that the closing line of a
// here-document ("\n" followed by its word) is found without searching the text once per word.
//
// Built once per scan on first use: a text with thousands of here-documents of different words and
// no closing lines then costs one pass plus a look-up per word, not one pass per word.
//
// Not thread-safe (belongs to one scan).
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/syntax/CharacterSet.h"

class LineStartIndex {
public:
    // Indexes the lines of units [from, limit) of `text` that follow a line feed by their first word
    // (the units up to the first delimiter).
    void build(const char16_t* text, int64_t from, int64_t limit, const CharacterSet& delimiters);
    bool isBuilt() const { return built_; }
    void reset() {
        built_ = false;
        entries_.clear();
    }
    // Answered by find when the lines beginning with `word` begin with too many different words to
    // look through each ("a1", "a2", ... for "a"): the caller searches the text instead.
    static constexpr int64_t kTooManyWords = -2;
    // The most different first words find looks through.
    static constexpr uint64_t kMostWords = 16;
    // The index of the first line feed at or after `from` that is directly followed by `word` (a
    // word without delimiters, not empty), the word ending by the limit; -1 for none;
    // kTooManyWords.
    int64_t find(std::u16string_view word, int64_t from) const;
    // Entries and groups examined so far (a measure of the work).
    uint64_t steps() const { return steps_; }

private:
    struct Entry {
        std::u16string_view word;
        int64_t lineStart;
    };
    std::vector<Entry> entries_;  // by word, then by position
    bool built_ = false;
    mutable uint64_t steps_ = 0;
};
