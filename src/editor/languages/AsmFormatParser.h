// AsmFormatParser.h — the highlighter of assembler sources.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class AsmFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "masm.stx"; }
    int32_t defaultAccessoryType() const override { return kAssembler; }
};
