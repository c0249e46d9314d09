// JSFormatParser.h — the JavaScript highlighter: the generic scan plus regular-expression
// literals, painted in their own colour.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class JSFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "js.stx"; }
    std::string defaultCtlFile() const override { return "js.acp.ctl"; }
    int32_t defaultAccessoryType() const override { return kJavaScript; }

protected:
    // A "/" after nothing, a line feed or one of ( , : ; = ? (white space between) starts a
    // regular expression that ends at the next unescaped "/" on the line.
    bool scanOtherPattern() override;
    void setOtherAttributesToTextStorage(std::vector<AttributeRun>& runs) const override;
};
