#include "editor/languages/CppFormatParser.h"

void CppFormatParser::initPara() {
    // The registry gives the cache key only after creation, so this is "" for a new highlighter.
    const size_t dot = extTag_.rfind('.');
    tag_ = dot == std::string::npos ? "" : extTag_.substr(dot + 1);
    CodeFormatParser::initPara();
}

std::string CppFormatParser::checkTag(const std::u16string& text) {
    if (text.find(u"@interface") != std::u16string::npos || text.find(u"#import") != std::u16string::npos) tag_ = "mm";
    return tag_;
}
