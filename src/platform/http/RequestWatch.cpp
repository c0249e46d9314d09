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
    connectionLimit_ = bounds.connectionLimit;
    bodyJudgedAfter_ = int64_t(bounds.bodyJudgedAfterSeconds) * kNanoseconds;
    watching_ = true;
    thread_ = std::thread([this] { run(); });  // not a job: see thread_
}

void RequestWatch::stop() {
    {
        MutexLock lock(mutex_);
        stopping_ = true;
        connections_.clear();
        cut_.clear();
        freed_ = {};
        held_ = 0;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    watching_ = false;
    headBound_ = 0;
    bodyWindow_ = 0;
    bodyMinimum_ = 0;
    connectionLimit_ = 0;
    bodyJudgedAfter_ = 0;
}

bool RequestWatch::admit() {
    const size_t limit = connectionLimit_.load(std::memory_order_relaxed);
    if (limit == 0) return true;
    // Below the limit, as nearly always, without the lock.
    if (held_.load(std::memory_order_relaxed) < limit) return true;
    MutexLock lock(mutex_);
    if (held_.load(std::memory_order_relaxed) < limit) return true;
    return freePlace();
}

bool RequestWatch::freePlace() {
    const int64_t judgedAfter = bodyJudgedAfter_.load(std::memory_order_relaxed);
    for (;;) {
        const int64_t at = now();
        // The longest idle of the kept-alive connections between requests, the longest waiting of
        // those whose head has not come, and the body that has come slowest over its life (the
        // oldest of equals).
        struct Waiting {
            Connection* connection = nullptr;
            int64_t since = 0;
        } idle, headless;
        Connection* slowest = nullptr;
        bool untold = false;
        int64_t slowestSince = 0;
        double slowestRate = 0;
        for (Connection* c : connections_) {
            if (cut_.contains(c)) continue;
            // Read as the serving thread writes them, the other way round: the time it began to
            // wait (or its body began) last, after what goes with it.
            if (const int64_t since = c->headSince.load(); since != 0) {
                Waiting& best = c->keptAlive.load() ? idle : headless;
                if (!best.connection || since < best.since) best = {c, since};
                continue;
            }
            const int64_t since = c->bodySince.load();
            if (since == 0) continue;
            const uint64_t got = c->bodyBytes.load(std::memory_order_relaxed) - c->bodyStartBytes.load();
            const int64_t time = std::max<int64_t>(at - since, 1);
            // A body that has brought nothing yet may be on its way (its client waits for "100
            // Continue", say), or may be the slowest of all: no body is judged until it tells.
            if (got == 0 && time < judgedAfter) {
                untold = true;
                continue;
            }
            const double rate = double(got) * double(kNanoseconds) / double(time);
            if (!slowest || rate < slowestRate || (rate == slowestRate && since < slowestSince)) {
                slowest = c;
                slowestSince = since;
                slowestRate = rate;
            }
        }
        // Taken back unless its serving thread moved it on meanwhile (its head came, its body
        // ended): then the next look.
        if (Waiting& taken = idle.connection ? idle : headless; taken.connection) {
            if (!taken.connection->headSince.compare_exchange_strong(taken.since, 0)) continue;
            cut(taken.connection);
            ++(&taken == &idle ? freed_.idle : freed_.headless);
            return true;
        }
        if (!slowest || untold) return false;
        if (!slowest->bodySince.compare_exchange_strong(slowestSince, 0)) continue;
        cut(slowest);
        ++freed_.bodies;
        return true;
    }
}

void RequestWatch::cut(Connection* connection) {
    ::shutdown(connection->socket, SHUT_RDWR);
    if (cut_.insert(connection).second) held_.fetch_sub(1, std::memory_order_relaxed);
}

void RequestWatch::opened(Connection& connection, int socket) {
    if (!watching_.load(std::memory_order_relaxed)) return;
    connection.socket = socket;
    const int64_t at = now();
    if (const int64_t headBound = headBound_.load(std::memory_order_relaxed); headBound != 0)
        connection.deadline = at + headBound;
    connection.headSince = at;
    MutexLock lock(mutex_);
    if (connections_.insert(&connection).second) held_.fetch_add(1, std::memory_order_relaxed);
    if (idle_) {
        idle_ = false;
        changed_.notify_one();
    }
}

void RequestWatch::bodyAwaited(Connection& connection) {
    if (connection.socket < 0) return;
    // Known to the watch, whose next look is at most a window away: no need to tell it.
    const int64_t at = now();
    const uint64_t bytes = connection.bodyBytes.load(std::memory_order_relaxed);
    connection.bodyStartBytes = bytes;
    connection.bodySince = at;
    if (const int64_t window = bodyWindow_.load(std::memory_order_relaxed); window != 0) {
        connection.windowStartBytes = bytes;
        connection.windowEnd = at + window;
    }
}

void RequestWatch::waiting(Connection& connection) {
    if (connection.socket < 0) return;
    // Known to the watch, whose next look is at most a bound away: no need to tell it.
    const int64_t at = now();
    if (const int64_t bound = headBound_.load(std::memory_order_relaxed); bound != 0) connection.deadline = at + bound;
    connection.keptAlive = true;
    connection.headSince = at;
}

void RequestWatch::closed(Connection& connection) {
    if (connection.socket < 0) return;
    MutexLock lock(mutex_);
    if (connections_.erase(&connection) != 0 && cut_.erase(&connection) == 0)
        held_.fetch_sub(1, std::memory_order_relaxed);
    connection.deadline = 0;
    connection.headSince = 0;
    connection.windowEnd = 0;
    connection.bodySince = 0;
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
        // Told once a look, without the lock: a crowd at the limit has places freed a hundred times
        // a second, and the serving threads that free them do not wait for a log.
        const Freed freed = freed_;
        freed_ = {};
        if (slowHeads > 0 || slowBodies > 0 || freed.idle > 0 || freed.headless > 0 || freed.bodies > 0) {
            lock.unlock();
            if (slowHeads > 0)
                PZ_LOG(kLogClass, __func__, "{} connection(s) closed: no whole request head within {} s", slowHeads,
                       headBound / kNanoseconds);
            if (slowBodies > 0)
                PZ_LOG(kLogClass, __func__,
                       "{} connection(s) closed: a request body brought less than {} bytes in {} s", slowBodies,
                       minimum, window / kNanoseconds);
            if (freed.idle > 0 || freed.headless > 0 || freed.bodies > 0)
                PZ_LOG(kLogClass, __func__,
                       "{} connection(s) closed for new ones at the limit of {}: {} kept alive and idle, {} without "
                       "a whole request head, {} with the request body that came slowest",
                       freed.idle + freed.headless + freed.bodies, connectionLimit_.load(std::memory_order_relaxed),
                       freed.idle, freed.headless, freed.bodies);
            lock.lock();
            if (stopping_) break;
        }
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
