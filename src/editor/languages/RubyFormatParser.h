// RubyFormatParser.h — the Ruby highlighter: regular expressions ("/.../" and "%r{...}") and
// here-documents, several on one line included.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class RubyFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "ruby.stx"; }
    int32_t defaultAccessoryType() const override { return kRuby; }

protected:
    bool scanOtherPattern() override;

private:
    bool scanRegularExpression();
    bool scanHereDocuments();
};
