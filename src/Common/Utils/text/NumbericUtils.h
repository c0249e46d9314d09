// NumbericUtils.h — a random whole number in a range, and whole numbers read from the start of a
// text. Thread-safe (an engine per thread).
#pragma once
#include <cstdint>
#include <string>

class NumbericUtils {
public:
    NumbericUtils() = delete;

    // A uniformly drawn 32-bit number modulo (max - min + 1), plus min: for whole bounds, a whole
    // number from min to max inclusive. `min` when the range is empty.
    static double rand(double min, double max);
    // Whether a decimal integer starts the text (after white space, with an optional sign); it goes
    // to `value`, saturated at the limits of int64_t. `value` is untouched when there is none.
    static bool stringToLongLong(int64_t& value, const std::string& source);
    static bool stringToInteger(int64_t& value, const std::string& source);
};
