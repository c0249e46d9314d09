// HttpRequest.h — a simple HTTP GET client that answers a page as text, for background threads.
// One instance per thread: the synchronous requests block the caller for up to 40 seconds.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/URLSession.h"

class HttpRequest {
public:
    static constexpr double kTimeout = 40;
    static constexpr const char* kUserAgent =
        "Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10_6_4; en-US) AppleWebKit/534.3 (KHTML, like Gecko) "
        "Chrome/6.0.472.55 Safari/534.3";

    HttpRequest();

    // The encoding the answered bytes are read in (an encoding value of EncodingUtil); UTF-8, the
    // C-string encoding of this platform, at first.
    uint64_t encoding() const { return encoding_; }
    void setEncoding(uint64_t encoding) { encoding_ = encoding; }
    const std::string& contentType() const { return contentType_; }
    void setContentType(std::string type) { contentType_ = std::move(type); }
    // The text of the last page read; none when its bytes were not valid in `encoding`.
    const std::optional<std::string>& documentContent() const { return documentContent_; }
    std::vector<uint8_t>& receivedData() { return receivedData_; }

    // GET without any cached copy; true when bytes came back (documentContent holds their text),
    // else false with the error handed out.
    bool webRequest(const std::string& url, platform::Error* error, const std::optional<std::string>& referer);
    // The same, caches allowed.
    bool webRequestGoogle(const std::string& url, platform::Error* error, const std::optional<std::string>& referer);
    bool webRequestLrc(const std::string& url, platform::Error* error, const std::optional<std::string>& referer);
    // Starts loading on a worker thread; `delegate` gets the data or the error there. False (and
    // nothing started) for a URL that cannot be loaded; receivedData is emptied when it starts.
    bool webRequestAsync(const std::string& url, platform::URLSession::Completion delegate);

private:
    bool load(const std::string& url, platform::Error* error, const std::optional<std::string>& referer, bool noCache);
    platform::URLSession session(const std::optional<std::string>& referer, bool noCache) const;

    uint64_t encoding_;
    std::string contentType_ = "text/html";
    std::optional<std::string> documentContent_;
    std::vector<uint8_t> receivedData_;
};
