// URLProtocol.h — the URL loading system's hook for handlers of schemes of their own: a request
// (an address and a store of per-request properties), a handler base that answers one request
// through its client, and the registry of handler classes that a load asks, the last registered
// first. Thread-safe registry; a handler object serves one load on one thread.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform {

// A request: its address and the properties handlers attach to it (copied with the request).
struct URLRequest {
    URL url;
    std::map<std::string, Value> properties;

    explicit URLRequest(URL u) : url(std::move(u)) {}
};

class URLProtocol;

// Where a handler reports: data (any number of times), then finished or failed.
class URLProtocolClient {
public:
    virtual ~URLProtocolClient() = default;
    virtual void didLoadData(URLProtocol& protocol, const std::vector<uint8_t>& data) = 0;
    virtual void didFinishLoading(URLProtocol& protocol) = 0;
    virtual void didFailWithError(URLProtocol& protocol, const Error& error) = 0;
};

class URLProtocol {
public:
    // The error domain of URL loading, and its code for a resource that is not there.
    static constexpr const char* kErrorDomain = "NSURLErrorDomain";
    static constexpr int64_t kErrorResourceUnavailable = -1008;

    URLProtocol(URLRequest request, std::shared_ptr<URLProtocolClient> client)
        : request_(std::move(request)), client_(std::move(client)) {}
    virtual ~URLProtocol() = default;

    virtual void startLoading() = 0;
    virtual void stopLoading() = 0;
    const URLRequest& request() const { return request_; }
    const std::shared_ptr<URLProtocolClient>& client() const { return client_; }

    // ---- The per-request property store ----
    static std::optional<Value> propertyForKey(const std::string& key, const URLRequest& request);
    static void setProperty(Value value, const std::string& key, URLRequest& request);

    // ---- Registry ----
    struct Class {
        std::function<bool(const URLRequest&)> canInitWithRequest;
        std::function<URLRequest(const URLRequest&)> canonicalRequestForRequest;
        std::function<std::unique_ptr<URLProtocol>(URLRequest, std::shared_ptr<URLProtocolClient>)> make;
    };
    // Registers (or replaces) the handler class `name`.
    static void registerClass(const std::string& name, Class cls);
    static void unregisterClass(const std::string& name);
    static bool isRegistered(const std::string& name);
    // A handler for the request from the last registered class that accepts it (on its canonical
    // request); null when none does.
    static std::unique_ptr<URLProtocol> protocolForRequest(const URLRequest& request,
                                                           std::shared_ptr<URLProtocolClient> client);

private:
    URLRequest request_;
    std::shared_ptr<URLProtocolClient> client_;
};

}  // namespace platform
