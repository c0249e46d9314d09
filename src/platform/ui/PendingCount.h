// PendingCount.h — a count of screens waiting for something the console waits for too (content on
// its way, a handed-over file held back). Each kind is its own class deriving from
// PendingCount<Kind>, so each has a count of its own. Thread-safe.
#pragma once
#include <atomic>
#include <cstddef>

namespace platform::ui {

template <class Kind>
class PendingCount {
public:
    PendingCount() = delete;

    // A screen starts waiting / has what it waited for (or goes).
    static void begin() { ++count_; }
    // Never below zero: an end without its begin changes nothing.
    static void end() {
        size_t n = count_.load();
        while (n > 0 && !count_.compare_exchange_weak(n, n - 1)) {}
    }
    static size_t pendingCount() { return count_.load(); }

    // One screen's wait, counted in while it lives and out once: by end() or when it goes. Any
    // thread.
    class Wait {
    public:
        Wait() { begin(); }
        ~Wait() { end(); }
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;
        void end() {
            if (!ended_.exchange(true)) PendingCount::end();
        }

    private:
        std::atomic<bool> ended_{false};
    };

private:
    static inline std::atomic<size_t> count_{0};
};

}  // namespace platform::ui
