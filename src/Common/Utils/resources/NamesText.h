// NamesText.h — names in the texts the user is told: each quoted, the first ten named and the rest
// counted ("“a.txt”, “b.txt” and 3 more"), and a FileBundle text filled in with them. Thread-safe
// (no state).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class NamesText {
public:
    NamesText() = delete;

    // Names shown at most in one text; the others are counted.
    static constexpr size_t kNamed = 10;

    // The first `named` of `names` (at most as many as it holds), quoted and joined, followed by
    // how many of `count` that leaves unnamed ("“a”, “b” and 3 more"; "3 more" when none is named).
    static std::string quoted(const std::vector<std::string>& names, uint64_t count, size_t named = kNamed);
    static std::string quoted(const std::vector<std::string>& names) { return quoted(names, names.size()); }
    // The text of `key` in FileBundle with each "%@" filled in order by `values` (a value holding
    // "%@" is never filled in itself).
    static std::string filled(const std::string& key, const std::vector<std::string>& values);
};
