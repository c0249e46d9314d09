/*
 * Cuts the text of an address into scheme, host and path by scanning it from left to right. parse
 * takes one of two routes: text that the URL class refuses is kept as a raw path, anything else
 * loses its scheme, authority, query and fragment in turn. folder and lastPathComponent then work
 * on the resulting value alone and return new values.
 */
#include "viewers/engine/MhtLocation.h"

#include "platform/foundation/Ascii.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/URL.h"

namespace {
bool isSchemeChar(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The length of "scheme" in "scheme:..."; 0 when the text has none.
size_t schemeLength(const std::string& text) {
    // The count is a scheme only when a colon stops it: "cid:a" gives 3, while "a/b:c" stops at
    // the slash and gives 0.
    size_t i = 0;
    while (i < text.size() && isSchemeChar(text[i], i == 0)) ++i;
    return (i > 0 && i < text.size() && text[i] == ':') ? i : 0;
}
}  // namespace

MhtLocation MhtLocation::parse(const std::string& text) {
    MhtLocation loc;
    loc.endsWithSlash = !text.empty() && text.back() == '/';
    if (!platform::URL::URLWithString(text)) {
        std::string path = text;
        const bool fileScheme = platform::Ascii::lowered(path.substr(0, 7)) == "file://";
        if (fileScheme) path.erase(0, 7);
        if (fileScheme || (!path.empty() && path.front() == '/')) loc.scheme = "file";
        loc.path = path;
        return loc;
    }
    std::string rest = text;
    if (const size_t n = schemeLength(text); n > 0) {
        loc.scheme = platform::Ascii::lowered(text.substr(0, n));
        rest = text.substr(n + 1);
    }
    if (rest.starts_with("//")) {
        // The search starts at 2 to pass the leading slashes: "//u@h:80/a?b" gives authority
        // "u@h:80" and leaves "/a?b".
        const size_t end = rest.find_first_of("/?#", 2);
        std::string authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        rest = end == std::string::npos ? std::string() : rest.substr(end);
        // The last "@" counts, so user information that itself holds an "@" goes completely.
        if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
        // An IPv6 host is full of colons, so it is cut at its bracket and not at the port's colon:
        // "[::1]:80" gives "[::1]".
        if (authority.starts_with("[")) {
            const size_t close = authority.find(']');
            loc.host = authority.substr(0, close == std::string::npos ? std::string::npos : close + 1);
        } else {
            loc.host = authority.substr(0, authority.find(':'));
        }
    }
    // The query must go before decoding; afterwards a "%3F" belonging to a file name would look
    // like the start of one.
    rest = rest.substr(0, rest.find_first_of("?#"));
    loc.path = platform::PercentCoding::decodeLenient(rest);
    return loc;
}

MhtLocation MhtLocation::folder() const {
    MhtLocation out = *this;
    if (endsWithSlash) return out;
    std::string p = path;
    while (!p.empty() && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    // "/a/b.htm" becomes "/a/" and a bare "b.htm" becomes "". With the flag set below, asking the
    // result for its folder again changes nothing.
    out.path = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    out.endsWithSlash = true;
    return out;
}

std::string MhtLocation::lastPathComponent() const {
    std::string p = path;
    while (!p.empty() && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}
