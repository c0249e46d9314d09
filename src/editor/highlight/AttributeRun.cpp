#include "editor/highlight/AttributeRun.h"

#include <algorithm>

platform::Color AttributeRunUtil::colorForStyle(CodeStyle style, const platform::Color& defaultColor) {
    switch (style) {
        case CodeStyle::Comment:
            return platform::Color::rgb(20, 180, 20);
        case CodeStyle::Quote:
            return platform::Color::rgb(240, 0, 160);
        case CodeStyle::Keyword:
            return platform::Color::rgb(60, 60, 250);
        case CodeStyle::Attribute:
            return platform::Color::rgb(138, 43, 226);
        case CodeStyle::Other:
            return platform::Color::rgb(220, 20, 180);
        case CodeStyle::Default:
            break;
    }
    return defaultColor;
}

std::vector<AttributeRun> AttributeRunUtil::flatten(const std::vector<AttributeRun>& painted, uint64_t length) {
    // One style per unit, painted in order, then read back as runs: linear in the text and in the
    // total length of the runs, which nested languages keep close to the text's length.
    std::vector<CodeStyle> styles(length, CodeStyle::Default);
    for (const auto& run : painted) {
        if (run.range.location >= length) continue;
        const uint64_t end =
            std::min<uint64_t>(length, run.range.location + std::min<uint64_t>(run.range.length, length));
        std::fill(styles.begin() + static_cast<std::ptrdiff_t>(run.range.location),
                  styles.begin() + static_cast<std::ptrdiff_t>(end), run.style);
    }
    std::vector<AttributeRun> out;
    uint64_t i = 0;
    while (i < length) {
        const CodeStyle s = styles[i];
        uint64_t j = i + 1;
        while (j < length && styles[j] == s) ++j;
        if (s != CodeStyle::Default) out.push_back({{i, j - i}, s});
        i = j;
    }
    return out;
}
