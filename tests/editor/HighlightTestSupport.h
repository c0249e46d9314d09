// HighlightTestSupport.h — running a highlighter over a sample and reading back what it coloured,
// as UTF-8 snippets per style.
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/highlight/CodeFormatFactory.h"
#include "editor/highlight/CodeFormatParser.h"
#include "platform/foundation/Utf.h"

namespace highlight_test {

inline std::shared_ptr<const std::u16string> u16(const std::string& text) {
    return std::make_shared<const std::u16string>(platform::Utf::toUtf16Lenient(text));
}

// The highlighter the registry gives a file of `extension`, after a scan of all of `text`.
inline std::shared_ptr<CodeFormatParser> scan(const std::string& extension, const std::string& text) {
    auto parser = CodeFormatFactory::codeFormatParserWithExtension(extension);
    auto t = u16(text);
    parser->parserValueWithTextStorage(t, 0, static_cast<int64_t>(t->size()));
    return parser;
}

// The text of a range of the parser's text.
inline std::string textOf(const CodeFormatParser& parser, platform::Range r) {
    return platform::Utf::toUtf8Lenient(parser.currentRange(r));
}

// The snippets that end up painted in `style` (the painting order resolved), in text order.
inline std::vector<std::string> painted(const CodeFormatParser& parser, CodeStyle style) {
    std::vector<std::string> out;
    for (const auto& run : AttributeRunUtil::flatten(parser.attributeRuns(), parser.text().size()))
        if (run.style == style) out.push_back(textOf(parser, run.range));
    return out;
}

// The snippets of a list of range items, in list order.
inline std::vector<std::string> texts(const CodeFormatParser& parser, const std::vector<CodeRangeItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(textOf(parser, item.range()));
    return out;
}

// Every keyword found, in text order across the groups.
inline std::vector<std::string> keywords(const CodeFormatParser& parser) {
    std::vector<CodeRangeItem> all;
    for (const auto& list : parser.keywordsItems()) all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end(),
              [](const CodeRangeItem& a, const CodeRangeItem& b) { return a.range().location < b.range().location; });
    return texts(parser, all);
}

// The nested highlighters of the last scan as "key:covered text".
inline std::vector<std::string> nested(const CodeFormatParser& parser) {
    std::vector<std::string> out;
    for (const auto& n : parser.otherFormatParser())
        out.push_back(n->extTag() + ":" + textOf(parser, n->visibleRange()));
    return out;
}

}  // namespace highlight_test
