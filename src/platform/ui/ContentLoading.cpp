#include "platform/ui/ContentLoading.h"

#include <atomic>

namespace platform::ui {

namespace {
std::atomic<size_t> gPending{0};
}  // namespace

void ContentLoading::begin() { ++gPending; }

// Never below zero: an end without its begin changes nothing.
void ContentLoading::end() {
    size_t n = gPending.load();
    while (n > 0 && !gPending.compare_exchange_weak(n, n - 1)) {}
}

size_t ContentLoading::pendingCount() { return gPending.load(); }

}  // namespace platform::ui
