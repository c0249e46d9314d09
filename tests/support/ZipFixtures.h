// ZipFixtures.h — a zip archive written byte by byte by the test (entries stored, names as given,
// hostile ones included: "../x", "/abs"; links too; as many as a test needs, past 65,535 counted
// in zip64 end records), for readers that must refuse what an archive tries. Deflated entries that
// expand to many bytes. And a zip's entry names as another reader (unzip) lists them.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// An entry with Unix permission bits: a mode of 0120777 makes a link whose target is `data`.
struct ZipItem {
    std::string name;
    std::string data;
    uint32_t mode = 0;  // 0: none stored
    uint16_t flag = 0;  // the general-purpose flag as stored (0x800: the name is said to be UTF-8)
};

inline bool writeStoredZipItems(const std::string& path, const std::vector<ZipItem>& entries) {
    std::string out, central;
    auto u16 = [](std::string& s, uint16_t v) { s += char(v & 0xff), s += char(v >> 8); };
    auto u32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
    };
    for (const auto& [name, data, mode, flag] : entries) {
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
        const uint32_t offset = uint32_t(out.size());
        u32(out, 0x04034b50), u16(out, 20), u16(out, flag), u16(out, 0), u16(out, 0), u16(out, 0x21);
        u32(out, crc), u32(out, uint32_t(data.size())), u32(out, uint32_t(data.size()));
        u16(out, uint16_t(name.size())), u16(out, 0);
        out += name + data;
        // Made by Unix (3) when a mode is stored, so that readers take the high bits as one.
        u32(central, 0x02014b50), u16(central, mode ? 0x0314 : 20), u16(central, 20), u16(central, flag),
            u16(central, 0);
        u16(central, 0), u16(central, 0x21), u32(central, crc), u32(central, uint32_t(data.size()));
        u32(central, uint32_t(data.size())), u16(central, uint16_t(name.size())), u16(central, 0), u16(central, 0);
        u16(central, 0), u16(central, 0), u32(central, (mode << 16) | (name.back() == '/' ? 0x10u : 0u)),
            u32(central, offset);
        central += name;
    }
    const uint32_t at = uint32_t(out.size());
    out += central;
    // More entries than the end record counts: their number is in the zip64 end record, which a
    // locator before the end record points at, and the end record says 0xFFFF.
    const bool many = entries.size() >= 0xFFFF;
    if (many) {
        auto u64 = [&u32](std::string& s, uint64_t v) { u32(s, uint32_t(v)), u32(s, uint32_t(v >> 32)); };
        const uint64_t record = out.size();
        u32(out, 0x06064b50), u64(out, 44), u16(out, 45), u16(out, 45), u32(out, 0), u32(out, 0);
        u64(out, entries.size()), u64(out, entries.size()), u64(out, central.size()), u64(out, at);
        u32(out, 0x07064b50), u32(out, 0), u64(out, record), u32(out, 1);
    }
    const uint16_t counted = many ? uint16_t(0xFFFF) : uint16_t(entries.size());
    u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, counted), u16(out, counted);
    u32(out, uint32_t(central.size())), u32(out, at), u16(out, 0);
    std::ofstream f(path, std::ios::binary);
    f << out;
    return bool(f);
}

inline bool writeStoredZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<ZipItem> items;
    for (const auto& [name, data] : entries) items.push_back({name, data, 0, 0});
    return writeStoredZipItems(path, items);
}

// A word-processor document of one paragraph `text` (stored entries): no text file, so it opens in
// the web preview.
inline bool writeWordDocument(const std::string& path, const std::string& text) {
    return writeStoredZip(
        path, {{"word/document.xml",
                "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                "main\"><w:body><w:p><w:r><w:t>" +
                    text + "</w:t></w:r></w:p></w:body></w:document>"}});
}

// An entry deflated as it is written: its text is `head`, then `repeated` `repeat` times, then
// `tail`, so that a small archive holds an entry that expands to many bytes, and the test never
// holds them.
struct DeflatedItem {
    std::string name;
    std::string head;
    std::string repeated;
    uint64_t repeat = 0;
    std::string tail;
};

