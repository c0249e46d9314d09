// HTTPQuery.h — the readers of what a client sends in a request line and its headers: the query
// rule of the Wi-Fi interface, the Range header and the host part of
// Host, Origin and Referer values. Pure functions of their input: thread-safe, and they never
// throw (malformed input gives an empty or absent result).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::http {

using QueryMap = std::map<std::string, std::string>;

// The query rule: split on "&"; a piece with an "=" gives the key before its first "=" and the
// value after it; pieces without "=" or with an empty key are dropped; key and value are
// percent-decoded (a "+" stays a "+"); a later pair replaces an earlier one with the same key.
// A malformed escape ("%4", "%zz") is kept as it stands; the bytes are not checked (a caller
// that joins a value to a folder checks it with SafePath).
QueryMap parseQuery(std::string_view text);

// One satisfiable byte range of a representation of `size` bytes: [first, first + length).
struct ByteRange {
    uint64_t first = 0;
    uint64_t length = 0;
};

// What a Range header asks of a representation of `size` bytes.
enum class RangeRequest {
    Whole,          // no usable Range: send everything (also for several ranges or other units)
    Partial,        // one satisfiable range: 206
    Unsatisfiable,  // a well-formed byte range that starts past the end: 416
};
// Reads "bytes=a-b", "bytes=a-" and "bytes=-n". Several ranges, other units and malformed values
// are answered Whole, which a server may always do.
RangeRequest parseRange(std::string_view header, uint64_t size, ByteRange* range);

// The host of a Host header value ("example.org:8080" -> "example.org", "[::1]:80" -> "::1"),
// lower-cased; none when it is malformed.
std::optional<std::string> hostOfHostHeader(std::string_view value);
// "scheme://authority" of an Origin or Referer value, lower-cased, with the path dropped; none for
// "null" or a value that is not an absolute http(s) URL.
std::optional<std::string> originOfURL(std::string_view value);

}  // namespace platform::http
