// XmlFormatParser.h — XML documents: markup without attribute-value suggestions.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/markup/HtmlFormatParser.h"

class XmlFormatParser : public HtmlFormatParser {
public:
    std::string defaultStxName() const override { return "xml.stx"; }
    int32_t defaultAccessoryType() const override { return kXml; }
    bool isSupportPreview() const override { return false; }
    const AttributeValueTable& elementWithAttributeValue() const override {
        return CodeFormatParser::elementWithAttributeValue();
    }
};
