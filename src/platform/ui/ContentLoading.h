// ContentLoading.h — how many screens are waiting for content they read on a worker (a listing on
// its way to the main thread). The console writes a screen once what a touch asked for has arrived,
// as the user sees it a moment later; screens count themselves in while they wait. Thread-safe.
#pragma once
#include <atomic>
#include <cstddef>

namespace platform::ui {

class ContentLoading {
public:
    ContentLoading() = delete;

    // A screen starts waiting for its content / has it (or goes without it).
    static void begin();
    static void end();
    static size_t pendingCount();

    // One screen's wait, counted in while it lives and out once: by end() (its content arrived, or
    // a question about it is put to the user, who must see it) or when it goes. Any thread.
    class Wait {
    public:
        Wait() { begin(); }
        ~Wait() { end(); }
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;
        void end() {
            if (!ended_.exchange(true)) ContentLoading::end();
        }

    private:
        std::atomic<bool> ended_{false};
    };
};

}  // namespace platform::ui
