// ThreadGate.h — a gate a test's job waits at until the test opens it; the test can ask whether
// the job has reached it. Thread-safe.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace fixtures {

// Opened at scope exit too, so that no job is left held.
struct ThreadGate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    bool reached = false;
    void wait() {
        std::unique_lock lock(m);
        reached = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    // As wait(), for `seconds` at most: a gate that a fault would keep shut then fails the test
    // that waits on the job, rather than hanging it. Whether it was opened.
    bool waitAtMost(double seconds) {
        std::unique_lock lock(m);
        reached = true;
        cv.notify_all();
        return cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(m);
            open = true;
        }
        cv.notify_all();
    }
    bool isReached() {
        std::lock_guard lock(m);
        return reached;
    }
    ~ThreadGate() { release(); }
};

}  // namespace fixtures
