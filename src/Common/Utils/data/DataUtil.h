// DataUtil.h — numbers and texts read at byte offsets of a buffer (little-endian, as the device).
// Every reader checks its range: a read outside the data answers 0, an empty buffer or "". Thread-safe (no state).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class DataUtil {
public:
    DataUtil() = delete;

    static uint16_t readShort(const std::vector<uint8_t>& data, uint64_t offset);
    static int32_t readInt(const std::vector<uint8_t>& data, uint64_t offset);
    // 4 bytes unsigned, widened.
    static uint64_t readLong(const std::vector<uint8_t>& data, uint64_t offset);
    static uint64_t readLongLong(const std::vector<uint8_t>& data, uint64_t offset);
    // The byte at the offset (the length is not used).
    static uint8_t readByte(const std::vector<uint8_t>& data, uint64_t offset, uint64_t length);
    // A copy of `length` bytes from the offset.
    static std::vector<uint8_t> readBytes(const std::vector<uint8_t>& data, uint64_t offset, uint64_t length);
    // The same bytes as a byte string (a copy).
    static std::string readChar(const std::vector<uint8_t>& data, uint64_t offset, uint64_t length);
    // The UTF-8 text from the offset to the first zero byte or the end.
    static std::string readString(const std::vector<uint8_t>& data, uint64_t offset);
    // The same, trimmed of white space and line breaks.
    static std::string readTrimmedString(const std::vector<uint8_t>& data, uint64_t offset);
    // The text from the offset to the first zero byte or the end, in the named charset (ICU
    // converter name); "" when the charset is unknown.
    static std::string readStringUsingEncoding(const std::vector<uint8_t>& data, uint64_t offset,
                                               const std::string& charset);
    static std::vector<uint8_t> intToNSData(uint32_t value);
};
