// Fuzz target: the syntax-definition reader over any text, then the generic and the markup scanner
// driven by what it read, over a fixed sample.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "editor/markup/HtmlFormatParser.h"
#include "editor/syntax/StxParser.h"
#include "platform/foundation/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string definition =
        platform::Utf::toUtf16Lenient(std::string_view(reinterpret_cast<const char*>(data), size));
    std::shared_ptr<const StxParser> stx = StxParser::instanceWithText(definition);
    stx->findKeyword(u"if");
    stx->findKeyword(definition.substr(0, 16));
    static const auto sample = std::make_shared<const std::u16string>(
        u"<p class=\"a\">x</p><!-- c --><% b %>\n/* c */ int a = 'q' + \"s\\\"\"; // e\n"
        u"#include <x>\nif (a) { return /re/; } <<EOF\nEOF\n=pod\n=cut\n'''d''' \"\"\"e\"\"\"");
    auto generic = CodeFormatParser::instanceWithStxParser<CodeFormatParser>(stx);
    generic->parserValueWithTextStorage(sample, 0, static_cast<int64_t>(sample->size()));
    generic->attributeRuns();
    auto markup = CodeFormatParser::instanceWithStxParser<HtmlFormatParser>(stx);
    markup->parserValueWithTextStorage(sample, 0, static_cast<int64_t>(sample->size()));
    markup->attributeRuns();
    // The definition's own text scanned by itself.
    auto self = std::make_shared<const std::u16string>(definition);
    generic->parserValueWithTextStorage(self, 0, static_cast<int64_t>(self->size()));
    return 0;
}
