/*
 * Builds a quoted copy of a text byte by byte, with quotes, backslashes and control characters
 * escaped.
 */
#include "platform/ui/views/DumpText.h"

#include <fmt/format.h>

namespace platform::ui {

std::string quotedText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative and
                // escape them; they are copied unchanged instead.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                    out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
                else out += c;
        }
    }
    out += '"';
    return out;
}

}  // namespace platform::ui
