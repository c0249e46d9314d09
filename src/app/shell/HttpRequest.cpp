/*
 * Fetches a URL and turns the answered bytes into text. The three synchronous requests differ only
 * in the cache flag they hand to load(), which builds a fresh session, waits for the answer and
 * decodes it with encoding_ into documentContent_. Set the encoding before the request, since a
 * later change does not decode the page again. webRequestAsync() shares the session setup but
 * leaves the data to its delegate.
 */
#include "app/shell/HttpRequest.h"

#include "Common/Utils/text/EncodingUtil.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "HttpRequest";
}

HttpRequest::HttpRequest() : encoding_(EncodingUtil::kUTF8Encoding) {}

platform::URLSession HttpRequest::session(const std::optional<std::string>& referer, bool noCache) const {
    platform::URLSession s;
    s.setTimeout(kTimeout);
    std::map<std::string, std::string> headers{{"User-Agent", kUserAgent}};
    if (referer) headers["Referer"] = *referer;
    if (noCache) {
        // Neither we nor a proxy may answer from a cached copy.
        headers["Cache-Control"] = "no-cache";
        headers["Pragma"] = "no-cache";
    }
    s.setHTTPHeaders(std::move(headers));
    return s;
}

bool HttpRequest::load(const std::string& url, platform::Error* error, const std::optional<std::string>& referer,
                       bool noCache) {
    auto parsed = platform::URL::URLWithString(url);
    if (!parsed) return platform::setError(error, platform::Error{"URLSession", -1000, {}});  // bad URL
    std::optional<platform::Value::Data> body;
    std::optional<platform::Error> failure;
    // The lambda fills locals by reference, which works because the call blocks until it has run.
    session(referer, noCache).loadSynchronously(*parsed, [&](auto data, auto, auto err) {
        body = std::move(data);
        failure = std::move(err);
    });
    // Bytes alone decide success: the response argument is ignored, so an error page with a body
    // counts as read. On failure documentContent_ keeps the earlier page.
    if (!body || body->empty()) {
        PZ_LOG_DEBUG(kLogClass, __func__, "no bytes from {}", url);
        // The session's own error goes out first; the zero-length one is used when it gave none.
        return platform::setError(error, failure.value_or(platform::Error{"URLSession", -1014, {}}));  // zero length
    }
    documentContent_ = EncodingUtil::decode(*body, encoding_);
    return true;
}

bool HttpRequest::webRequest(const std::string& url, platform::Error* error,
                             const std::optional<std::string>& referer) {
    return load(url, error, referer, true);
}

bool HttpRequest::webRequestGoogle(const std::string& url, platform::Error* error,
                                   const std::optional<std::string>& referer) {
    return load(url, error, referer, false);
}

bool HttpRequest::webRequestLrc(const std::string& url, platform::Error* error,
                                const std::optional<std::string>& referer) {
    return load(url, error, referer, false);
}

bool HttpRequest::webRequestAsync(const std::string& url, platform::URLSession::Completion delegate) {
    auto parsed = platform::URL::URLWithString(url);
    if (!parsed) return false;
    const std::string scheme = parsed->scheme();
    if (scheme != "http" && scheme != "https" && scheme != "file") return false;
    // Cleared only after the URL passed both checks, so a refused call keeps the earlier bytes.
    receivedData_.clear();
    session(std::nullopt, false).dataTask(*parsed, std::move(delegate));
    return true;
}
