// RarHeaders.h — what the headers of a rar archive (RAR 4 and RAR 5, also split over volumes) say
// that libarchive does not tell: the CRC-32 of each file's data (libarchive checks none of a stored
// entry), which entries are enciphered (it reads the data of an enciphered RAR 5 entry as if it were
// plain), whether the headers themselves are, and the system each RAR 5 entry was made on.
//
// The headers are read from the files themselves, block by block, skipping the data; nothing is
// decoded. They are read through a buffer of their own (a read of the file per megabyte of
// headers, not per header: an archive may hold millions of small blocks). A file split over
// volumes is one file here, its CRC (or hash) the one its last part gives (the parts before it hold
// the CRC of their own piece). The walk stops at the first header it cannot read: what it found
// before stays. It stops too when the caller's `cancelled` says so, which it asks between reads of
// the file and every few thousand headers, so that a stop is heeded at once whatever the archive.
//
// Thread-safe (a value; scan() reads files only).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class RarHeaders {
public:
    // A rar archive may follow a program that unpacks it (a self-extracting one): its signature is
    // looked for this far into the first volume.
    static constexpr uint64_t kMaxLeadingBytes = 4u << 20;

    struct File {
        std::string rawName;  // the name as stored (RAR 4: its 8-bit form)
        uint64_t size = 0;    // unpacked size
        bool folder = false;
        bool encrypted = false;
        // The header of its last part was read: `crc` is then the whole file's.
        bool complete = false;
        // The CRC-32 of the file's data; none when the header holds none (a RAR 5 entry may carry
        // a BLAKE2sp hash instead) or its last part was not read.
        std::optional<uint32_t> crc;
        // The BLAKE2sp hash of the file's data (RAR 5), when the header holds one.
        std::optional<std::array<uint8_t, 32>> blake2sp;
    };

    bool rar5 = false;
    bool headersEncrypted = false;
    // The walk was stopped by `cancelled`: what it found is not all there is.
    bool cancelled = false;
    // Every file and folder entry, in the archive's order, as libarchive lists them.
    std::vector<File> files;
    std::set<std::string> encryptedNames;  // raw names of the RAR 5 entries whose data is enciphered
    std::set<std::string> windowsNames;    // raw names of the RAR 5 entries made on Windows

    // The headers of the archive in `volumes` (its parts in order); `cancelled`, when given, is asked
    // now and then whether to stop.
    static RarHeaders scan(const std::vector<std::string>& volumes, const std::function<bool()>& cancelled = {});
    // The sum of the sizes the files (not folders) declare, every entry counted however often its
    // name comes (DeclaredSize: none wraps around).
    uint64_t declaredTotal() const;
};
