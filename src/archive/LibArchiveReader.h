// LibArchiveReader.h — a thin sequential reader over libarchive, for what the other libraries here
// cannot decode (enciphered zip entries: ZipCrypto and WinZip AES; later rar, 7z and tar). Entry
// names come back as their raw bytes, so that the caller's charset detection sees them as stored.
// The archive is read through a descriptor: its own (opened by path) or the caller's, so that a
// reader that also reads the file another way reads the very same file.
//
// Use: open(), then next() for each entry and read() for its data until read() answers 0; a
// reader that writes entries out hands them to the one safe writer (ArchiveEntryWriter), never to
// the file system itself.
//
// libarchive reads names through the C library's multibyte conversions, which give nothing for
// non-ASCII names in the C locale; every call here runs with the calling thread's LC_CTYPE set to
// C.UTF-8 (uselocale, so other threads are untouched) and restored afterwards.
//
// One reader, one thread.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/FileDescriptor.h"

struct archive;

class LibArchiveReader {
public:
    enum class Format { Zip, All };
    enum class Next { Entry, End, Failed };

    struct Entry {
        std::string rawName;
        uint64_t size = 0;
        bool sizeKnown = false;
        uint32_t mode = 0;  // type and permission bits
        bool isFolder = false;
        bool isLink = false;
        std::string linkTarget;
        std::optional<platform::Date> date;
        bool encrypted = false;
    };

    LibArchiveReader() = default;
    ~LibArchiveReader();
    LibArchiveReader(const LibArchiveReader&) = delete;
    LibArchiveReader& operator=(const LibArchiveReader&) = delete;

    // Opens the file for reading with the passphrase (empty: none); false when it cannot.
    bool open(const std::string& path, Format format, const std::string& passphrase);
    // The same over `fd`, read from its start; the caller keeps it open while the reader is used
    // (the reader moves its offset).
    bool open(int fd, Format format, const std::string& passphrase);
    // The next entry's header. A warning about a header (a name that does not convert) is not a
    // failure.
    Next next(Entry* entry);
    // Data of the current entry: bytes read, 0 at its end, -1 when it cannot be decoded (damaged
    // data, a wrong password, a failed checksum or authentication code).
    ssize_t read(void* buffer, size_t length);
    void close();
    std::string errorString() const;

private:
    bool start(int fd, Format format, const std::string& passphrase);

    struct archive* a_ = nullptr;
    platform::FileDescriptor own_;  // when opened by path
    bool dataFailed_ = false;
};
