/*
 * Turns the body of one keyword group into keywords and a lookup table. parserText cuts out the
 * body and passes its lines to addBodyLine, which sorts comments from keywords by the first
 * character. generatePatternHashTable comes last, once the keywords and the index tag are set.
 */
#include "editor/syntax/CodeKeywordItem.h"

#include "editor/syntax/CharClassUtil.h"
#include "editor/syntax/StxText.h"

std::shared_ptr<CodeKeywordItem> CodeKeywordItem::instanceWithTitle(const std::u16string& title) {
    auto item = std::make_shared<CodeKeywordItem>();
    item->title_ = title;
    item->keywordType_ = keywordTypeForTitle(title);
    return item;
}

// The order of the tests decides: "Class methods" is kFunctions, since "methods" is tried before
// "class".
int64_t CodeKeywordItem::keywordTypeForTitle(const std::u16string& title) {
    const std::u16string t = CharClassUtil::toLower(title);
    auto has = [&](std::u16string_view w) { return t.find(w) != std::u16string::npos; };
    if (has(u"tags") || has(u"reserved") || has(u"keywords")) return kReservedWords;
    if (has(u"properties") || has(u"attributes")) return kAttributes;
    if (has(u"methods") || has(u"functions")) return kFunctions;
    if (has(u"objects") || has(u"class")) return kObjects;
    return kOtherWords;
}

void CodeKeywordItem::parserText(const std::u16string& text, size_t startIndex) {
    if (startIndex > text.size()) return;
    const size_t end = StxText::findIgnoringAsciiCase(text, u"#KEYWORD=", startIndex);
    StxText::forEachLine(std::u16string_view(text).substr(startIndex, end - startIndex), [&](std::u16string_view line) {
        std::u16string_view trimmed = CharClassUtil::trim(line);
        // addBodyLine reads line.front(), which needs a non-empty line.
        if (!trimmed.empty()) addBodyLine(trimmed);
    });
}

void CodeKeywordItem::addBodyLine(std::u16string_view line) {
    switch (line.front()) {
        case u';': {
            size_t i = 0;
            while (i < line.size() && line[i] == u';') ++i;
            // A later comment line replaces the earlier one; ";; Tags" is kept as "Tags".
            comment_ = std::u16string(CharClassUtil::trim(line.substr(i)));
            return;
        }
        case u'^':
            // The caret lets a keyword begin with ";" or be a lone "#".
            if (line.size() > 1) addItem(std::u16string(line.substr(1)));
            return;
        case u'#':
            // The "#" stays part of the keyword, as in "#include"; alone it adds nothing.
            if (line.size() > 1) addItem(std::u16string(line));
            return;
        default:
            addItem(std::u16string(line));
    }
}

void CodeKeywordItem::addItem(const std::u16string& keyword) {
    // Both lists grow together, so one index finds a keyword in either form.
    keywords_.push_back(keyword);
    keywordsCaseOptions_.push_back(CharClassUtil::toLower(keyword));
}

// Copies the tag as it is now, so a later setIndexTag does not reach the table. Without case, "If"
// and "IF" share one entry.
void CodeKeywordItem::generatePatternHashTable(bool caseSensitive) {
    patternHashTable_.clear();
    for (size_t i = 0; i < keywords_.size(); ++i)
        patternHashTable_[caseSensitive ? keywords_[i] : keywordsCaseOptions_[i]] = indexTag_;
}
