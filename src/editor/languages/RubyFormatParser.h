// RubyFormatParser.h — the Ruby highlighter: regular expressions ("/.../" and "%r{...}") and
// here-documents, several on one line included.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"
#include "editor/highlight/LineStartIndex.h"

class RubyFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "ruby.stx"; }
    int32_t defaultAccessoryType() const override { return kRuby; }

protected:
    void parserStart() override { lineStarts_.reset(); }
    bool scanOtherPattern() override;

private:
    bool scanRegularExpression();
    bool scanHereDocuments();
    // The first "\n" + `word` at or after `from`; -1 for none.
    int64_t findClosingLine(std::u16string_view word, int64_t from);

    LineStartIndex lineStarts_;  // of the current scan, made on first use
};
