/*
 * Turns text into a URL in up to three attempts, each changing more of it than the one before. The
 * text is first tried as it stands, so a valid URL is not altered. Both escaping passes go byte by
 * byte and share one test of which bytes stay.
 */
#include "Common/Utils/URLUtil.h"

#include <cctype>
#include <cstring>

namespace {

bool keptInURL(unsigned char c) {
    // strchr also finds the terminating zero of its list, so without the test for 0 a zero byte
    // would count as kept.
    return std::isalnum(c) || (c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr);
}

void appendEscape(std::string& out, unsigned char c) {
    static const char hex[] = "0123456789ABCDEF";
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
}

}  // namespace

std::string URLUtil::stringPercentEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (keptInURL(c)) out += static_cast<char>(c);
        else appendEscape(out, c);
    }
    return out;
}

std::string URLUtil::encodeString(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // "50% off" becomes "50%25%20off", while the "%20" in "a%20b" stays.
        bool escapeStart = c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                           std::isxdigit(static_cast<unsigned char>(text[i + 2]));
        if (keptInURL(c) && (c != '%' || escapeStart)) out += static_cast<char>(c);
        else appendEscape(out, c);
    }
    return out;
}

std::optional<platform::URL> URLUtil::urlWithStringPercentEscape(const std::string& text) {
    if (auto url = platform::URL::URLWithString(text)) return url;
    if (auto url = platform::URL::URLWithString(stringPercentEscape(text))) return url;
    return platform::URL::URLWithString(encodeString(text));
}
