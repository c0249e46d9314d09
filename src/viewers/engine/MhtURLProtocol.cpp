/*
 * Serves a load from memory: the bytes travel as a property of the request, put there by
 * setContentData and fetched by contentData when startLoading runs. The loading system picks the
 * handler through canInitWithRequest and builds it with the registered factory. Loading is
 * finished within startLoading, so there is nothing left to stop.
 */
#include "viewers/engine/MhtURLProtocol.h"

#include "platform/foundation/Ascii.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "MhtURLProtocol";

std::string schemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    // Without a colon the result is empty, which cannot equal the handler's scheme.
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}
}  // namespace

void MhtURLProtocol::registerMhtProtocol() {
    platform::URLProtocol::registerClass(
        kClassName, {&MhtURLProtocol::canInitWithRequest, &MhtURLProtocol::canonicalRequestForRequest,
                     [](platform::URLRequest request, std::shared_ptr<platform::URLProtocolClient> client) {
                         return std::make_unique<MhtURLProtocol>(std::move(request), std::move(client));
                     }});
}

bool MhtURLProtocol::canInitWithRequest(const platform::URLRequest& request) {
    PZ_LOG(kLogClass, __func__, "{}", request.url.absoluteString());
    return platform::Ascii::equalsIgnoringCase(schemeOf(request.url.absoluteString()), kScheme);
}

void MhtURLProtocol::startLoading() {
    auto c = client();
    // With no client there is nobody to report to, so the load ends silently.
    if (!c) return;
    if (auto data = NSURLRequestCategory::contentData(request())) {
        // The data goes out before the finish, and the return keeps a served load from also
        // reporting the failure below.
        c->didLoadData(*this, *data);
        c->didFinishLoading(*this);
        return;
    }
    c->didFailWithError(*this, platform::Error{kErrorDomain, kErrorResourceUnavailable, {}});
}

std::optional<std::vector<uint8_t>> NSURLRequestCategory::contentData(const platform::URLRequest& request) {
    auto value = platform::URLProtocol::propertyForKey(kContentDataKey, request);
    // A property stored under this key as something other than data counts as no bytes attached.
    if (!value || !value->asData()) return std::nullopt;
    return *value->asData();
}

void NSURLRequestCategory::setContentData(platform::URLRequest& request, const std::vector<uint8_t>& data) {
    platform::URLProtocol::setProperty(platform::Value(platform::Value::Data(data)), kContentDataKey, request);
}
