#include "Common/Utils/text/NumbericUtils.h"

#include <cmath>
#include <cstdint>
#include <random>

double NumbericUtils::rand(double min, double max) {
    const double span = max - min + 1;
    if (!(span >= 1)) return min;
    thread_local std::mt19937 engine{std::random_device{}()};
    const uint32_t draw = engine();
    return std::fmod(static_cast<double>(draw), span) + min;
}
