// ShtmlFormatParser.h — HTML with server-side includes: "<!--#include ... -->" comments become
// directive elements.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/markup/HtmlFormatParser.h"

class ShtmlFormatParser : public HtmlFormatParser {
public:
    std::string defaultStxName() const override { return "shtml.stx"; }
    int32_t defaultAccessoryType() const override { return kShtml; }
    bool isCheckIncludFile() const override { return true; }
};
