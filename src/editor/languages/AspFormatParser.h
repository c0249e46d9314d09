// AspFormatParser.h — the highlighter of the server code inside classic ASP pages.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class AspFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "asp.stx"; }
    int32_t defaultAccessoryType() const override { return kAspCode; }
};
