// VbNetFormatParser.h — the highlighter of Visual Basic .NET sources.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class VbNetFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "vbnet.stx"; }
    int32_t defaultAccessoryType() const override { return kVbNet; }
};
