// HttpTestClient.h — a small HTTP/1.1 client over a plain socket for tests of the servers: it
// sends exactly the bytes a test writes (hostile targets, odd headers, garbage) and reads one
// response at a time on a kept-alive connection. Waits are generous and end on real events.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct HttpReply {
    int status = 0;  // 0 when no complete response came
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::optional<std::string> header(const std::string& name) const;
};

class HttpTestClient {
public:
    HttpTestClient(std::string host, uint16_t port) : host_(std::move(host)), port_(port) {}
    ~HttpTestClient() { close(); }
    HttpTestClient(const HttpTestClient&) = delete;
    HttpTestClient& operator=(const HttpTestClient&) = delete;

    // Connects from this local address (another loopback address stands for another peer);
    // the system chooses when empty.
    void setLocalAddress(std::string address) { localAddress_ = std::move(address); }
    bool connect();
    void close();
    bool isConnected() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

    // One request on the kept-alive connection (connected first when needed). `target` is sent
    // unchanged; a Host header is added unless `headers` has one.
    HttpReply request(const std::string& method, const std::string& target,
                      const std::vector<std::pair<std::string, std::string>>& headers = {},
                      const std::string& body = {});
    HttpReply get(const std::string& target, const std::vector<std::pair<std::string, std::string>>& headers = {}) {
        return request("GET", target, headers);
    }
    // Writes raw bytes; false when the connection is gone. The first bytes after a complete reply
    // (or on a new connection) start a request: when the server has closed the kept-alive
    // connection meanwhile, they go on a new one.
    bool sendRaw(const std::string& bytes);
    // Reads one response (no body for HEAD).
    HttpReply readReply(bool isHead = false);

    std::string hostHeader() const;

private:
    bool fill();
    bool peerHasClosed() const;
    std::string host_;
    uint16_t port_;
    std::string localAddress_;
    int fd_ = -1;
    bool inRequest_ = false;  // bytes of a request were sent and its final reply has not been read
    std::string buffer_;
};
