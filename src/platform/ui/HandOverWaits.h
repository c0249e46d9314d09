// HandOverWaits.h — files that another application handed over (Open-in) and the application took,
// but has not delivered yet: the screen that shows them is busy (a form, an alert) and they wait
// until it is free. The console's `wait idle` waits for them, as for a job. The screen that keeps
// such files counts itself in while it does. Thread-safe.
#pragma once
#include <atomic>
#include <cstddef>

namespace platform::ui {

class HandOverWaits {
public:
    HandOverWaits() = delete;

    // A screen starts keeping handed-over files waiting / has delivered them (or goes).
    static void begin();
    static void end();
    static size_t pendingCount();

    // One screen's wait, counted in while it lives.
    class Wait {
    public:
        Wait() { begin(); }
        ~Wait() { end(); }
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;
    };
};

}  // namespace platform::ui
