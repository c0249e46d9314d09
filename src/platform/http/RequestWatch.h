// RequestWatch.h — the bounds on how slowly a request may arrive: a connection waiting for a request
// head (just opened, or kept alive after an answer) must have it whole within a time, however
// steadily its bytes trickle in, and a request's body must bring a least number of bytes in every
// window of time until it is whole. libmicrohttpd's own timeout counts only the time since the last
// byte, so a client sending a byte every few seconds, of a head or of a body that announced a
// gigabyte, would keep its connection, and its place among the server's connections, for ever.
// Those bounds take a window to free a place; with a connection limit of its own the watch frees
// one at once for a new connection when the server holds its limit: that of the connection doing
// least (admit()).
//
// One thread of the watch sleeps until the nearest deadline (or, with no connection, until one
// opens) and shuts down the socket of each connection past its bound: libmicrohttpd then ends the
// connection in its own loop, as one whose client went away. What a serving thread does per
// request (a head arrived, a body awaited or done, a connection waits again) is an atomic store or
// a few, and per chunk of a body one relaxed store; opening and closing a connection take the
// watch's lock once each. A new connection's admission is one relaxed load below the limit; only
// at the limit does it take the lock and look through the connections. Thread-safe.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <unordered_set>

#include "platform/foundation/Mutex.h"

namespace platform::http {

class RequestWatch {
public:
    // What the watch keeps of one connection: its owner keeps it from opened() to closed().
    struct Connection {
        int socket = -1;
        // When the head must be in, in nanoseconds of the steady clock; 0 while none is awaited.
        std::atomic<int64_t> deadline{0};
        // Since when the connection has waited for a head, in nanoseconds of the steady clock; 0
        // while none is awaited. It was answered before (kept alive) when `keptAlive`.
        std::atomic<int64_t> headSince{0};
        std::atomic<bool> keptAlive{false};
        // The body bytes the connection has brought (all its requests'), and their count when the
        // current window of its body began and when its body began.
        std::atomic<uint64_t> bodyBytes{0};
        std::atomic<uint64_t> windowStartBytes{0};
        std::atomic<uint64_t> bodyStartBytes{0};
        // When the current window of the body ends, in nanoseconds of the steady clock; 0 while no
        // body is awaited (or bodies are not bound).
        std::atomic<int64_t> windowEnd{0};
        // Since when its body has been awaited, in nanoseconds of the steady clock; 0 while none is.
        std::atomic<int64_t> bodySince{0};
    };

    struct Bounds {
        // The whole time of a head (0: none).
        unsigned headSeconds = 0;
        // The window of a body, and the least it must bring in each (0 either: no bound on bodies).
        unsigned bodyWindowSeconds = 0;
        size_t bodyMinimumBytes = 0;
        // The connections held at once (0: the watch keeps no limit). At the limit, a new
        // connection takes the place of the connection doing least (see admit()), and is refused
        // when none may give its place. A body is judged by its rate over its whole life; while one
        // has brought nothing for less than bodyJudgedAfterSeconds (it may be on its way, or the
        // slowest of all), no body is judged.
        size_t connectionLimit = 0;
        unsigned bodyJudgedAfterSeconds = 0;
    };

    RequestWatch() = default;
    // Stops the watch.
    ~RequestWatch();
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;

    // Starts watching within `bounds` (none of the head and body bounds set: nothing is watched,
    // no limit is kept, and no thread runs). Before the server's threads start.
    void start(const Bounds& bounds);
    // Ends the watch and waits for its thread; the connections still known are forgotten. After
    // the server's threads have ended.
    void stop();

    // Whether the watch keeps the connection limit it was started with (see Bounds).
    bool limitsConnections() const { return connectionLimit_.load(std::memory_order_relaxed) != 0; }
    // A new connection arrives, before it opens: whether it may. Below the limit it may; at the
    // limit, only once the connection doing least has been shut for it: one kept alive and idle
    // between requests (the one idle longest), else one whose head has not come whole (the one
    // waiting longest), else the one whose body has come slowest over its life (none while a body
    // has brought nothing for less than bodyJudgedAfterSeconds: it cannot be told yet). A
    // connection whose request is being answered is never taken. Connections shut by the watch and not
    // closed yet hold no place. A connection is counted once it has opened: connections arriving
    // at once on several serving threads may all be let in, passing the limit by fewer than the
    // serving threads until others close.
    [[nodiscard]] bool admit();
    // A connection opened on `socket`: its first head is awaited from now.
    void opened(Connection& connection, int socket);
    // Its head has come whole: nothing is awaited until waiting() or bodyAwaited().
    static void headArrived(Connection& connection) {
        connection.deadline.store(0);
        connection.headSince.store(0);
    }
    // Its request has a body, awaited from now: its first window begins.
    void bodyAwaited(Connection& connection);
    // `bytes` more of the body came. Only the connection's serving thread counts them: no lock.
    static void bodyReceived(Connection& connection, size_t bytes) {
        connection.bodyBytes.store(connection.bodyBytes.load(std::memory_order_relaxed) + bytes,
                                   std::memory_order_relaxed);
    }
    // The body is whole (or the request ended): nothing of it is awaited any more.
    static void bodyDone(Connection& connection) {
        connection.windowEnd.store(0);
        connection.bodySince.store(0);
    }
    // Answered and kept alive: its next head is awaited from now.
    void waiting(Connection& connection);
    // The connection ends, before its socket is closed: the watch never touches that socket again.
    void closed(Connection& connection);

private:
    void run();
    static int64_t now();
    // Shuts the socket of a connection found past its bound, or freed for a new one.
    void cut(Connection* connection) PZ_REQUIRES(mutex_);
    // Frees the place of the connection doing least for a new one (admit); whether it found one.
    [[nodiscard]] bool freePlace() PZ_REQUIRES(mutex_);

    // The bounds in nanoseconds (0 while not watched), and the least bytes of a body's window.
    std::atomic<int64_t> headBound_{0};
    std::atomic<int64_t> bodyWindow_{0};
    std::atomic<uint64_t> bodyMinimum_{0};
    // Whether the watch runs (a bound is set): it knows every connection then.
    std::atomic<bool> watching_{false};
    // The connection limit (0: none), and the least time a body's rate is taken over.
    std::atomic<size_t> connectionLimit_{0};
    std::atomic<int64_t> bodyJudgedAfter_{0};
    Mutex mutex_;
    std::condition_variable changed_;
    std::unordered_set<Connection*> connections_ PZ_GUARDED_BY(mutex_);
    // Those of them whose sockets the watch has shut: the server is closing them.
    std::unordered_set<Connection*> cut_ PZ_GUARDED_BY(mutex_);
    // The connections that hold a place, the others less those cut; changed under the lock, read
    // without it as well.
    std::atomic<size_t> held_{0};
    // The places freed for new connections since the watch's last look, by what they held.
    struct Freed {
        size_t idle = 0, headless = 0, bodies = 0;
    };
    Freed freed_ PZ_GUARDED_BY(mutex_);
    bool stopping_ PZ_GUARDED_BY(mutex_) = false;
    // The watch's thread waits for a connection to open, with no deadline of its own.
    bool idle_ PZ_GUARDED_BY(mutex_) = false;
    // Started and joined by start() and stop() only, which the server calls one at a time. Part of
    // the server's own machinery, as libmicrohttpd's threads are, rather than work of the
    // application: it runs exactly while the server does and waits for nothing but its deadlines.
    std::thread thread_;  // not a job: a job would count as the application's work (wait idle) while the server runs
};

}  // namespace platform::http
