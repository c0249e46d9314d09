// CppFormatParser.h — the C and C++ highlighter; it also tells Objective-C headers apart.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class CppFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "cpp.stx"; }
    int32_t defaultAccessoryType() const override { return kCpp; }
    // "mm" when the text holds "@interface" or "#import", else the tag set at creation.
    std::string checkTag(const std::u16string& text) override;

protected:
    void initPara() override;
};
