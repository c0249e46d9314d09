// NumbericUtils.h — a random whole number in a range. Thread-safe (an engine per thread).
#pragma once

class NumbericUtils {
public:
    NumbericUtils() = delete;

    // A uniformly drawn 32-bit number modulo (max - min + 1), plus min: for whole bounds, a whole
    // number from min to max inclusive. `min` when the range is empty.
    static double rand(double min, double max);
};
