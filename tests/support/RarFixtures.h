// RarFixtures.h — rar archives of stored entries written on the spot, for tests whose archives are
// too large or too many to keep as fixtures (scripts/rarwriter.py writes the small ones, with the
// same layouts): RAR 4 and RAR 5, each file's CRC-32 in its header, and runs of small blocks that
// readers skip (the kind of archive whose headers alone take long to walk).
#pragma once
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rarfixtures {

struct File {
    std::string name;
    std::string data;
    std::string extra = {};  // RAR 5: the header's extra area (its records), as written
};

namespace detail {
inline void u16(std::string& s, uint16_t v) { s += char(v & 0xff), s += char(v >> 8); }
inline void u32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
}
inline uint32_t crc(const std::string& s) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}
inline void vint(std::string& s, uint64_t v) {
    do {
        uint8_t b = v & 0x7f;
        v >>= 7;
        s += char(v ? b | 0x80 : b);
    } while (v);
}
// A RAR 4 block: the low half of the CRC-32 of what follows it, type, flags, size, body; then data.
inline std::string block4(uint8_t type, uint16_t flags, const std::string& body, const std::string& data = {}) {
    std::string rest;
    rest += char(type);
    u16(rest, flags), u16(rest, uint16_t(7 + body.size()));
    rest += body;
    std::string out;
    u16(out, uint16_t(crc(rest) & 0xffff));
    return out + rest + data;
}
// A RAR 5 header: CRC-32, size, type, flags, [extra size], [data size], fields, extra; then data.
inline std::string block5(uint64_t type, uint64_t flags, const std::string& fields, const std::string* data = nullptr,
                          const std::string& extra = {}) {
    std::string body;
    vint(body, type);
    vint(body, flags | (extra.empty() ? 0 : 0x0001) | (data ? 0x0002 : 0));
    if (!extra.empty()) vint(body, extra.size());
    if (data) vint(body, data->size());
    body += fields;
    body += extra;
    std::string head;
    vint(head, body.size());
    head += body;
    std::string out;
    u32(out, crc(head));
    return out + head + (data ? *data : std::string());
}
constexpr uint32_t kDosTime = (41u << 25) | (3u << 21) | (4u << 16) | (5u << 11) | (6u << 5) | 4u;  // 2021-03-04
}  // namespace detail

// A RAR 4 archive of `files` (stored, made on Unix), after `skippedBlocks` blocks of seven bytes
// that carry nothing (readers pass over them).
inline std::string rar4(const std::vector<File>& files, uint64_t skippedBlocks = 0) {
    using namespace detail;
    std::string out = std::string("Rar!\x1a\x07\x00", 7);
    std::string main;
    u16(main, 0), u32(main, 0);
    out += block4(0x73, 0, main);
    if (skippedBlocks) {
        const std::string empty = block4(0x76, 0, {});
        out.reserve(out.size() + empty.size() * skippedBlocks);
        for (uint64_t i = 0; i < skippedBlocks; ++i) out += empty;
    }
    for (const File& f : files) {
        std::string body;
        u32(body, uint32_t(f.data.size())), u32(body, uint32_t(f.data.size())), body += char(3);  // sizes, Unix
        u32(body, crc(f.data)), u32(body, kDosTime), body += char(29), body += char(0x30);        // CRC, stored
        u16(body, uint16_t(f.name.size())), u32(body, 0100644);
        body += f.name;
        out += block4(0x74, 0x8000, body, f.data);
    }
    return out + block4(0x7B, 0x4000, {});
}

// A RAR 5 archive of `files` (stored, made on Unix, each with its CRC-32 and the extra area it
// gives), after `skippedBlocks` headers of seven bytes of a kind readers skip.
inline std::string rar5(const std::vector<File>& files, uint64_t skippedBlocks = 0) {
    using namespace detail;
    std::string out = std::string("Rar!\x1a\x07\x01\x00", 8);
    std::string main;
    vint(main, 0);
    out += block5(1, 0, main);
    if (skippedBlocks) {
        const std::string empty = block5(6, 0x0004, {});  // an unknown kind, "skip if unknown"
        out.reserve(out.size() + empty.size() * skippedBlocks);
        for (uint64_t i = 0; i < skippedBlocks; ++i) out += empty;
    }
    for (const File& f : files) {
        std::string fields;
        vint(fields, 0x0002 | 0x0004), vint(fields, f.data.size()), vint(fields, 0100644);  // time, CRC
        u32(fields, 1614834364), u32(fields, crc(f.data));
        vint(fields, 0), vint(fields, 1), vint(fields, f.name.size());  // stored, made on Unix
        fields += f.name;
        out += block5(2, 0, fields, &f.data, f.extra);
    }
    std::string end;
    vint(end, 0);
    return out + block5(5, 0, end);
}

// A RAR 5 extra area: a record of a kind readers skip holding `fillerBytes` bytes, then a hash
// record declared one byte long, which holds its type and nothing more; the hash type that
// follows ends the area, outside the record, and no hash fits after it.
inline std::string extraEndingInAShortHashRecord(size_t fillerBytes) {
    using namespace detail;
    std::string filler;
    vint(filler, 0x40);
    filler.append(fillerBytes, '\0');
    std::string extra;
    vint(extra, filler.size());
    extra += filler;
    return extra + std::string("\x01\x02\x00", 3);
}

inline bool write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(f);
}

}  // namespace rarfixtures
