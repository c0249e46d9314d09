/*
 * Shuts down, from a thread of its own, the sockets of connections whose request head is not whole
 * in time. opened() registers a connection with a deadline, waiting() sets a new one, closed()
 * takes the connection out, and run() sleeps until the earliest deadline. The mutex guards the set
 * of connections; deadlines are atomic and may change without it, 0 meaning that none applies.
 */
#include "platform/http/RequestHeadWatch.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>

#include "platform/foundation/Log.h"

namespace platform::http {

namespace {
constexpr const char* kLogClass = "RequestHeadWatch";
}  // namespace

RequestHeadWatch::~RequestHeadWatch() { stop(); }

// A steady clock, so that setting the system's time neither cuts a connection early nor spares it.
int64_t RequestHeadWatch::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RequestHeadWatch::start(unsigned seconds) {
    stop();
    if (seconds == 0) return;
    {
        MutexLock lock(mutex_);
        stopping_ = false;
        idle_ = false;
    }
    // Set before the thread starts, since run() reads it for its horizon.
    bound_ = int64_t(seconds) * 1'000'000'000;
    thread_ = std::thread([this] { run(); });  // not a job: see thread_
}

void RequestHeadWatch::stop() {
    {
        MutexLock lock(mutex_);
        stopping_ = true;
        connections_.clear();
        changed_.notify_all();
    }
    // Joined without the lock, which run() must take again to leave its wait.
    if (thread_.joinable()) thread_.join();
    bound_ = 0;
}

void RequestHeadWatch::opened(Connection& connection, int socket) {
    const int64_t bound = bound_.load(std::memory_order_relaxed);
    if (bound == 0) return;
    connection.socket = socket;
    connection.deadline = now() + bound;
    MutexLock lock(mutex_);
    connections_.insert(&connection);
    // Only a watch sleeping without a time limit needs waking; otherwise its next look comes
    // before this deadline.
    if (idle_) {
        idle_ = false;
        changed_.notify_one();
    }
}

void RequestHeadWatch::waiting(Connection& connection) {
    // Known to the watch, whose next look is at most a bound away: no need to tell it.
    if (const int64_t bound = bound_.load(std::memory_order_relaxed); bound != 0 && connection.socket >= 0)
        connection.deadline = now() + bound;
}

void RequestHeadWatch::closed(Connection& connection) {
    if (connection.socket < 0) return;
    MutexLock lock(mutex_);
    connections_.erase(&connection);
    connection.deadline = 0;
    connection.socket = -1;
}

void RequestHeadWatch::run() {
    MutexLock lock(mutex_);
    while (!stopping_) {
        const int64_t at = now();
        int64_t next = 0;
        size_t cut = 0;
        for (Connection* c : connections_) {
            // The exchange below succeeds only if the deadline is still the one loaded here, so a
            // connection whose deadline changed meanwhile is spared.
            int64_t deadline = c->deadline.load();
            if (deadline == 0) continue;
            if (deadline > at) {
                next = next == 0 ? deadline : std::min(next, deadline);
                continue;
            }
            // Unless its head came meanwhile. Its socket is still open: closed() takes the lock
            // held here before the server closes it.
            if (c->deadline.compare_exchange_strong(deadline, 0)) {
                ::shutdown(c->socket, SHUT_RDWR);
                ++cut;
            }
        }
        if (cut > 0)
            PZ_LOG(kLogClass, __func__, "{} connection(s) closed: no whole request head within {} s", cut,
                   bound_.load() / 1'000'000'000);
        if (connections_.empty()) {
            idle_ = true;
            changed_.wait(lock.native(), [this]() PZ_REQUIRES(mutex_) { return stopping_ || !idle_; });
            continue;
        }
        // A deadline set after this look is a whole bound away from it.
        const int64_t horizon = at + bound_.load();
        // With a bound of 10 s, a look at 100 s sleeps until 110 s at most; a deadline set at 103
        // s falls at 113 s, so that next look still sees it in time.
        next = next == 0 ? horizon : std::min(next, horizon);
        const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(next)};
        changed_.wait_until(lock.native(), until, [this]() PZ_REQUIRES(mutex_) { return stopping_; });
    }
}

}  // namespace platform::http
