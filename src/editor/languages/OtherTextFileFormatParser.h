// OtherTextFileFormatParser.h — plain text, and files too large to highlight: no scan, no
// colours, no suggestions.
//
// Not thread-safe (see CodeFormatParser).
#pragma once
#include "editor/highlight/CodeFormatParser.h"

class OtherTextFileFormatParser : public CodeFormatParser {
public:
    int32_t defaultAccessoryType() const override { return kPlainText; }
    bool isPlainText() const override { return true; }
    // Records the text and the stretch; finds nothing.
    void parserValueWithTextStorage(std::shared_ptr<const std::u16string> text, int64_t currentIndex,
                                    int64_t lastIndex) override;
    void loadSuggestItems(CodeFormatParserDelegate& delegate) override { (void)delegate; }
    bool isCanLoadSuggestItems(SuggestContext&, const std::u16string&, platform::Range, int64_t&) override {
        return false;
    }
};
