// AspHtmlFormatParser.h — classic ASP pages: markup with "<%" ... "%>" blocks of server code.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/markup/HtmlFormatParser.h"

class AspHtmlFormatParser : public HtmlFormatParser {
public:
    int32_t defaultAccessoryType() const override { return kAspPage; }
    bool isSupportPreview() const override { return false; }
    bool isCheckIncludFile() const override { return true; }

protected:
    bool scanOtherPattern() override { return scanServerTag("aspcore", u"<%", u"%>"); }
};
