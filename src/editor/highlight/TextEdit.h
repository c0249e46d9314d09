// TextEdit.h — one change of a text as the ranges found in it see it: units [location, oldEnd) of
// the old text, `oldLength` units long, became units [location, oldEnd + delta) of the new one. A
// range moves as the attributes painted over the text do: one that holds the change grows or
// shrinks with it, one after it moves by the change's length, what was replaced leaves the range
// it was in, and one that ran to the end of the text still does.
//
// Thread-safe (a value).
#pragma once
#include <cstdint>

#include "platform/foundation/Range.h"

struct TextEdit {
    uint64_t location = 0;
    uint64_t oldEnd = 0;
    int64_t delta = 0;
    uint64_t oldLength = 0;

    // Where a range's start and end (one past its last unit) of the old text lie in the new one.
    uint64_t movedStart(uint64_t start) const {
        if (start < location) return start;
        if (start >= oldEnd) return static_cast<uint64_t>(static_cast<int64_t>(start) + delta);
        return static_cast<uint64_t>(static_cast<int64_t>(oldEnd) + delta);  // it began in what was replaced
    }
    uint64_t movedEnd(uint64_t end) const {
        if (end >= oldLength && oldLength > 0) return static_cast<uint64_t>(static_cast<int64_t>(oldLength) + delta);
        if (end <= location) return end;
        if (end > oldEnd) return static_cast<uint64_t>(static_cast<int64_t>(end) + delta);
        return location;  // it ended in what was replaced
    }
    platform::Range moved(platform::Range r) const {
        const uint64_t start = movedStart(r.location);
        const uint64_t end = movedEnd(r.end());
        return {start, end > start ? end - start : 0};
    }
};
