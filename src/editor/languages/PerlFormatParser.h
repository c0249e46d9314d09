// PerlFormatParser.h — the Perl highlighter: "__END__", regular expressions, here-documents of a
// three-letter word, POD blocks from "=" at a line start through "=cut", and "=> q{...}".
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class PerlFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "perl.stx"; }
    int32_t defaultAccessoryType() const override { return kPerl; }

protected:
    bool scanOtherPattern() override;

private:
    bool scanHereDocument();
    bool parseEqualSymbol();
};
