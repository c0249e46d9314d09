/*
 * Holds what a response carries until the server queues it: headers, a body in shared memory
 * parts, or an open file descriptor. The server reads the parts, or takes the descriptor with
 * releaseDescriptor, and copies the headers into the library's own response. A file response owns
 * its descriptor until then and closes it if nobody took it. The date and reason phrase helpers
 * supply header and error text.
 */
#include "platform/http/HTTPResponse.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::http {

void HTTPResponse::setHeader(const std::string& name, const std::string& value) {
    for (auto& [n, v] : headers_) {
        if (::strcasecmp(n.c_str(), name.c_str()) == 0) {
            // Replaced in place: the header keeps its position and the spelling of its first name.
            // As headers are added only here, a name occurs at most once in the list.
            v = value;
            return;
        }
    }
    headers_.emplace_back(name, value);
}

void HTTPResponse::removeHeader(const std::string& name) {
    std::erase_if(headers_, [&](const auto& h) { return ::strcasecmp(h.first.c_str(), name.c_str()) == 0; });
}

std::optional<std::string> HTTPResponse::header(const std::string& name) const {
    for (const auto& [n, v] : headers_)
        if (::strcasecmp(n.c_str(), name.c_str()) == 0) return v;
    return std::nullopt;
}

void HTTPDataResponse::append(std::string bytes) {
    // Empty parts are dropped here and null ones in appendShared, so size() and data() can
    // dereference each part unchecked, and an empty body has no parts at all.
    if (!bytes.empty()) parts_.push_back(std::make_shared<const std::string>(std::move(bytes)));
}

void HTTPDataResponse::appendShared(Part bytes) {
    if (bytes && !bytes->empty()) parts_.push_back(std::move(bytes));
}

size_t HTTPDataResponse::size() const {
    size_t n = 0;
    for (const auto& part : parts_) n += part->size();
    return n;
}

std::string HTTPDataResponse::data() const {
    std::string joined;
    joined.reserve(size());
    for (const auto& part : parts_) joined += *part;
    return joined;
}

std::shared_ptr<HTTPDataResponse> HTTPDataResponse::error(int status) {
    // For 404 the body is "404 Not Found" and a newline; a status without a known phrase reads
    // "Unknown".
    auto r = create(std::to_string(status) + " " + reasonPhrase(status) + "\n", status);
    r->setHeader("Content-Type", "text/plain; charset=utf-8");
    return r;
}

// Owns fd from the call on: it is closed on failure too, so the caller must not close it again. A
// negative fd, as from a failed open, simply gives null.
std::shared_ptr<HTTPFileResponse> HTTPFileResponse::withDescriptor(int fd) {
    struct stat st {};
    if (fd < 0) return nullptr;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_shared<HTTPFileResponse>(fd, static_cast<uint64_t>(st.st_size), st.st_mtime);
}

HTTPFileResponse::~HTTPFileResponse() {
    if (fd_ >= 0) ::close(fd_);
}

int HTTPFileResponse::releaseDescriptor() {
    const int fd = fd_;
    // Clearing the field keeps the destructor from closing a descriptor that now belongs to the
    // caller, whose number may already be in use for another file.
    fd_ = -1;
    return fd;
}

std::string httpDate(time_t time) {
    struct tm tm {};
    ::gmtime_r(&time, &tm);
    char buffer[64];
    // The result is 29 characters for a four-digit year, well within the buffer. The server
    // compares this text exactly with If-Range, so changing the format would stop clients from
    // resuming with dates they already hold.
    const size_t n = ::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return std::string(buffer, n);
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Content Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Range Not Satisfiable";
        case 421:
            return "Misdirected Request";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 507:
            return "Insufficient Storage";
        default:
            return "Unknown";
    }
}

}  // namespace platform::http
