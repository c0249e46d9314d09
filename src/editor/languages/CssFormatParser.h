// CssFormatParser.h — the highlighter of CSS style sheets (also SCSS).
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class CssFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "css3.stx"; }
    int32_t defaultAccessoryType() const override { return kCss; }
};
