// Fuzz target: the highlighters of every language over any text. The first byte chooses the
// language, the second how the rest becomes text (UTF-8 read leniently, or raw UTF-16 units, lone
// surrogates and NULs included), which stretch is scanned and whether the text then changes; then
// the text is scanned, painted, scanned on a copy taken over, perhaps changed under that scan, and
// asked the editor's questions (suggestions, tag completion, the language at the cursor).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/highlight/CodeFormatFactory.h"
#include "editor/markup/HtmlFormatParser.h"
#include "platform/foundation/Utf.h"

namespace {

const char* const kKeys[] = {"js",      "json", "html", "htm", "rhtml",   "htc", "shtml",   "stm",  "css",
                             "cs",      "aspx", "ascs", "asp", "aspcore", "php", "phpcore", "java", "jsp",
                             "jspcore", "cpp",  "c",    "mm",  "asm",     "sql", "vb",      "vbs",  "ashx",
                             "asax",    "pl",   "py",   "rb",  "erl",     "xsl", "xml",     "txt",  "erb"};

class Delegate : public CodeFormatParserDelegate {
public:
    explicit Delegate(platform::Range s) : selection(s) {}
    platform::Range onSelectedRange() override { return selection; }
    platform::Range selection;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string key = kKeys[data[0] % (sizeof(kKeys) / sizeof(kKeys[0]))];
    const uint8_t mode = data[1];
    const uint8_t* body = data + 2;
    const size_t n = size - 2;
    std::u16string text;
    if (mode & 1) {
        for (size_t i = 0; i + 1 < n; i += 2) text.push_back(static_cast<char16_t>(body[i] | (body[i + 1] << 8)));
    } else {
        text = platform::Utf::toUtf16Lenient(std::string_view(reinterpret_cast<const char*>(body), n));
    }
    auto shared = std::make_shared<const std::u16string>(std::move(text));
    auto length = static_cast<int64_t>(shared->size());

    auto parser = key == "erb" ? CodeFormatFactory::codeFormatParserWithExtension("erb", "html", "")
                               : CodeFormatFactory::codeFormatParserWithExtension(key);
    // A stretch of the text, as nested languages get, or all of it.
    int64_t from = 0, to = length;
    if (mode & 2) {
        from = length * ((mode >> 4) & 3) / 4;
        to = length - length * ((mode >> 6) & 3) / 4;
    }
    parser->parserValueWithTextStorage(shared, from, to);
    const auto runs = parser->attributeRuns();
    for (const auto& r : AttributeRunUtil::flatten(runs, shared->size()))
        if (r.range.end() > shared->size()) __builtin_trap();
    parser->parserValueWithTextStorage(shared, 0, length);  // a rescan of the same highlighter

    // The editor's way: a copy scans, the highlighter takes its scan over, and until the next one
    // the ranges follow the changes of the text (here a third of it replaced by a part of the rest).
    auto copy = parser->copyForScan();
    copy->parserValueWithTextStorage(shared, 0, length);
    parser->adoptScan(*copy);
    if (mode & 8) {
        const auto at = static_cast<size_t>(length / 3), oldEnd = static_cast<size_t>(length * 2 / 3);
        const std::u16string inserted = shared->substr(0, at / 2);
        std::u16string edited = *shared;
        edited.replace(at, oldEnd - at, inserted);
        const auto delta = static_cast<int64_t>(inserted.size()) - static_cast<int64_t>(oldEnd - at);
        shared = std::make_shared<const std::u16string>(std::move(edited));
        parser->textEdited(shared, TextEdit{at, oldEnd, delta, static_cast<uint64_t>(length)});
        length = static_cast<int64_t>(shared->size());
        for (const auto& r : AttributeRunUtil::flatten(parser->attributeRuns(), shared->size()))
            if (r.range.end() > shared->size()) __builtin_trap();
    }

    // The editor's questions with the caret at a few places.
    for (int64_t caret : {int64_t{0}, length / 2, length}) {
        const platform::Range sel{static_cast<uint64_t>(caret), 0};
        parser->setAccessoryType(mode & 4 ? CodeFormatParser::kJavaScript : parser->defaultAccessoryType());
        auto language = parser->getCodeFormatParserByAccessoryType();
        language->setFolderPath("/nonexistent-fuzz-folder");  // file-name completion lists nothing
        SuggestContext context;
        int64_t kind = 0;
        const std::u16string last = caret > 0 ? shared->substr(static_cast<size_t>(caret - 1), 1) : u"a";
        if (language->isCanLoadSuggestItems(context, last, sel, kind)) {
            parser->setSearchTermLocation(static_cast<uint64_t>(caret));
            const std::u16string term = parser->previousStringBySplitChar(*shared, caret);
            language->searchText(term, u"", context, kind);
        }
        language->selectedKeywordsItemFocusDiff(sel);
        for (const char16_t* input : {u">", u"/", u"\n", u"x"}) {
            Delegate delegate(sel);
            parser->setLastInputString(input);
            parser->loadSuggestItems(delegate);
        }
    }
    if (!parser->elementItems().empty())
        parser->getElementItemNeedEnd(parser->elementItems(), parser->elementItems().back());
    if (auto html = std::dynamic_pointer_cast<HtmlFormatParser>(parser)) html->getHtmlText();
    return 0;
}
