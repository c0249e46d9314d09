// PhpFormatParser.h — PHP code: the stretch ends after the first "?>" outside comments, quotes and
// here-documents ("<<<EOT" ... "EOT;").
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class PhpFormatParser : public CodeFormatParser {
public:
    std::string defaultStxName() const override { return "php.stx"; }
    int32_t defaultAccessoryType() const override { return kPhpCode; }

protected:
    void initPara() override;
    bool scanOtherPattern() override;
};
