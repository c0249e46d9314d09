/*
 * Accepts or refuses a URL text as a whole and keeps it exactly as given, with no normalising.
 * Building from a path skips the check and relies on the path encoder; the scheme and file path
 * are worked out from the text at each call.
 */
#include "platform/foundation/URL.h"

#include <cctype>

#include "platform/foundation/Ascii.h"
#include "platform/foundation/PercentCoding.h"

namespace platform {

std::optional<URL> URL::URLWithString(const std::string& text) {
    if (text.empty()) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // In "a%2" the percent sign is at 1 and 1 + 2 reaches the size 3, so the text is
            // refused before a read past its end.
            if (i + 2 >= text.size() || !PercentCoding::isHexDigit(text[i + 1]) ||
                !PercentCoding::isHexDigit(text[i + 2]))
                return std::nullopt;
            i += 2;
        } else if (!PercentCoding::kURL.contains(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    return URL(text);
}

URL URL::fileURLWithPath(const std::string& absolutePath) {
    return URL("file://" + PercentCoding::encodePath(absolutePath));
}

std::optional<std::string> URL::filePathOf(std::string_view url) {
    constexpr std::string_view kScheme = "file://";
    if (url.size() < kScheme.size()) return std::nullopt;
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (platform::Ascii::toLower(url[i]) != kScheme[i]) return std::nullopt;
    std::string_view rest = url.substr(kScheme.size());
    // Nine characters go, not ten: the slash stays to start the path, so "localhost/a" becomes
    // "/a". Another host fails the slash test below.
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    // Cut before decoding, so that an escaped "%3F" or "%23" stays part of the file name.
    if (auto cut = rest.find_first_of("?#"); cut != std::string_view::npos) rest = rest.substr(0, cut);
    return PercentCoding::decode(rest, {.strict = true, .rejectNul = true});
}
std::string URL::scheme() const {
    auto colon = text_.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string s;
    for (size_t i = 0; i < colon; ++i) {
        char c = text_[i];
        // In "a/b:c" the slash comes before the colon, so the text has no scheme.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
        s += platform::Ascii::toLower(c);
    }
    return std::isalpha(static_cast<unsigned char>(s[0])) ? s : std::string();
}

}  // namespace platform