// A zip of deflated entries (no data descriptor; sizes below 4 GiB).
inline bool writeDeflatedZip(const std::string& path, const std::vector<DeflatedItem>& entries) {
    std::string out, central;
    auto u16 = [](std::string& s, uint16_t v) { s += char(v & 0xff), s += char(v >> 8); };
    auto u32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
    };
    for (const auto& item : entries) {
        z_stream z{};
        if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
        std::string packed;
        uLong crc = crc32(0, nullptr, 0);
        uint64_t size = 0;
        auto feed = [&](const std::string& part, bool last) {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(part.data()), uInt(part.size()));
            size += part.size();
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
            z.avail_in = uInt(part.size());
            char buffer[65536];
            int rc;
            do {
                z.next_out = reinterpret_cast<Bytef*>(buffer);
                z.avail_out = sizeof buffer;
                rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
                packed.append(buffer, sizeof buffer - z.avail_out);
            } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
        };
        feed(item.head, false);
        for (uint64_t i = 0; i < item.repeat; ++i) feed(item.repeated, false);
        feed(item.tail, true);
        deflateEnd(&z);
        const uint32_t offset = uint32_t(out.size());
        u32(out, 0x04034b50), u16(out, 20), u16(out, 0), u16(out, 8), u16(out, 0), u16(out, 0x21);
        u32(out, uint32_t(crc)), u32(out, uint32_t(packed.size())), u32(out, uint32_t(size));
        u16(out, uint16_t(item.name.size())), u16(out, 0);
        out += item.name + packed;
        u32(central, 0x02014b50), u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 8);
        u16(central, 0), u16(central, 0x21), u32(central, uint32_t(crc)), u32(central, uint32_t(packed.size()));
        u32(central, uint32_t(size)), u16(central, uint16_t(item.name.size())), u16(central, 0), u16(central, 0);
        u16(central, 0), u16(central, 0), u32(central, 0), u32(central, offset);
        central += item.name;
    }
    const uint32_t at = uint32_t(out.size());
    out += central;
    u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, uint16_t(entries.size())),
        u16(out, uint16_t(entries.size()));
    u32(out, uint32_t(central.size())), u32(out, at), u16(out, 0);
    std::ofstream f(path, std::ios::binary);
    f << out;
    return bool(f);
}

// `data` deflated raw, as a zip stores a deflated entry.
inline std::string deflatedRaw(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string packed(deflateBound(&z, uLong(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = uInt(packed.size());
    const int rc = deflate(&z, Z_FINISH);
    packed.resize(packed.size() - z.avail_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? packed : std::string();
}

inline uint32_t crcOf(const std::string& data) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
}

// A zip put together piece by piece: local entries where the test adds them, bytes that no entry
// claims, and central directory records that point at whichever local entry the test says (several
// at one, say), each with its own name and the sizes it declares; bytes before the zip (a stub)
// when written.
struct RawZip {
    struct Record {
        std::string name;
        uint32_t localOffset = 0;
        uint32_t crc = 0;
        uint32_t packedSize = 0;
        uint32_t size = 0;
        uint16_t method = 0;  // 0 stored, 8 deflated
        uint16_t flag = 0;    // 0x8: the sizes follow the data (and the local header has none)
    };
    std::string body;  // what lies before the directory, offsets counted from its start
    std::vector<Record> records;

    // Appends a local entry holding `packed` (the data of `size` bytes whose CRC is `crc`, packed by
    // `method`), answering its offset. With `flag` 0x8 the header leaves its CRC and sizes at 0 and a
    // data descriptor follows the data.
    uint32_t addLocal(const std::string& name, const std::string& packed, uint32_t crc, uint32_t size,
                      uint16_t method = 0, uint16_t flag = 0) {
        const uint32_t offset = uint32_t(body.size());
        const bool after = (flag & 0x8) != 0;
        put32(body, 0x04034b50), put16(body, 20), put16(body, flag), put16(body, method), put16(body, 0);
        put16(body, 0x21), put32(body, after ? 0 : crc), put32(body, after ? 0 : uint32_t(packed.size()));
        put32(body, after ? 0 : size), put16(body, uint16_t(name.size())), put16(body, 0);
        body += name + packed;
        if (after) put32(body, 0x08074b50), put32(body, crc), put32(body, uint32_t(packed.size())), put32(body, size);
        return offset;
    }
    // A stored local entry of `data` with a record of its own pointing at it.
    void addStored(const std::string& name, const std::string& data) {
        const uint32_t at = addLocal(name, data, crcOf(data), uint32_t(data.size()));
        records.push_back({name, at, crcOf(data), uint32_t(data.size()), uint32_t(data.size()), 0});
    }

    bool write(const std::string& path, const std::string& before = "") const {
        std::string central;
        for (const Record& r : records) {
            put32(central, 0x02014b50), put16(central, 20), put16(central, 20), put16(central, r.flag);
            put16(central, r.method), put16(central, 0), put16(central, 0x21), put32(central, r.crc);
            put32(central, r.packedSize), put32(central, r.size), put16(central, uint16_t(r.name.size()));
            put16(central, 0), put16(central, 0), put16(central, 0), put16(central, 0), put32(central, 0);
            put32(central, r.localOffset);
            central += r.name;
        }
        std::string out = before + body + central;
        put32(out, 0x06054b50), put16(out, 0), put16(out, 0), put16(out, uint16_t(records.size()));
        put16(out, uint16_t(records.size())), put32(out, uint32_t(central.size())), put32(out, uint32_t(body.size()));
        put16(out, 0);
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << out;
        return bool(f);
    }

private:
    static void put16(std::string& s, uint16_t v) { s += char(v & 0xff), s += char(v >> 8); }
    static void put32(std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
    }
};

// The entry names of a zip as another reader lists them (unzip -Z1), in the zip's order; none when
// it cannot be read.
inline std::vector<std::string> entriesReadByUnzip(const std::string& zip) {
    std::vector<std::string> names;
    FILE* p = ::popen(("unzip -Z1 '" + zip + "' 2>/dev/null").c_str(), "r");
    char line[4096];
    while (p && std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        names.push_back(s);
    }
    if (p) ::pclose(p);
    return names;
}

}  // namespace fixtures
