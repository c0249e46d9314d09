#include "platform/foundation/Memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace platform {

void makePagesPresent(void* data, size_t bytes) {
    constexpr uintptr_t kPage = 4096;
    if (!data || bytes < 64 * kPage) return;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = (begin + bytes) & ~(kPage - 1);
#ifdef MADV_POPULATE_WRITE
    // Memory the allocator hands out again is often present already; asking which pages are is far
    // cheaper than having the kernel walk them all again, so the call starts at the first page
    // that is not (none: no call).
    constexpr size_t kWindow = 256;  // pages asked about at once
    unsigned char present[kWindow];
    uintptr_t from = first;
    while (from < last) {
        const size_t pages = std::min<size_t>(kWindow, (last - from) / kPage);
        if (::mincore(reinterpret_cast<void*>(from), pages * kPage, present) != 0) break;
        // Only the lowest bit of each answer tells; the others are reserved.
        const size_t missing = static_cast<size_t>(
            std::find_if(present, present + pages, [](unsigned char page) { return (page & 1) == 0; }) - present);
        from += missing * kPage;
        if (missing < pages) break;
    }
    if (last > from) ::madvise(reinterpret_cast<void*>(from), last - from, MADV_POPULATE_WRITE);
#endif
}

}  // namespace platform
