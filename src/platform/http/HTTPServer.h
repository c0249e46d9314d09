// HTTPServer.h — an embedded HTTP/1.1 server over libmicrohttpd: a small pool of threads waiting
// with poll, one HTTPConnection object per client connection (made by the connection factory),
// keep-alive, HEAD, file bodies sent with sendfile and single byte ranges (206, 416), static files
// from a document root, an optional announcement on the local network, and limits on the size of
// the request head and the length of its path, the number of connections (in all and from one
// address), the memory of one connection, stored bodies and idle time.
//
// One peer must not take what the others need: past maxConnectionsPerAddress a new connection from
// that address is closed at once, a connection waiting for a request head (a new one, or a
// kept-alive one between requests) is closed when it sends nothing for requestHeadTimeoutSeconds or
// has not sent the whole head within requestHeadTotalSeconds, long before the idle timeout that
// applies once a request is under way, and one whose request body brings less than
// requestBodyMinimumBytes in a window of requestBodyWindowSeconds is closed too (RequestWatch):
// slow heads or bodies from many addresses cannot fill the server's connections and keep a new
// browser out. At maxConnections a new connection frees the place of the connection doing least
// (an idle kept-alive one, then one without its head, then the slowest body) rather than wait for
// any of those bounds.
//
// Every response carries "X-Content-Type-Options: nosniff". With checkHostAndOrigin on, a request
// is served only when its Host names this machine (one of its addresses, "localhost", its host
// name or the announced name), and a request that can change something (any method but GET and
// HEAD) only when its Origin, or else its Referer, is the same origin as its Host, or when it has
// neither: this keeps other web pages, and names rebound to this machine, from driving the server
// through a visitor's browser.
//
// An answer that needs a decode, an export or a person's answer is deferred (HTTPDeferredResponse):
// its connection is set aside until the work completes it, and the serving threads go on serving
// the others.
//
// Configure before start() (the settings are read by the serving threads while running); start,
// stop and the getters are thread-safe. stop() first ends every wait of a request for the main
// thread or for a person (the serving threads are abandoned: performOnMain answers them false at
// once, a question they asked is dismissed unanswered), so that it may be called on the main thread
// while a request waits for it; then it answers 503 every deferred answer not completed yet (their
// work is not waited for); then it lets every answer that was being made go out (a request whose
// wait it ended is answered, as refused, rather than cut off; a client that does not read its
// answer holds it no longer than stopGraceSeconds), and only then closes every connection (their
// objects are destroyed before it returns). Nothing here logs a request's target, its query or its
// headers.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Thread.h"
#include "platform/http/HTTPConnection.h"
#include "platform/http/HTTPDeferredResponse.h"
#include "platform/http/RequestWatch.h"

namespace platform::http {

struct HTTPServerLimits {
    // Threads serving connections (each connection stays on one of them).
    unsigned threads = 4;
    unsigned maxConnections = 1000;
    // Connections open at once from one client address (0: no limit of its own).
    unsigned maxConnectionsPerAddress = 32;
    // Memory of one connection: the request line and headers must fit in it (else 431).
    size_t connectionMemory = 64 * 1024;
    // The longest request path served, in bytes once percent-decoded (the query not counted):
    // past it the request is answered 414. No item below a root has a longer path the program can
    // name a file by (PATH_MAX), and what the handlers do with a path (each folder on its way asked
    // for its lock, say) grows with its length: the bound keeps every request's share of the
    // server's time and memory small, whatever its path.
    size_t maxPathBytes = 4096;
    // A connection with no traffic for this long, while a request is under way (its head has
    // arrived and its answer has not gone out), is closed.
    unsigned idleTimeoutSeconds = 60;
    // A connection waiting for a request head (just opened, or kept alive after an answer) with no
    // traffic for this long is closed. Never longer than the idle timeout.
    unsigned requestHeadTimeoutSeconds = 5;
    // A connection waiting for a request head must have it whole within this long, however steadily
    // it trickles in (0: no bound of its own; the pauses are bound all the same).
    unsigned requestHeadTotalSeconds = 10;
    // A request's body must bring at least requestBodyMinimumBytes in every requestBodyWindowSeconds
    // from its head on until it is whole, or its connection is closed, however steadily its bytes
    // trickle in (either 0: no bound of its own; the idle timeout bounds its pauses all the same).
    // Far below any real network's rate: an upload over a poor Wi-Fi brings that in a second or
    // two, and a pause of seconds in it is passed over.
    unsigned requestBodyWindowSeconds = 30;
    size_t requestBodyMinimumBytes = 16 * 1024;
    // A new connection that finds maxConnections held takes the place of the connection doing
    // least, and is closed at once when none may give its place (every one is being answered): a
    // connection kept alive and idle between requests first (the one idle longest), then one
    // whose request head has not come whole (the one waiting longest), then the one whose request
    // body has come slowest over its whole life (no body while one has brought nothing for less
    // than bodyJudgedAfterSeconds: its first bytes may be on their way). A browser's upload
    // that has brought megabytes keeps its place through a pause of seconds; a new browser need
    // not wait for any bound to end the connections that hold the server. Kept with the bounds
    // of heads or bodies (the watch that keeps them knows every connection); without either, a
    // new connection waits for a place.
    unsigned bodyJudgedAfterSeconds = 2;
    // The largest body a connection keeps in memory (HTTPConnection::appendBody).
    size_t maxStoredBody = 1024 * 1024;
    // How long stop() waits for the answers made while it began to go out to their clients.
    double stopGraceSeconds = 5;
};

class ServiceAnnouncer;

class HTTPServer {
public:
    using ConnectionFactory = std::function<std::shared_ptr<HTTPConnection>()>;
    static constexpr const char* kErrorDomain = "HTTPServerErrorDomain";

