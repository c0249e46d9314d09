/*
 * Writes bytes as hexadecimal text in two ways with equal results, one through snprintf and one
 * through a digit table.
 */
#include "Common/Utils/data/NSDataCategory.h"

#include <cstdio>

std::string NSDataCategory::stringWithHexBytes(const std::vector<uint8_t>& data) {
    std::string out;
    out.reserve(data.size() * 2);
    // Two digits and the terminating zero.
    char buf[3];
    for (uint8_t b : data) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

std::string NSDataCategory::stringWithHexBytes2(const std::vector<uint8_t>& data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out(data.size() * 2, '0');
    for (size_t i = 0; i < data.size(); ++i) {
        // High half first: 0x4F gives "4", then "F".
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0F];
    }
    return out;
}
