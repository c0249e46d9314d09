// HTTPQuery.h — the readers of what a client sends in a request line and its headers: the query
// rule of the Wi-Fi interface, percent decoding of a path, the Range header and the host part of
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

// Every byte but the unreserved characters (letters, digits, "-", ".", "_", "~") as "%XX": one
// path component or query value that reads back as itself whatever it holds ("#", "?", "%", "/").
std::string percentEncodeComponent(std::string_view text);
// A path "/a b/c#d" with each component encoded and the "/" between them kept.
std::string percentEncodePath(std::string_view path);

// The query rule: split on "&"; a piece with an "=" gives the key before its first "=" and the
// value after it; pieces without "=" or with an empty key are dropped; key and value are
// percent-decoded (a "+" stays a "+"); a later pair replaces an earlier one with the same key.
// A malformed escape ("%4", "%zz") is kept as it stands.
QueryMap parseQuery(std::string_view text);

// Percent escapes decoded to bytes ("%2F" gives "/", "%00" a NUL byte); a malformed escape is kept
// as it stands. The result need not be UTF-8: callers that join it to a folder validate it.
std::string percentDecode(std::string_view text);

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
