// RequestHeadWatch.h — the bound on the whole time of a request head: a connection waiting for one
// (just opened, or kept alive after an answer) must have it whole within that time, however steadily
// its bytes trickle in. libmicrohttpd's own timeout counts only the time since the last byte, so a
// client sending a byte every few seconds would keep its connection, and its place among the
// server's connections, for ever.
//
// One thread of the watch sleeps until the nearest deadline (or, with no connection, until one
// opens) and shuts down the socket of each connection past its deadline: libmicrohttpd then ends
// the connection in its own loop, as one whose client went away. What a serving thread does per
// request (a head arrived, a connection waits again) is one atomic store; opening and closing a
// connection take the watch's lock once each. Thread-safe.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <thread>
#include <unordered_set>

#include "platform/foundation/Mutex.h"

namespace platform::http {

class RequestHeadWatch {
public:
    // What the watch keeps of one connection: its owner keeps it from opened() to closed().
    struct Connection {
        int socket = -1;
        // When the head must be in, in nanoseconds of the steady clock; 0 while none is awaited.
        std::atomic<int64_t> deadline{0};
    };

    RequestHeadWatch() = default;
    // Stops the watch.
    ~RequestHeadWatch();
    RequestHeadWatch(const RequestHeadWatch&) = delete;
    RequestHeadWatch& operator=(const RequestHeadWatch&) = delete;

    // Starts watching, each head bound to `seconds` (0: nothing is watched, and no thread runs).
    // Before the server's threads start.
    void start(unsigned seconds);
    // Ends the watch and waits for its thread; the connections still known are forgotten. After
    // the server's threads have ended.
    void stop();

    // A connection opened on `socket`: its first head is awaited from now.
    void opened(Connection& connection, int socket);
    // Its head has come whole: nothing is awaited until waiting().
    static void headArrived(Connection& connection) { connection.deadline.store(0); }
    // Answered and kept alive: its next head is awaited from now.
    void waiting(Connection& connection);
    // The connection ends, before its socket is closed: the watch never touches that socket again.
    void closed(Connection& connection);

private:
    void run();
    static int64_t now();

    // The bound in nanoseconds; 0 while nothing is watched.
    std::atomic<int64_t> bound_{0};
    Mutex mutex_;
    std::condition_variable changed_;
    std::unordered_set<Connection*> connections_ PZ_GUARDED_BY(mutex_);
    bool stopping_ PZ_GUARDED_BY(mutex_) = false;
    // The watch's thread waits for a connection to open, with no deadline of its own.
    bool idle_ PZ_GUARDED_BY(mutex_) = false;
    // Started and joined by start() and stop() only, which the server calls one at a time. Part of
    // the server's own machinery, as libmicrohttpd's threads are, rather than work of the
    // application: it runs exactly while the server does and waits for nothing but its deadlines.
    std::thread thread_;  // not a job: a job would count as the application's work (wait idle) while the server runs
};

}  // namespace platform::http
