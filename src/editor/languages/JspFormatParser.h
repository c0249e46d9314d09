// JspFormatParser.h — the highlighter of the Java code inside JSP pages.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class JspFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "jsp.stx"; }
    int32_t defaultAccessoryType() const override { return kJspCode; }
};
