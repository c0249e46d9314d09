// ThreadGate.h — a gate a test's job waits at until the test opens it; the test can ask whether
// the job has reached it. Thread-safe.
#pragma once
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
