/*
 * Reads a leading directive before the markup scan and keeps the server language it names; later
 * server blocks are then handed to a nested VB or C# parser by that language. While the language
 * is 0, blocks are only stepped over.
 */
#include "editor/markup/AspxHtmlFormatParser.h"

int32_t AspxHtmlFormatParser::languageOfDirective(const std::optional<std::u16string>& language) {
    if (!language) return kCSharpPage;
    if (CharClassUtil::equalsIgnoreCase(*language, u"C#")) return kCSharpPage;
    if (CharClassUtil::equalsIgnoreCase(*language, u"vb")) return kVbPage;
    return 0;
}

void AspxHtmlFormatParser::parserStart() {
    skipWhiteChar();
    const int64_t start = currentIndex_;
    const platform::Range block = scanMultilineComment(u"<%", u"%>");
    if (block.length == 0) return;
    auto directive = scanIncludeElement(u"<%", u"%>", block);
    // A leading block that is no directive leaves the language as it was.
    if (directive) {
        lanuageType_ = languageOfDirective(unquotedAttributeValue(*directive, u"Language"));
        elementItems_.push_back(std::move(directive));
    }
    currentIndex_ = std::max<int64_t>(static_cast<int64_t>(block.end()), start);
}

bool AspxHtmlFormatParser::scanOtherPattern() {
    const platform::Range block = scanMultilineComment(u"<%", u"%>");
    if (block.length == 0) return false;
    // Both markers are two characters long: a block at 10 of length 12 has its inside at 12, of
    // length 8.
    const platform::Range inside{block.location + 2, block.length - 4};
    if (lanuageType_ == kVbPage) loadOtherExtensionParser("vb", inside);
    else if (lanuageType_ == kCSharpPage) loadOtherExtensionParser("cs", inside);
    currentIndex_ = static_cast<int64_t>(block.end());
    return true;
}
