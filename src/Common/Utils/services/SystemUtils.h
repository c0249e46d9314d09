// SystemUtils.h — the launch counter ("SystemLoginTimes" in the user defaults). Main thread only.
#pragma once
#include <cstdint>

class SystemUtils {
public:
    SystemUtils() = delete;
    static constexpr const char* kLoginTimesKey = "SystemLoginTimes";

    // Counts this launch: a stored number goes up by one, anything else becomes 1. Answers true.
    static bool systemLogin();
    // The stored count when it is a number, else 0.
    static uint64_t getLoginTimes();
    static bool isFirstLogin();
};
