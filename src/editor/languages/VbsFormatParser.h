// VbsFormatParser.h — the highlighter of VBScript and classic Visual Basic sources.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class VbsFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "vbscript.stx"; }
    int32_t defaultAccessoryType() const override { return kVbScript; }
};
