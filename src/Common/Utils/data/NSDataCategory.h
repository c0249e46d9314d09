// NSDataCategory.h — the hexadecimal text of byte data (the stored form of some settings). Thread-safe (no state).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class NSDataCategory {
public:
    NSDataCategory() = delete;

    // Two upper-case hexadecimal digits per byte, no separators.
    static std::string stringWithHexBytes(const std::vector<uint8_t>& data);
    // The same text, built through a digit table (kept for callers that name it).
    static std::string stringWithHexBytes2(const std::vector<uint8_t>& data);
};
