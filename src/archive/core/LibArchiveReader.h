// LibArchiveReader.h — a thin sequential reader over libarchive, for what the other libraries here
// cannot decode: enciphered zip entries (ZipCrypto and WinZip AES), rar (RAR 2.9 to 5, also split
// over volumes) and 7z. Entry names come back as their raw bytes, so that the caller's charset
// detection sees them as stored (rar 4 names without the Unicode flag; rar 5, 7z and Unicode rar 4
// names arrive as UTF-8), with one change libarchive makes itself: it reads the backslashes of a
// RAR 4 name as "/" (that format's separator on every system), and those of a zip name that holds
// no "/" too, whatever system made the entry. It does not tell which system made an entry. The
// archive is read through a descriptor: its own (opened by path) or the caller's, so that a reader
// that also reads the file another way reads the very same file; a set of volumes is read by their
// names.
//
// Use: open(), then next() for each entry and read() for its data until read() answers 0; a
// reader that writes entries out hands them to the one safe writer (ArchiveEntryWriter), never to
// the file system itself.
//
// The archive is read through callbacks of ours, which ask the calling thread's cancelled flag
// before every read of the file (64 KiB): a walk that libarchive does inside one call (past
// millions of small blocks of a rar, say) ends as soon as the job is cancelled, with next() or
// read() failing.
//
// libarchive reads names through the C library's multibyte conversions, which give nothing for
// non-ASCII names in the C locale; every call here runs with the calling thread's LC_CTYPE set to
// C.UTF-8 (uselocale, so other threads are untouched) and restored afterwards.
//
// One reader, one thread.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Date.h"
#include "platform/foundation/FileDescriptor.h"

struct archive;

class LibArchiveReader {
public:
    enum class Format { Zip, Rar, SevenZip, All };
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
        bool encrypted = false;  // its data is enciphered
    };

    LibArchiveReader();
    ~LibArchiveReader();
    LibArchiveReader(const LibArchiveReader&) = delete;
    LibArchiveReader& operator=(const LibArchiveReader&) = delete;

    // Opens the file for reading with the passphrase (empty: none); false when it cannot.
    [[nodiscard]] bool open(const std::string& path, Format format, const std::string& passphrase);
    // The same over `fd`, read from its start; the caller keeps it open while the reader is used
    // (the reader moves its offset).
    [[nodiscard]] bool open(int fd, Format format, const std::string& passphrase);
    // The volumes of one archive, in order (multi-volume rar), read as one stream.
    [[nodiscard]] bool open(const std::vector<std::string>& volumes, Format format, const std::string& passphrase);
    // The next entry's header. A warning about a header (a name that does not convert) is not a
    // failure.
    Next next(Entry* entry);
    // After next() failed: whether the headers themselves are enciphered (rar), which libarchive
    // cannot read whatever the password.
    bool headersEncrypted() const { return headersEncrypted_; }
    // The archive is a RAR 5 one (its names are UTF-8 by definition); known after the first next().
    bool isRar5() const;
    // Data of the current entry: bytes read, 0 at its end, -1 when it cannot be decoded (damaged
    // data, a wrong password, a failed checksum or authentication code).
    ssize_t read(void* buffer, size_t length);
    void close();
    std::string errorString() const;

    // One file the archive is read from (a volume), and the buffer its reads fill (the callbacks'
    // data).
    struct Source;

private:
    // Opens the archive over `fds` (its volumes in order) through our callbacks.
    [[nodiscard]] bool start(const std::vector<int>& fds, Format format, const std::string& passphrase);
    // A new libarchive reader for the format with the passphrase, not yet opened.
    [[nodiscard]] bool configure(Format format, const std::string& passphrase);

    struct archive* a_ = nullptr;
    std::vector<platform::FileDescriptor> own_;  // when opened by path
    std::vector<std::unique_ptr<Source>> sources_;
    bool dataFailed_ = false;
    bool headersEncrypted_ = false;
};
