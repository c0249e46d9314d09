// CharacterSet.h — a set of UTF-16 units for the scanners' hot loops: white space and line breaks
// by class, plus any listed units. Membership of an ASCII unit is one bit test.
//
// A value type; reading is thread-safe.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/syntax/CharClassUtil.h"

class CharacterSet {
public:
    CharacterSet() = default;
    // White space (tab and space separators), optionally line breaks too, plus `extra`.
    static CharacterSet make(bool whiteSpace, bool lineBreaks, std::u16string_view extra = {}) {
        CharacterSet s;
        s.whiteSpace_ = whiteSpace;
        s.lineBreaks_ = lineBreaks;
        if (whiteSpace) s.addAscii(u' '), s.addAscii(u'\t');
        if (lineBreaks)
            for (char16_t c = 0x0A; c <= 0x0D; ++c) s.addAscii(c);
        for (char16_t c : extra) {
            if (c < 128) s.addAscii(c);
            else s.others_.push_back(c);
        }
        std::sort(s.others_.begin(), s.others_.end());
        s.others_.erase(std::unique(s.others_.begin(), s.others_.end()), s.others_.end());
        return s;
    }

    bool contains(char16_t c) const {
        if (c < 128) return (ascii_[c >> 6] >> (c & 63)) & 1u;
        if (whiteSpace_ && CharClassUtil::isWhiteSpace(c)) return true;
        if (lineBreaks_ && CharClassUtil::isLineBreak(c)) return true;
        return !others_.empty() && std::binary_search(others_.begin(), others_.end(), c);
    }

private:
    void addAscii(char16_t c) { ascii_[c >> 6] |= uint64_t{1} << (c & 63); }

    uint64_t ascii_[2] = {0, 0};
    bool whiteSpace_ = false;
    bool lineBreaks_ = false;
    std::vector<char16_t> others_;
};
