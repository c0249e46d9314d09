// ContentLoading.h — how many screens are waiting for content they read on a worker (a listing on
// its way to the main thread). The console writes a screen once what a touch asked for has arrived,
// as the user sees it a moment later; screens count themselves in while they wait. Thread-safe.
#pragma once
#include <cstddef>

namespace platform::ui {

class ContentLoading {
public:
    ContentLoading() = delete;

    // A screen starts waiting for its content / has it (or goes without it).
    static void begin();
    static void end();
    static size_t pendingCount();
};

}  // namespace platform::ui
