/*
 * Draws random numbers in a range and reads whole numbers from the start of a text. Both text
 * readers share one scan, which writes its result only on success. Each thread seeds and keeps its
 * own random engine.
 */
#include "Common/Utils/text/NumbericUtils.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

double NumbericUtils::rand(double min, double max) {
    const double span = max - min + 1;
    // Negated so that a NaN span, which fails every comparison, also returns `min`.
    if (!(span >= 1)) return min;
    thread_local std::mt19937 engine{std::random_device{}()};
    const uint32_t draw = engine();
    // For bounds 1 and 6 the span is 6: a draw of 10 gives 4 + 1 = 5.
    return std::fmod(static_cast<double>(draw), span) + min;
}

namespace {
// A decimal integer at the start of the text (white space skipped, optional sign), saturating.
bool scanInteger(int64_t& value, const std::string& source) {
    size_t i = 0;
    while (i < source.size() && std::isspace(static_cast<unsigned char>(source[i]))) ++i;
    bool negative = false;
    if (i < source.size() && (source[i] == '+' || source[i] == '-')) negative = source[i++] == '-';
    if (i >= source.size() || !std::isdigit(static_cast<unsigned char>(source[i]))) return false;
    uint64_t magnitude = 0;
    const uint64_t limit =
        negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < source.size() && std::isdigit(static_cast<unsigned char>(source[i])); ++i) {
        uint64_t digit = uint64_t(source[i] - '0');
        // Tested before multiplying, so the product can't wrap. Once at `limit`, every further
        // digit leaves it there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // A magnitude of 2^63 doesn't fit int64_t, so the minimum is set directly instead of negated.
    value = negative ? (magnitude == limit ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude))
                     : int64_t(magnitude);
    return true;
}
}  // namespace

bool NumbericUtils::stringToLongLong(int64_t& value, const std::string& source) { return scanInteger(value, source); }

bool NumbericUtils::stringToInteger(int64_t& value, const std::string& source) { return scanInteger(value, source); }
