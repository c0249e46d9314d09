// HTTPRequest.h — the request a connection is answering: its line, headers, the client's address
// and, for a body the connection keeps, the body. Filled by the server before the connection's
// first hook runs; read and changed only on the connection's thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::http {

struct HTTPRequest {
    std::string method;
    std::string version;
    // The request target exactly as the client sent it ("/a%20b?type=list&x=+").
    std::string uri;
    // The path of the target before percent decoding, and after it ("/a b").
    std::string rawPath;
    std::string path;
    // The query text as sent, without "?" and any "#" part; "" when there is none.
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;
    // The peer's address as text ("127.0.0.1", "::1").
    std::string clientAddress;
    // The Content-Length the client announced; none for no body or a chunked one.
    std::optional<uint64_t> contentLength;
    // The stored body (see HTTPConnection::appendBody).
    std::vector<uint8_t> body;

    // The first header of that name (case ignored).
    std::optional<std::string> header(const std::string& name) const;
    bool hasHeader(const std::string& name) const { return header(name).has_value(); }
};

}  // namespace platform::http
