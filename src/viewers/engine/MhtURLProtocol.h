// MhtURLProtocol.h — a handler of the URL loading system for the scheme "applewebdata" that
// answers a request with the bytes attached to the request itself (NSURLRequestCategory, under
// the request property "contentData"). Nothing in the application registers it or attaches data;
// it is there for pages loaded from memory that name their parts by such addresses.
// A handler object serves one load (see platform::URLProtocol).
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/URLProtocol.h"

class MhtURLProtocol : public platform::URLProtocol {
public:
    static constexpr const char* kScheme = "applewebdata";
    static constexpr const char* kClassName = "MhtURLProtocol";

    using platform::URLProtocol::URLProtocol;

    // Registers the class with the URL loading system.
    static void registerMhtProtocol();
    // Whether the request's scheme is "applewebdata", letter case ignored.
    static bool canInitWithRequest(const platform::URLRequest& request);
    static platform::URLRequest canonicalRequestForRequest(const platform::URLRequest& request) { return request; }

    // The attached bytes, then the end of the load; without attached bytes the load fails with
    // kErrorResourceUnavailable.
    void startLoading() override;
    void stopLoading() override {}
};

// The bytes attached to a request.
class NSURLRequestCategory {
public:
    NSURLRequestCategory() = delete;
    static constexpr const char* kContentDataKey = "contentData";

    static std::optional<std::vector<uint8_t>> contentData(const platform::URLRequest& request);
    // Attaches a copy of `data`.
    static void setContentData(platform::URLRequest& request, const std::vector<uint8_t>& data);
};
