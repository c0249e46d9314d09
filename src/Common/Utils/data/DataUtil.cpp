/*
 * Reads numbers and texts out of a byte buffer at offsets given by the caller. The multi-byte
 * numbers share one little-endian reader, and the zero-terminated texts share one search for their
 * end. Ranges are checked before the buffer is touched. A number read as 0 may therefore be a
 * stored 0 or a read past the end; callers that need to tell them apart must check the size
 * themselves.
 */
#include "Common/Utils/data/DataUtil.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>

#include "Common/Utils/text/NSStringCategory.h"
#include "platform/foundation/Utf.h"

namespace {
bool fits(const std::vector<uint8_t>& data, uint64_t offset, uint64_t length) {
    // Subtracts instead of adding offset and length, because the sum could overflow and seem to
    // fit. With 10 bytes, offset 8 and length 4, 4 exceeds the 2 left, so the answer is false.
    return offset <= data.size() && length <= data.size() - offset;
}

// Little-endian, whatever the host: the stored formats are little-endian.
uint64_t readLE(const std::vector<uint8_t>& data, uint64_t offset, unsigned bytes) {
    if (!fits(data, offset, bytes)) return 0;
    uint64_t v = 0;
    // Each byte is widened before the shift, as shifts reach 56 bits for 8 bytes. The bytes 34 12
    // give 0x1234.
    for (unsigned i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(data[offset + i]) << (8 * i);
    return v;
}

// The offset must not be greater than the data size; callers check that first. Without a zero byte
// the result is the data size.
size_t zeroTerminatedEnd(const std::vector<uint8_t>& data, uint64_t offset) {
    auto it = std::find(data.begin() + static_cast<std::ptrdiff_t>(offset), data.end(), 0);
    return static_cast<size_t>(it - data.begin());
}
}  // namespace

uint16_t DataUtil::readShort(const std::vector<uint8_t>& data, uint64_t offset) {
    return static_cast<uint16_t>(readLE(data, offset, 2));
}

int32_t DataUtil::readInt(const std::vector<uint8_t>& data, uint64_t offset) {
    // The low 32 bits are reinterpreted as signed: FF FF FF FF gives -1, where readLong gives
    // 4294967295.
    return static_cast<int32_t>(static_cast<uint32_t>(readLE(data, offset, 4)));
}

uint64_t DataUtil::readLong(const std::vector<uint8_t>& data, uint64_t offset) { return readLE(data, offset, 4); }

uint64_t DataUtil::readLongLong(const std::vector<uint8_t>& data, uint64_t offset) { return readLE(data, offset, 8); }

uint8_t DataUtil::readByte(const std::vector<uint8_t>& data, uint64_t offset, uint64_t) {
    return offset < data.size() ? data[offset] : 0;
}

std::vector<uint8_t> DataUtil::readBytes(const std::vector<uint8_t>& data, uint64_t offset, uint64_t length) {
    if (!fits(data, offset, length)) return {};
    auto from = data.begin() + static_cast<std::ptrdiff_t>(offset);
    return std::vector<uint8_t>(from, from + static_cast<std::ptrdiff_t>(length));
}

std::string DataUtil::readChar(const std::vector<uint8_t>& data, uint64_t offset, uint64_t length) {
    // Zero bytes are kept here and do not end the text, unlike in readString.
    auto bytes = readBytes(data, offset, length);
    return std::string(bytes.begin(), bytes.end());
}

std::string DataUtil::readString(const std::vector<uint8_t>& data, uint64_t offset) {
    if (offset > data.size()) return {};
    size_t end = zeroTerminatedEnd(data, offset);
    std::string raw(data.begin() + static_cast<std::ptrdiff_t>(offset),
                    data.begin() + static_cast<std::ptrdiff_t>(end));
    return platform::Utf::sanitizeUtf8(raw);  // invalid sequences become U+FFFD
}

std::string DataUtil::readTrimmedString(const std::vector<uint8_t>& data, uint64_t offset) {
    return NSStringCategory::trim(readString(data, offset));
}

std::string DataUtil::readStringUsingEncoding(const std::vector<uint8_t>& data, uint64_t offset,
                                              const std::string& charset) {
    if (offset > data.size()) return {};
    size_t end = zeroTerminatedEnd(data, offset);
    icu::UnicodeString u(reinterpret_cast<const char*>(data.data() + offset), static_cast<int32_t>(end - offset),
                         charset.c_str());
    // ICU marks the string as bogus when it cannot open the named converter.
    if (u.isBogus()) return {};
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::vector<uint8_t> DataUtil::intToNSData(uint32_t value) {
    // Low byte first, so readInt gets the same bits back: 0x12345678 is stored as 78 56 34 12.
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}
