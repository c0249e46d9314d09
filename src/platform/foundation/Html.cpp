#include "platform/foundation/Html.h"

namespace platform {

namespace {
// The character reference that stands for `c`, or none when `c` stays as it is.
const char* referenceFor(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
        default:
            return nullptr;
    }
}
}  // namespace

std::string Html::escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (const char* reference = referenceFor(c)) out += reference;
        else out += c;
    }
    return out;
}

}  // namespace platform
