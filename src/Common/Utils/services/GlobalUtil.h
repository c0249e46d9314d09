// GlobalUtil.h — the counted hold on the device's idle timer: while any long job, connection,
// player or sharing screen holds it, the device does not dim and lock. Thread-safe.
#pragma once
#include <cstdint>

class GlobalUtil {
public:
    GlobalUtil() = delete;

    // Takes one hold; the first one disables the idle timer (switched on the main loop).
    static void unLockScreen();
    // Releases one hold; the last one enables the idle timer again. Without a hold, nothing happens.
    static void lockScreen();
    // The holds taken and not released.
    static int32_t holdCount();
};
