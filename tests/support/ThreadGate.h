// ThreadGate.h — a gate a test's job waits at until the test opens it. Thread-safe.
#pragma once
#include <condition_variable>
#include <mutex>

namespace fixtures {

// Opened at scope exit too, so that no job is left held.
struct ThreadGate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(m);
            open = true;
        }
        cv.notify_all();
    }
    ~ThreadGate() { release(); }
};

}  // namespace fixtures
