#include "platform/print/TextPrintFormatter.h"

#include <algorithm>

#include "platform/foundation/Utf.h"

namespace platform::print {

int64_t TextPrintFormatter::pagesOf(std::string_view text) {
    // Each line takes a printed line for every kColumns characters (an empty line one); a final line
    // feed ends the last line and starts none.
    int64_t lines = 0;
    size_t start = 0;
    do {
        const size_t end = std::min(text.find('\n', start), text.size());
        const auto characters = static_cast<int64_t>(Utf::characterCount(text.substr(start, end - start)));
        lines += std::max<int64_t>(1, (characters + kColumns - 1) / kColumns);
        start = end + 1;
    } while (start < text.size());
    return (lines + kLinesPerPage - 1) / kLinesPerPage;
}

}  // namespace platform::print
