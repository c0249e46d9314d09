// ErlangFormatParser.h — the highlighter of Erlang sources.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class ErlangFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "erlang.stx"; }
    int32_t defaultAccessoryType() const override { return kErlang; }
};
