/*
 * Colours the leading directive, then hands the inside of one script block to the C# or VB
 * highlighter that the directive names.
 */
#include "editor/languages/AsaxFormatParser.h"

#include "editor/markup/AspxHtmlFormatParser.h"

void AsaxFormatParser::parserStart() {
    skipWhiteChar();
    const platform::Range block = scanMultilineComment(u"<%", u"%>");
    if (block.length == 0) return;
    if (auto directive = scanIncludeElement(u"<%", u"%>", block)) {
        lanuageType_ = AspxHtmlFormatParser::languageOfDirective(unquotedAttributeValue(*directive, u"Language"));
        elementItems_.push_back(std::move(directive));
    }
    // Scanning resumes behind the block even when no directive came of it; the language then stays
    // as the last scan left it.
    currentIndex_ = static_cast<int64_t>(block.end());
    skipWhiteChar();
    platform::Range inner;
    if (scanElementBeginEnd(u"script", inner).length == 0) return;
    if (lanuageType_ == AspxHtmlFormatParser::kVbPage) loadOtherExtensionParser("vb", inner);
    else if (lanuageType_ == AspxHtmlFormatParser::kCSharpPage) loadOtherExtensionParser("cs", inner);
}
