// CFormatParser.h — the highlighter of C sources (no file extension selects it: C files use the C and
// C++ highlighter).
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class CFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "c.stx"; }
    int32_t defaultAccessoryType() const override { return kC; }
};
