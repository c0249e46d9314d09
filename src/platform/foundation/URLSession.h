// URLSession.h — loading of URLs (http, https, file) over libcurl, on worker threads.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

namespace platform {

struct URLResponse {
    int64_t statusCode = 0;  // 0 for file URLs
    std::string mimeType;
    std::map<std::string, std::string> headerFields;
};

class URLSession {
public:
    // Called once the load ends: with data and response, or with an error (domain "URLSession",
    // code the transport's) and no data. An HTTP error status is a response, not an error.
    using Completion = std::function<void(std::optional<Value::Data> data, std::optional<URLResponse> response,
                                          std::optional<Error> error)>;

    static URLSession& shared();

    // Starts loading `url` on a worker thread and returns at once; `completion` runs on that thread.
    void dataTask(const URL& url, Completion completion);
    // Loads on the calling thread.
    void loadSynchronously(const URL& url, const Completion& completion) const;

    // Seconds a load may take in all (the connection itself gets at most 10).
    void setTimeout(double seconds) { timeout_ = seconds; }
    double timeout() const { return timeout_; }
    // Request headers sent with every load of this session (name -> value); a name or value
    // holding a line break is not sent.
    void setHTTPHeaders(std::map<std::string, std::string> headers) { headers_ = std::move(headers); }
    const std::map<std::string, std::string>& httpHeaders() const { return headers_; }

private:
    double timeout_ = 30;
    std::map<std::string, std::string> headers_;
};

}  // namespace platform
