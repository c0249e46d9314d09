// DeclaredSize.h — sums of the sizes an archive declares for its entries. Thread-safe (no state).
//
// An archive may declare any 64-bit size for an entry. A sum that wrapped around would pass a
// hostile archive off as a small one (two entries of 2^63 - 1 bytes and one of 74 "declare" 72
// bytes), and the free-space check before an extraction with it: the sums here stop at the largest
// value instead, which no file system has room for.
#pragma once
#include <cstdint>
#include <limits>

class DeclaredSize {
public:
    DeclaredSize() = delete;

    static constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

    // a + b, or kMax when that does not fit.
    static constexpr uint64_t add(uint64_t a, uint64_t b) { return a > kMax - b ? kMax : a + b; }
};
