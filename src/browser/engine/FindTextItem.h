// FindTextItem.h — one hit of a text search: where it lies in the searched text, the line that
// holds it, and what would replace it. Every position counts UTF-16 code units of the searched
// text. FindRangeObject is a plain holder of one range.
//
// Plain records; not thread-safe.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Range.h"

class FindTextItem {
public:
    static std::shared_ptr<FindTextItem> instanceWithRange(platform::Range range, platform::Range showedRange,
                                                           std::string showedText, std::string replacedText = {}) {
        auto item = std::make_shared<FindTextItem>();
        item->range = range;
        item->showedRange = showedRange;
        item->showedText = std::move(showedText);
        item->replacedText = std::move(replacedText);
        return item;
    }

    platform::Range range;        // the hit in the searched text
    platform::Range showedRange;  // the hit's line (line feeds excluded)
    std::string showedText;       // the text of showedRange (UTF-8)
    std::string replacedText;     // what would replace the hit (UTF-8)
    std::optional<int64_t> tag;   // free for the caller

    // The hit's place inside showedText.
    platform::Range rangeInShowRange() const { return {range.location - showedRange.location, range.length}; }
    // "<FindTextItem:0x...>Range:{location, length}".
    std::string description() const {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "<FindTextItem:%p>Range:{%llu, %llu}", static_cast<const void*>(this),
                      static_cast<unsigned long long>(range.location), static_cast<unsigned long long>(range.length));
        return buffer;
    }
};

class FindRangeObject {
public:
    explicit FindRangeObject(platform::Range r = {}) : range(r) {}
    static std::shared_ptr<FindRangeObject> instanseWithRange(platform::Range r) {
        return std::make_shared<FindRangeObject>(r);
    }
    platform::Range range;
};
