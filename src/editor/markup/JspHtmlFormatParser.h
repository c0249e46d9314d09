// JspHtmlFormatParser.h — JSP pages: "<%-- --%>" comments, "<%" ... "%>" blocks and the
// jsp:scriptlet, jsp:declaration and jsp:expression elements hold Java.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/markup/HtmlFormatParser.h"

class JspHtmlFormatParser : public HtmlFormatParser {
public:
    bool isSupportPreview() const override { return false; }

protected:
    void initPara() override;
    bool scanOtherPattern() override { return scanServerTag("jspcore", u"<%", u"%>"); }
    bool scanOtherStartPattern() override;
};
