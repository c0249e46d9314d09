// XslFormatParser.h — XSL style sheets: markup without attribute-value suggestions.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/markup/HtmlFormatParser.h"

class XslFormatParser : public HtmlFormatParser {
public:
    std::string defaultStxName() const override { return "xsl.stx"; }
    int32_t defaultAccessoryType() const override { return kXsl; }
    bool isSupportPreview() const override { return false; }
    const AttributeValueTable& elementWithAttributeValue() const override {
        return CodeFormatParser::elementWithAttributeValue();
    }
};
