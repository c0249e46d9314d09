// JsonFormatParser.h — the highlighter of JSON data: scanned with the JavaScript definition, without regular
// expressions.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class JsonFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "js.stx"; }
    std::string defaultCtlFile() const override { return "js.acp.ctl"; }
    int32_t defaultAccessoryType() const override { return kJson; }
};
