#include "platform/http/RequestWatch.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>

#include "platform/foundation/Log.h"

namespace platform::http {

namespace {
constexpr const char* kLogClass = "RequestWatch";
constexpr int64_t kNanoseconds = 1'000'000'000;
}  // namespace

RequestWatch::~RequestWatch() { stop(); }

int64_t RequestWatch::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RequestWatch::start(const Bounds& bounds) {
    stop();
    const bool bodies = bounds.bodyWindowSeconds != 0 && bounds.bodyMinimumBytes != 0;
    if (bounds.headSeconds == 0 && !bodies) return;
    {
        MutexLock lock(mutex_);
        stopping_ = false;
        idle_ = false;
    }
    headBound_ = int64_t(bounds.headSeconds) * kNanoseconds;
    bodyWindow_ = bodies ? int64_t(bounds.bodyWindowSeconds) * kNanoseconds : 0;
    bodyMinimum_ = bodies ? uint64_t(bounds.bodyMinimumBytes) : 0;
    const bool limited = bodies && bounds.connectionLimit != 0 && bounds.slowBodyBytesPerSecond != 0;
    connectionLimit_ = limited ? bounds.connectionLimit : 0;
    slowBodyRate_ = limited ? uint64_t(bounds.slowBodyBytesPerSecond) : 0;
    slowBodyAge_ = limited ? int64_t(bounds.slowBodySeconds) * kNanoseconds : 0;
    thread_ = std::thread([this] { run(); });  // not a job: see thread_
}

void RequestWatch::stop() {
    {
        MutexLock lock(mutex_);
        stopping_ = true;
        connections_.clear();
        cut_.clear();
        held_ = 0;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    headBound_ = 0;
    bodyWindow_ = 0;
    bodyMinimum_ = 0;
    connectionLimit_ = 0;
    slowBodyRate_ = 0;
    slowBodyAge_ = 0;
}

bool RequestWatch::admit() {
    const size_t limit = connectionLimit_.load(std::memory_order_relaxed);
    if (limit == 0) return true;
    const int64_t window = bodyWindow_.load(std::memory_order_relaxed);
    const uint64_t floor = slowBodyRate_.load(std::memory_order_relaxed);
    const int64_t age = slowBodyAge_.load(std::memory_order_relaxed);
    // Below the limit, as nearly always, without the lock.
    if (held_.load(std::memory_order_relaxed) < limit) return true;
    MutexLock lock(mutex_);
    if (held_.load(std::memory_order_relaxed) < limit) return true;
    for (;;) {
        // The body arriving slowest among those awaited long enough to tell, if below the floor.
        const int64_t at = now();
        Connection* slowest = nullptr;
        int64_t slowestEnd = 0;
        double slowestRate = double(floor);
        uint64_t slowestBytes = 0;
        int64_t slowestTime = 0;
        for (Connection* c : connections_) {
            // Read as the watch's look reads them: the end, then the start, then the count.
            const int64_t end = c->windowEnd.load();
            if (end == 0 || cut_.contains(c)) continue;
            const int64_t awaited = at - (end - window);
            if (awaited <= 0 || awaited < age) continue;
            const uint64_t from = c->windowStartBytes.load();
            const uint64_t got = c->bodyBytes.load(std::memory_order_relaxed) - from;
            const double rate = double(got) * double(kNanoseconds) / double(awaited);
            if (rate < slowestRate) {
                slowest = c;
                slowestEnd = end;
                slowestRate = rate;
                slowestBytes = got;
                slowestTime = awaited;
            }
        }
        if (!slowest) return false;
        // Taken back unless its serving thread ended the body meanwhile (then the next slowest).
        if (!slowest->windowEnd.compare_exchange_strong(slowestEnd, 0)) continue;
        cut(slowest);
        PZ_LOG(kLogClass, __func__,
               "a connection closed for a new one at the limit of {}: its request body brought {} bytes in {} s", limit,
               slowestBytes, slowestTime / kNanoseconds);
        return true;
    }
}

void RequestWatch::cut(Connection* connection) {
    ::shutdown(connection->socket, SHUT_RDWR);
    if (cut_.insert(connection).second) held_.fetch_sub(1, std::memory_order_relaxed);
}

void RequestWatch::opened(Connection& connection, int socket) {
    const int64_t headBound = headBound_.load(std::memory_order_relaxed);
    if (headBound == 0 && bodyWindow_.load(std::memory_order_relaxed) == 0) return;
    connection.socket = socket;
    if (headBound != 0) connection.deadline = now() + headBound;
    MutexLock lock(mutex_);
    if (connections_.insert(&connection).second) held_.fetch_add(1, std::memory_order_relaxed);
    if (idle_) {
        idle_ = false;
        changed_.notify_one();
    }
}

void RequestWatch::bodyAwaited(Connection& connection) {
    // Known to the watch, whose next look is at most a window away: no need to tell it.
    if (const int64_t window = bodyWindow_.load(std::memory_order_relaxed); window != 0 && connection.socket >= 0) {
        connection.windowStartBytes = connection.bodyBytes.load(std::memory_order_relaxed);
        connection.windowEnd = now() + window;
    }
}

void RequestWatch::waiting(Connection& connection) {
    // Known to the watch, whose next look is at most a bound away: no need to tell it.
    if (const int64_t bound = headBound_.load(std::memory_order_relaxed); bound != 0 && connection.socket >= 0)
        connection.deadline = now() + bound;
}

void RequestWatch::closed(Connection& connection) {
    if (connection.socket < 0) return;
    MutexLock lock(mutex_);
    if (connections_.erase(&connection) != 0 && cut_.erase(&connection) == 0)
        held_.fetch_sub(1, std::memory_order_relaxed);
    connection.deadline = 0;
    connection.windowEnd = 0;
    connection.socket = -1;
}

void RequestWatch::run() {
    const int64_t headBound = headBound_.load();
    const int64_t window = bodyWindow_.load();
    const uint64_t minimum = bodyMinimum_.load();
    // A deadline set after a look is at least this far from it.
    const int64_t shortest = headBound == 0 ? window : window == 0 ? headBound : std::min(headBound, window);
    MutexLock lock(mutex_);
    while (!stopping_) {
        const int64_t at = now();
        int64_t next = at + shortest;
        size_t slowHeads = 0, slowBodies = 0;
        for (Connection* c : connections_) {
            // Each deadline is taken back (set to 0) before its socket is shut, unless the serving
            // thread moved it meanwhile (the head came, the body ended). The socket is still open:
            // closed() takes the lock held here before the server closes it.
            if (int64_t deadline = c->deadline.load(); deadline != 0) {
                if (deadline > at) {
                    next = std::min(next, deadline);
                } else if (c->deadline.compare_exchange_strong(deadline, 0)) {
                    cut(c);
                    ++slowHeads;
                    continue;
                }
            }
            int64_t end = c->windowEnd.load();
            if (end == 0) continue;
            if (end > at) {
                next = std::min(next, end);
                continue;
            }
            // The start is a count the body had before (one this look set from an older count, at
            // worst, which only makes a window more lenient), and the count only grows: read first,
            // the start is never past it.
            const uint64_t from = c->windowStartBytes.load();
            const uint64_t got = c->bodyBytes.load(std::memory_order_relaxed);
            if (got - from >= minimum) {
                // Enough in this window: the next one begins.
                if (c->windowEnd.compare_exchange_strong(end, at + window)) c->windowStartBytes = got;
            } else if (c->windowEnd.compare_exchange_strong(end, 0)) {
                cut(c);
                ++slowBodies;
            }
        }
        if (slowHeads > 0)
            PZ_LOG(kLogClass, __func__, "{} connection(s) closed: no whole request head within {} s", slowHeads,
                   headBound / kNanoseconds);
        if (slowBodies > 0)
            PZ_LOG(kLogClass, __func__, "{} connection(s) closed: a request body brought less than {} bytes in {} s",
                   slowBodies, minimum, window / kNanoseconds);
        if (connections_.empty()) {
            idle_ = true;
            changed_.wait(lock.native(), [this]() PZ_REQUIRES(mutex_) { return stopping_ || !idle_; });
            continue;
        }
        const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(next)};
        changed_.wait_until(lock.native(), until, [this]() PZ_REQUIRES(mutex_) { return stopping_; });
    }
}

}  // namespace platform::http
