/*
 * Marks the names in the start and end tags of three JSP elements and hands their content to a
 * nested parser, once the HTML scan finds no match.
 */
#include "editor/markup/JspHtmlFormatParser.h"

void JspHtmlFormatParser::initPara() {
    setSecondCommentPair(u"<%--", u"--%>");
    HtmlFormatParser::initPara();
}

bool JspHtmlFormatParser::scanOtherStartPattern() {
    if (HtmlFormatParser::scanOtherStartPattern()) return true;
    for (std::u16string_view name : {u"jsp:scriptlet", u"jsp:declaration", u"jsp:expression"}) {
        platform::Range inner;
        const platform::Range whole = scanElementBeginEnd(name, inner);
        if (whole.length == 0) continue;
        if (keywordsItems_.empty()) keywordsItems_.emplace_back();
        keywordsItems_[0].emplace_back(platform::Range{whole.location + 1, name.size()}, CodeElement::kStartTag);
        // Steps over "</": content ending at 20 puts the closing name at 22.
        keywordsItems_[0].emplace_back(platform::Range{inner.end() + 2, name.size()}, CodeElement::kEndTag);
        loadOtherExtensionParser("jspcore", inner);
        // Resumes after the whole element, so its content is not scanned again as markup.
        currentIndex_ = static_cast<int64_t>(whole.end());
        return true;
    }
    return false;
}
