// CsFormatParser.h — the highlighter of C# sources.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class CsFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "cs.stx"; }
    int32_t defaultAccessoryType() const override { return kCSharp; }
};
