// UZipFileArchive.h — the zip writer. Plain zips are written with minizip (zip64 where a file needs
// it, names as the file system holds them, the UTF-8 flag on those that are UTF-8, Unix modes in the
// external attributes); a zip with a password is written with libarchive, every file entry
// enciphered with WinZip AES-256 (folders carry no data and stay plain).
//
// A plain zip's big files are deflated on all cores (ParallelDeflate) into the one deflate stream
// of their entry, which minizip stores as it is; smaller files are deflated by minizip itself.
//
// The zip is written through an AtomicFile: under a temporary name beside the zip path, which it
// takes only when close() succeeded. So the zip path never holds a partial zip, and a file already
// there is replaced only by a complete one.
//
// Created with the zip file open; zip() any number of times; close() (or destruction) finishes it.
// One thread.
#pragma once
#include <memory>
#include <string>

#include "archive/core/ZipBase.h"
#include "platform/foundation/AtomicFile.h"

class MinizipStream;

struct archive;
struct archive_entry;

class UZipFileArchive : public ZipBase {
public:
    UZipFileArchive(std::string zipPath, const FilePropertyOptions* options = nullptr,
                    IActionProgress* delegate = nullptr);
    ~UZipFileArchive() override;

    // A folder (not a link to one) with everything below it, or one file or link.
    [[nodiscard]] bool zip(const std::string& path) override;
    [[nodiscard]] bool close() override;

    [[nodiscard]] bool zipFolder(const std::string& path);
    [[nodiscard]] bool zipOnlyFolder(const std::string& path);
    [[nodiscard]] bool zipFileToDesFile(const std::string& path);

private:
    enum class Kind { Folder, Link, File };
    // `raw`: the data written is deflated already (closeEntry then needs its size and CRC).
    [[nodiscard]] bool openEntry(const std::string& name, Kind kind, uint64_t size, bool raw = false);
    // A big file's entry, deflated on all cores.
    [[nodiscard]] bool zipLargeFile(int fd, const std::string& name, uint64_t size, const std::string& path);
    [[nodiscard]] bool writeData(const void* data, size_t length, const std::string& name);
    [[nodiscard]] bool closeEntry(const std::string& name);

    platform::AtomicFile file_;
    std::unique_ptr<MinizipStream> stream_;  // minizip's writes into file_
    void* zip_ = nullptr;                    // zipFile (plain)
    struct archive* writer_ = nullptr;       // libarchive (with a password)
    archive_entry* pendingEntry_ = nullptr;  // a link waits for its target before its header
    bool pendingLink_ = false;
    bool closed_ = false;
    bool closeResult_ = false;
};
