// Memory.h — help with large buffers. Thread-safe (no state).
#pragma once
#include <cstddef>

namespace platform {

// Makes the whole pages of a large buffer that is about to be filled present in one call, where
// the kernel offers it, instead of one fault per page as it fills (costly on a virtual machine).
// Huge pages are not asked for: getting them can mean compacting memory, which costs more than it
// saves on a busy machine. Small buffers, and kernels without it, are left alone.
void makePagesPresent(void* data, size_t bytes);

}  // namespace platform
