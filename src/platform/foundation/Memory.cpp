#include "platform/foundation/Memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void makePagesPresent(void* data, size_t bytes) {
    constexpr uintptr_t kPage = 4096;
    if (!data || bytes < 64 * kPage) return;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = (begin + bytes) & ~(kPage - 1);
#ifdef MADV_POPULATE_WRITE
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

}  // namespace platform
