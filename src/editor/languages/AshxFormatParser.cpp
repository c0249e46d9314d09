/*
 * Reads the language from the leading directive and hands all that follows the block to the C# or
 * VB highlighter in one piece.
 */
#include "editor/languages/AshxFormatParser.h"

#include "editor/markup/AspxHtmlFormatParser.h"

void AshxFormatParser::parserStart() {
    skipWhiteChar();
    const platform::Range block = scanMultilineComment(u"<%", u"%>");
    if (block.length == 0) return;  // the generic scan goes on (and finds nothing without a definition)
    if (auto directive = scanIncludeElement(u"<%", u"%>", block)) {
        lanuageType_ = AspxHtmlFormatParser::languageOfDirective(unquotedAttributeValue(*directive, u"Language"));
        elementItems_.push_back(std::move(directive));
    }
    const auto from = block.end();
    // A block that reaches the end leaves nothing to hand on, and the unsigned subtraction below
    // must not wrap.
    if (static_cast<int64_t>(from) < lastIndex_) {
        const platform::Range rest{from, static_cast<uint64_t>(lastIndex_) - from};
        if (lanuageType_ == AspxHtmlFormatParser::kCSharpPage) loadOtherExtensionParser("cs", rest);
        else if (lanuageType_ == AspxHtmlFormatParser::kVbPage) loadOtherExtensionParser("vb", rest);
    }
    // Nothing is left for the generic scan, even when the language is neither of the two.
    currentIndex_ = lastIndex_;
}
