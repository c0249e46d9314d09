#include "platform/ui/HandOverWaits.h"

namespace platform::ui {

namespace {
std::atomic<size_t> gWaiting{0};
}  // namespace

void HandOverWaits::begin() { ++gWaiting; }

// Never below zero: an end without its begin changes nothing.
void HandOverWaits::end() {
    size_t n = gWaiting.load();
    while (n > 0 && !gWaiting.compare_exchange_weak(n, n - 1)) {}
}

size_t HandOverWaits::pendingCount() { return gWaiting.load(); }

}  // namespace platform::ui
