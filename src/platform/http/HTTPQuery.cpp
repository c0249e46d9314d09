/*
 * Parses text that arrives from clients: query strings, Range values, and the host or origin named
 * in a header. Each reader trims or splits views of its input and copies only the parts it
 * returns. parseRange and hostOfHostHeader share parseNumber, so both take plain decimal digits
 * and nothing else. The server uses the host and origin results to decide whether to serve a
 * request, and the range result to choose between 200, 206 and 416.
 */
#include "platform/http/HTTPQuery.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/Ascii.h"
#include "platform/foundation/Blanks.h"
#include "platform/foundation/PercentCoding.h"

namespace platform::http {

namespace {
bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool parseNumber(std::string_view text, uint64_t* out) {
    // Nineteen digits give at most 9999999999999999999, which fits in 64 bits, so the loop below
    // cannot overflow. Longer text is refused even when leading zeros make its value small.
    if (text.empty() || text.size() > 19) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    *out = value;
    return true;
}

}  // namespace

QueryMap parseQuery(std::string_view text) {
    QueryMap map;
    while (!text.empty()) {
        const size_t amp = text.find('&');
        const std::string_view piece = text.substr(0, amp);
        // Moves past the piece before it is examined, so the continue below cannot loop forever on
        // the same text.
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        const size_t eq = piece.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        // Split first, decoded after: an escaped "&" or "=" (%26, %3D) therefore stays part of its
        // key or value. "a=1=2" gives key "a" with value "1=2".
        map[PercentCoding::decodeLenient(piece.substr(0, eq))] = PercentCoding::decodeLenient(piece.substr(eq + 1));
    }
    return map;
}

// Writes to range only when it returns Partial; with the other results the caller's values are
// left as they were.
RangeRequest parseRange(std::string_view header, uint64_t size, ByteRange* range) {
    header = Blanks::trimmed(header, Blanks::kHttpWhitespace);
    constexpr std::string_view kUnit = "bytes=";
    if (header.size() < kUnit.size() || Ascii::lowered(header.substr(0, kUnit.size())) != kUnit)
        return RangeRequest::Whole;
    std::string_view spec = Blanks::trimmed(header.substr(kUnit.size()), Blanks::kHttpWhitespace);
    if (spec.find(',') != std::string_view::npos) return RangeRequest::Whole;
    const size_t dash = spec.find('-');
    if (dash == std::string_view::npos) return RangeRequest::Whole;
    const std::string_view firstText = Blanks::trimmed(spec.substr(0, dash), Blanks::kHttpWhitespace);
    const std::string_view lastText = Blanks::trimmed(spec.substr(dash + 1), Blanks::kHttpWhitespace);
    uint64_t first = 0, last = 0;
    if (firstText.empty()) {
        // A suffix: the last n bytes.
        uint64_t n = 0;
        if (!parseNumber(lastText, &n)) return RangeRequest::Whole;
        if (n == 0 || size == 0) return RangeRequest::Unsatisfiable;
        // A suffix longer than the content means all of it. For size 1000, "-300" gives first 700
        // and length 300, while "-5000" gives first 0 and length 1000.
        n = std::min(n, size);
        range->first = size - n;
        range->length = n;
        return RangeRequest::Partial;
    }
    if (!parseNumber(firstText, &first)) return RangeRequest::Whole;
    if (lastText.empty()) {
        // An open end runs to the last byte; the case of size 0 keeps the subtraction from
        // wrapping, and the check of first below then answers Unsatisfiable.
        last = size == 0 ? 0 : size - 1;
    } else if (!parseNumber(lastText, &last) || last < first) {
        return RangeRequest::Whole;
    }
    if (first >= size) return RangeRequest::Unsatisfiable;
    // Here first is below size, so size is at least 1. For size 1000, "200-5000" is cut to last
    // 999, which gives length 800.
    last = std::min(last, size - 1);
    range->first = first;
    range->length = last - first + 1;
    return RangeRequest::Partial;
}

std::optional<std::string> hostOfHostHeader(std::string_view value) {
    value = Blanks::trimmed(value, Blanks::kHttpWhitespace);
    if (value.empty()) return std::nullopt;
    std::string_view host;
    std::string_view rest;
    if (value.front() == '[') {
        const size_t close = value.find(']');
        // A close at index 1 is "[]", an address with nothing in it.
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        host = value.substr(1, close - 1);
        rest = value.substr(close + 1);
    } else {
        const size_t colon = value.find(':');
        host = value.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : value.substr(colon);
        if (host.empty()) return std::nullopt;
    }
    if (!rest.empty()) {
        uint64_t port = 0;
        // Whatever follows the host must be a colon and a port number up to 65535; "name:" with no
        // digits is malformed.
        if (rest.front() != ':' || !parseNumber(rest.substr(1), &port) || port > 65535) return std::nullopt;
    }
    for (unsigned char c : host) {
        // A colon can get this far only from the bracketed form, since the other form ends its
        // host at the first colon.
        if (!(isAsciiAlnum(c) || c == '.' || c == '-' || c == ':' || c == '_')) return std::nullopt;
    }
    std::string out = Ascii::lowered(host);
    while (!out.empty() && out.back() == '.') out.pop_back();  // "name.local." is "name.local"
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> originOfURL(std::string_view value) {
    value = Blanks::trimmed(value, Blanks::kHttpWhitespace);
    const size_t sep = value.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    const std::string scheme = Ascii::lowered(value.substr(0, sep));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    std::string_view authority = value.substr(sep + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos || authority.empty()) return std::nullopt;
    // The port stays as written, because the server compares this text with the whole Host value,
    // port included.
    return scheme + "://" + Ascii::lowered(authority);
}

}  // namespace platform::http
