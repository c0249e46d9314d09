// HTTPResponse.h — what a connection answers: a status, headers, and the body as bytes in memory
// (HTTPDataResponse, possibly in parts that several responses share) or as an open regular file that the server sends
// with sendfile and from which it serves byte ranges (HTTPFileResponse). A response is made and filled on one
// thread (the connection's, or that of the work completing a deferred answer, HTTPDeferredResponse.h) and
// then handed to the server; not shared between threads.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::http {

class HTTPResponse {
public:
    virtual ~HTTPResponse() = default;

    int status() const { return status_; }
    void setStatus(int status) { status_ = status; }
    // Sets a header, replacing one of the same name (case ignored).
    void setHeader(const std::string& name, const std::string& value);
    void removeHeader(const std::string& name);
    std::optional<std::string> header(const std::string& name) const;
    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

protected:
    explicit HTTPResponse(int status) : status_(status) {}

private:
    int status_;
    std::vector<std::pair<std::string, std::string>> headers_;
};

class HTTPDataResponse : public HTTPResponse {
public:
    using Part = std::shared_ptr<const std::string>;

    explicit HTTPDataResponse(std::string data, int status = 200) : HTTPResponse(status) { append(std::move(data)); }
    static std::shared_ptr<HTTPDataResponse> create(std::string data, int status = 200) {
        return std::make_shared<HTTPDataResponse>(std::move(data), status);
    }
    // A short plain-text answer for an error status ("404 Not Found").
    static std::shared_ptr<HTTPDataResponse> error(int status);

    // Appends bytes to the body.
    void append(std::string bytes);
    // Appends bytes that other responses may send as well: the server sends them from where they
    // are and keeps them alive until the response is gone, without copying them.
    void appendShared(Part bytes);
    // The body in the order it goes out.
    const std::vector<Part>& parts() const { return parts_; }
    size_t size() const;
    // The whole body joined.
    std::string data() const;

private:
    std::vector<Part> parts_;
};

class HTTPFileResponse : public HTTPResponse {
public:
    // Takes the descriptor of an open regular file (closed by the response); none when it is not
    // one. The size and date are taken now: the file is served as it was when it was opened.
    static std::shared_ptr<HTTPFileResponse> withDescriptor(int fd);
    ~HTTPFileResponse() override;
    HTTPFileResponse(const HTTPFileResponse&) = delete;
    HTTPFileResponse& operator=(const HTTPFileResponse&) = delete;

    uint64_t size() const { return size_; }
    time_t modified() const { return modified_; }
    // Hands the descriptor over (to the server); -1 afterwards.
    int releaseDescriptor();

    explicit HTTPFileResponse(int fd, uint64_t size, time_t modified)
        : HTTPResponse(200), fd_(fd), size_(size), modified_(modified) {}

private:
    int fd_;
    uint64_t size_;
    time_t modified_;
};

// "Sun, 06 Nov 1994 08:49:37 GMT".
std::string httpDate(time_t time);
// The reason phrase of a status ("Not Found"); "Unknown" for one it does not know.
const char* reasonPhrase(int status);

}  // namespace platform::http
