// TextPrintFormatter.h — plain text handed to the printer (a web page's text, an editor's text),
// printed as a text file and laid on pages as the stand-in printer sets text: kLinesPerPage lines
// of kColumns characters, a longer line running on to the next. Any thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print/PrintInfo.h"

namespace platform::print {

class TextPrintFormatter : public PrintFormatter {
public:
    static constexpr int64_t kLinesPerPage = 60;
    static constexpr int64_t kColumns = 80;

    explicit TextPrintFormatter(std::string text) : text_(std::move(text)) {}
    std::vector<uint8_t> printedData() const override { return {text_.begin(), text_.end()}; }
    std::string fileExtension() const override { return "txt"; }
    int64_t pageCount() const override { return pagesOf(text_); }

    // The pages `text` (UTF-8) fills: at least one, an empty text too.
    static int64_t pagesOf(std::string_view text);

private:
    std::string text_;
};

}  // namespace platform::print
