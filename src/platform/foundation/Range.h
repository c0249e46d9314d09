// Range.h — a run of a text or list: location and length, counted in the units of what it indexes
// (UTF-16 code units for texts). kNotFound marks a search that found nothing. Thread-safe (a value).
#pragma once
#include <cstdint>
#include <limits>

namespace platform {

struct Range {
    static constexpr uint64_t kNotFound = std::numeric_limits<int64_t>::max();
    uint64_t location = kNotFound;
    uint64_t length = 0;

    constexpr bool found() const { return location != kNotFound; }
    constexpr uint64_t end() const { return location + length; }
    bool operator==(const Range&) const = default;
};

}  // namespace platform