    HTTPServer();
    ~HTTPServer();
    HTTPServer(const HTTPServer&) = delete;
    HTTPServer& operator=(const HTTPServer&) = delete;

    // 0 takes a free port (port() then tells which).
    void setPort(uint16_t port) { port_ = port; }
    // An IPv4 or IPv6 address to listen on; "" (the default) listens on every IPv4 address.
    void setListenAddress(std::string address) { listenAddress_ = std::move(address); }
    const std::string& listenAddress() const { return listenAddress_; }
    void setDocumentRoot(std::string root) { documentRoot_ = std::move(root); }
    const std::string& documentRoot() const { return documentRoot_; }
    // The service type to announce ("_http._tcp."); "" announces nothing. The name defaults to the
    // host's name.
    void setType(std::string type) { type_ = std::move(type); }
    void setName(std::string name) { name_ = std::move(name); }
    // The default makes plain HTTPConnection objects (static files of the document root).
    void setConnectionFactory(ConnectionFactory factory) { factory_ = std::move(factory); }
    void setLimits(const HTTPServerLimits& limits) { limits_ = limits; }
    const HTTPServerLimits& limits() const { return limits_; }
    // The Content-Type of a static file by its path; the default answers "application/octet-stream"
    // except for the few types a web page is made of.
    void setContentTypeResolver(std::function<std::string(const std::string&)> resolver) {
        contentTypeResolver_ = std::move(resolver);
    }
    std::string contentTypeForPath(const std::string& path) const;
    void setCheckHostAndOrigin(bool on) { checkHostAndOrigin_ = on; }

    // Starts listening; false (with the reason in `error`) when the address or port cannot be
    // used. Starting a running server does nothing and answers true. SIGPIPE is ignored from now
    // on when the process had left it at its default.
    [[nodiscard]] bool start(platform::Error* error = nullptr);
    void stop();
    bool isRunning() const;
    // The port being listened on; the configured one when not running.
    uint16_t port() const;
    size_t connectionCount() const;

    // Whether `host` (as hostOfHostHeader gives it) names this machine.
    bool isLocalHostName(const std::string& host) const;
    // The name announced on the local network ("host.local"); "" when not announcing.
    std::string announcedHostName() const;

    struct Internals;

private:
    uint16_t port_ = 0;
    std::string listenAddress_;
    std::string documentRoot_;
    std::string type_;
    std::string name_;
    ConnectionFactory factory_;
    HTTPServerLimits limits_;
    std::function<std::string(const std::string&)> contentTypeResolver_;
    bool checkHostAndOrigin_ = false;

    mutable Mutex mutex_;
    void* daemon_ PZ_GUARDED_BY(mutex_) = nullptr;
    uint16_t boundPort_ PZ_GUARDED_BY(mutex_) = 0;
    std::unique_ptr<ServiceAnnouncer> announcer_ PZ_GUARDED_BY(mutex_);
    // The threads serving requests, adopted as each first serves one; stop() abandons them.
    platform::AdoptedThreads requestThreads_;
    // The bounds on the whole time of each request head and on the rate of each body.
    RequestWatch watch_;
    // The answers of requests being made (their response hook runs) and the ones a stop waits to
    // see sent: those made once it has begun, and every deferred answer queued and not yet sent.
    Mutex answersMutex_;
    std::condition_variable answersChanged_;
    bool stopping_ PZ_GUARDED_BY(answersMutex_) = false;
    size_t answering_ PZ_GUARDED_BY(answersMutex_) = 0;
    size_t unsent_ PZ_GUARDED_BY(answersMutex_) = 0;
    // The deferred answers whose connections are set aside (HTTPDeferredResponse), and how many
    // requests are set aside or being taken up again.
    std::set<std::shared_ptr<HTTPDeferredResponse::Completion>> setAside_ PZ_GUARDED_BY(answersMutex_);
    size_t settingAside_ PZ_GUARDED_BY(answersMutex_) = 0;

    // Addresses of this machine, refreshed when a Host is not among them (at most once a second).
    mutable Mutex hostsMutex_;
    mutable std::vector<std::string> localHosts_ PZ_GUARDED_BY(hostsMutex_);
    mutable int64_t hostsReadAt_ PZ_GUARDED_BY(hostsMutex_) = 0;
};

}  // namespace platform::http
