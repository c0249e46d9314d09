// JavaFormatParser.h — the highlighter of Java sources.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class JavaFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "java.stx"; }
    int32_t defaultAccessoryType() const override { return kJava; }
};
