// HTTPConnection.h — one client connection of an HTTPServer and the hooks through which a subclass
// answers its requests. The server makes one object per accepted connection (through its
// connection factory) and keeps it until the connection closes; the requests of a connection are
// served one after another, so every hook of one object runs on one thread at a time and needs no
// lock for the object's own fields. Different connections run at the same time.
//
// For each request the server calls, in order:
//   1. supportsMethod(method, path): false answers 405;
//   2. responseBeforeBody(method, path): a response given here is sent at once and any body is
//      never read (refusals of uploads);
//   3. for a request with a body: prepareForBody(size), processBodyData for each chunk in order,
//      finishBody(); a body of no bytes (Content-Length 0, or a POST or PUT without a length)
//      is a body too, with no chunks;
//   4. httpResponseForMethod(method, path): null answers 404; an HTTPDeferredResponse sets the
//      connection aside, holding no thread, until its work completes it (HTTPDeferredResponse.h);
//   5. prepareResponseHeaders(response): the last look before the response goes out (for a
//      deferred answer, on the answer it was completed with, once it is known);
//   6. requestCompleted(sent): the request is over — its response was sent in full (`sent`), or
//      it ended otherwise: the client went away or stopped reading, the connection timed out, or
//      the server is stopping. A body being read then never reaches finishBody(), so whatever the
//      connection made of it so far is its own to drop here.
// `path` is the percent-decoded path of the request; request() has everything else.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/HTTPRequest.h"
#include "platform/http/HTTPResponse.h"

namespace platform::http {

class HTTPServer;

class HTTPConnection {
public:
    HTTPConnection() = default;
    virtual ~HTTPConnection() = default;
    HTTPConnection(const HTTPConnection&) = delete;
    HTTPConnection& operator=(const HTTPConnection&) = delete;

    // ---- Hooks ----
    // GET and HEAD.
    virtual bool supportsMethod(const std::string& method, const std::string& path);
    virtual std::shared_ptr<HTTPResponse> responseBeforeBody(const std::string& method, const std::string& path);
    // The size the client announced, when it did.
    virtual void prepareForBody(std::optional<uint64_t> size);
    // Keeps the chunk in request().body (appendBody); false refuses the body (413).
    virtual bool processBodyData(const uint8_t* data, size_t size);
    virtual void finishBody() {}
    // A static file of the server's document root (a folder answers its first index file).
    virtual std::shared_ptr<HTTPResponse> httpResponseForMethod(const std::string& method, const std::string& path);
    virtual void prepareResponseHeaders(HTTPResponse& response) { (void)response; }
    virtual void requestCompleted(bool sent) { (void)sent; }
    // The names tried, in order, for a request that maps to a folder of the document root.
    virtual std::vector<std::string> directoryIndexFileNames() const { return {"index.html"}; }
    // The Content-Type of a file served from the document root, by its name.
    virtual std::string contentTypeForPath(const std::string& path) const;

    // ---- What the hooks work with ----
    const HTTPRequest& request() const { return request_; }
    HTTPRequest& request() { return request_; }
    // The server this connection belongs to; null before it is attached.
    HTTPServer* server() const { return server_; }
    // Appends to the stored body; false (and nothing kept) past the server's limit for stored bodies.
    [[nodiscard]] bool appendBody(const uint8_t* data, size_t size);
    // The static file answer for `path` under the document root; null when there is none.
    std::shared_ptr<HTTPResponse> documentRootResponse(const std::string& path) const;

private:
    friend class HTTPServer;
    HTTPServer* server_ = nullptr;
    HTTPRequest request_;
};

}  // namespace platform::http
