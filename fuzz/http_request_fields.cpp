// http_request_fields — what a client writes into a request that our own readers parse: the query
// (and form bodies, by the same rule), the Range header, and the Host,
// Origin and Referer values, and the resolution of a decoded request path under a root that does
// not exist (so that no file is touched). The input is split at its first two NUL bytes into three fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/PercentCoding.h"
#include "platform/http/HTTPQuery.h"
#include "platform/http/ResolvedPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t a = all.find('\0');
    const std::string_view query = all.substr(0, a);
    const std::string_view rest = a == std::string_view::npos ? std::string_view() : all.substr(a + 1);
    const size_t b = rest.find('\0');
    const std::string_view header = rest.substr(0, b);
    const std::string_view tail = b == std::string_view::npos ? std::string_view() : rest.substr(b + 1);

    using namespace platform::http;
    for (const auto& [key, value] : parseQuery(query)) {
        if (key.empty()) __builtin_trap();
        // Encoding and decoding again give back the same bytes.
        if (platform::PercentCoding::decodeLenient(platform::PercentCoding::encodeComponent(value)) != value)
            __builtin_trap();
    }

    const uint64_t size64 = tail.size() * 1000003ULL;
    ByteRange range;
    if (parseRange(header, size64, &range) == RangeRequest::Partial) {
        if (range.length == 0 || range.first + range.length > size64) __builtin_trap();
    }
    (void)hostOfHostHeader(header);
    (void)originOfURL(tail);
    (void)resolveUnder("/nonexistent-pz-fuzz-root", platform::PercentCoding::decodeLenient(tail));
    return 0;
}
