/*
 * Sends HTTP/1.1 requests over a blocking TCP socket and parses the replies from a byte buffer
 * that outlives each call. A request goes out through sendRaw(), which connects when needed, and
 * readReply() then takes bytes that fill() appends to buffer_. Bytes beyond one reply stay there
 * for the next, so replies must be read in the order their requests were sent. close() drops the
 * socket, the buffer and the request flag together, so nothing of an old connection reaches a new
 * one.
 */
#include "HttpTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace {
// Limits each wait for more bytes, not a whole reply: one that keeps arriving in pieces may take
// longer than these 30 seconds.
constexpr int kWaitMillis = 30000;
}

// Names match without regard to case and the first match wins; an absent header gives nullopt,
// which differs from one with an empty value.
std::optional<std::string> HttpReply::header(const std::string& name) const {
    for (const auto& [n, v] : headers)
        if (::strcasecmp(n.c_str(), name.c_str()) == 0) return v;
    return std::nullopt;
}

bool HttpTestClient::connect() {
    close();
    // A colon marks an IPv6 address. The host must be numeric, because inet_pton resolves no
    // names.
    const bool v6 = host_.find(':') != std::string::npos;
    fd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    // Without TCP_NODELAY, a small piece sent after another could be held back until the peer
    // acknowledges the first.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int rc;
    if (v6) {
        if (!localAddress_.empty()) {
            sockaddr_in6 local{};
            local.sin6_family = AF_INET6;
            // The local port stays zero, so the system picks a free one.
            if (::inet_pton(AF_INET6, localAddress_.c_str(), &local.sin6_addr) != 1 ||
                ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                close();
                return false;
            }
        }
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port_);
        ::inet_pton(AF_INET6, host_.c_str(), &a.sin6_addr);
        rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        if (!localAddress_.empty()) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            if (::inet_pton(AF_INET, localAddress_.c_str(), &local.sin_addr) != 1 ||
                ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                close();
                return false;
            }
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port_);
        ::inet_pton(AF_INET, host_.c_str(), &a.sin_addr);
        rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0) {
        close();
        return false;
    }
    return true;
}

void HttpTestClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    inRequest_ = false;
}

std::string HttpTestClient::hostHeader() const {
    const bool v6 = host_.find(':') != std::string::npos;
    // Brackets keep the address's colons apart from the port's: "::1" with port 8080 gives
    // "[::1]:8080".
    return (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

bool HttpTestClient::peerHasClosed() const {
    // Unread bytes count as still open, since reconnecting would throw them away.
    if (fd_ < 0 || !buffer_.empty()) return false;
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
    char c;
    // Zero means end of stream; peeking leaves a real byte in place for fill().
    return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool HttpTestClient::sendRaw(const std::string& bytes) {
    // Between requests the server closes a kept-alive connection that waits too long for the next
    // one; a new request then goes on a new connection, as a browser's does.
    if (!inRequest_ && peerHasClosed()) close();
    if (fd_ < 0 && !connect()) return false;
    inRequest_ = true;
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed peer
        // an error here instead of a SIGPIPE that would end the test program.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool HttpTestClient::fill() {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, kWaitMillis) <= 0) return false;
    char chunk[65536];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
}

// The status is stored only at the end, so any early return leaves it 0, even when headers were
// already parsed.
HttpReply HttpTestClient::readReply(bool isHead) {
    HttpReply reply;
    size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
        if (!fill()) return reply;
    const std::string head = buffer_.substr(0, end);
    buffer_.erase(0, end + 4);
    size_t lineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, lineEnd);
    const size_t sp = statusLine.find(' ');
    if (sp == std::string::npos) return reply;
    // For "HTTP/1.1 200 OK" the space is at 8, so atoi starts at 9 and stops after 200.
    const int status = std::atoi(statusLine.c_str() + sp + 1);
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        reply.headers.emplace_back(line.substr(0, colon), value);
    }
    // A HEAD reply may announce a Content-Length without sending a body; waiting for it would
    // stall until the timeout.
    const bool noBody = isHead || status == 204 || status == 304 || (status >= 100 && status < 200);
    if (!noBody) {
        if (auto length = reply.header("Content-Length")) {
            const size_t n = std::strtoull(length->c_str(), nullptr, 10);
            while (buffer_.size() < n)
                if (!fill()) return reply;
            reply.body = buffer_.substr(0, n);
            buffer_.erase(0, n);
        } else if (auto te = reply.header("Transfer-Encoding"); te && ::strcasecmp(te->c_str(), "chunked") == 0) {
            for (;;) {
                size_t crlf;
                while ((crlf = buffer_.find("\r\n")) == std::string::npos)
                    if (!fill()) return reply;
                // The size is hexadecimal and parsing stops at the first other character: "1a"
                // gives 26, so 28 bytes are awaited, the last two being the chunk's closing CRLF.
                const size_t size = std::strtoull(buffer_.c_str(), nullptr, 16);
                buffer_.erase(0, crlf + 2);
                while (buffer_.size() < size + 2)
                    if (!fill()) return reply;
                reply.body += buffer_.substr(0, size);
                buffer_.erase(0, size + 2);
                if (size == 0) break;
            }
        } else {
            // With neither header giving a length, the body is whatever arrives until fill()
            // fails, normally when the server closes.
            while (fill()) {}
            reply.body = buffer_;
            buffer_.clear();
        }
    }
    reply.status = status;
    // An interim 1xx reply leaves the request open, so the final one can be read by another call
    // on the same connection.
    if (status >= 200) inRequest_ = false;
    return reply;
}

HttpReply HttpTestClient::request(const std::string& method, const std::string& target,
                                  const std::vector<std::pair<std::string, std::string>>& headers,
                                  const std::string& body) {
    std::string text = method + " " + target + " HTTP/1.1\r\n";
    bool hasHost = false;
    for (const auto& [n, v] : headers) {
        if (::strcasecmp(n.c_str(), "Host") == 0) hasHost = true;
        text += n + ": " + v + "\r\n";
    }
    if (!hasHost) text += "Host: " + hostHeader() + "\r\n";
    if (!body.empty() || method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "\r\n" + body;
    // Noted before sendRaw(), which may itself open a connection.
    const bool reused = fd_ >= 0;
    if (sendRaw(text)) {
        HttpReply reply = readReply(method == "HEAD");
        // An empty reply is retried only if a connection was already open and no unparsed bytes
        // remain.
        if (reply.status != 0 || !reused || !buffer_.empty()) return reply;
    }
    // The server may have closed a kept-alive connection: one fresh try.
    if (!connect() || !sendRaw(text)) return {};
    return readReply(method == "HEAD");
}
