// ObjcFormatParser.h — the highlighter of Objective-C and Objective-C++ sources.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class ObjcFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "objc.stx"; }
    int32_t defaultAccessoryType() const override { return kObjc; }
};
