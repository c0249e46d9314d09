#include "platform/foundation/Blanks.h"

#include <unicode/uchar.h>

#include "platform/foundation/Utf.h"

namespace platform {

bool Blanks::isUnicodeBlank(char32_t c) {
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) return true;
    // The space separators change with Unicode versions: ICU's table rather than a copy of it.
    return c <= 0x10FFFF && u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string_view Blanks::trimmedUnicode(std::string_view utf8) {
    // One pass forwards: a text read backwards could not tell where an ill-formed part begins.
    size_t begin = utf8.size(), end = 0;
    for (size_t i = 0; i < utf8.size();) {
        const Utf::Decoded d = Utf::decodeUtf8(utf8, i);
        if (!d.valid || !isUnicodeBlank(d.codePoint)) {
            if (begin == utf8.size()) begin = i;
            end = i + d.length;
        }
        i += d.length;
    }
    return begin < end ? utf8.substr(begin, end - begin) : std::string_view();
}

}  // namespace platform
