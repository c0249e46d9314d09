// AttributeRun.h — the colouring a highlighter gives a text: runs of a range and a style, in the
// order they are painted (a later run wins where runs overlap). The editor's text storage applies
// them over text reset to the default style.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/foundation/Range.h"
#include "platform/graphics/Color.h"

enum class CodeStyle : uint8_t {
    Default,    // plain text
    Comment,    // line and block comments
    Quote,      // quotes, attribute values, string-like regions
    Keyword,    // keywords and markup element names
    Attribute,  // markup attribute names
    Other,      // regular-expression literals of script text
};

struct AttributeRun {
    platform::Range range;
    CodeStyle style = CodeStyle::Default;
    bool operator==(const AttributeRun&) const = default;
};

class AttributeRunUtil {
public:
    AttributeRunUtil() = delete;

    // The colour of a style; `defaultColor` for plain text.
    static platform::Color colorForStyle(CodeStyle style, const platform::Color& defaultColor);
    // What painting `painted` in order over a text of `length` units leaves: disjoint runs in text
    // order, plain text left out, neighbours of one style merged, everything clamped to the text.
    static std::vector<AttributeRun> flatten(const std::vector<AttributeRun>& painted, uint64_t length);
};
