// UTarManager.h — the reader of uncompressed tar archives ("tar"), block by block without a
// library; also the inner reader of the gz and bz2 readers once they decompressed a tar. Lists the
// entries into the entry tree and extracts all of them or chosen subtrees through the one safe
// writer.
//
// What it reads: files ("0", NUL), symbolic links ("2") and folders ("5") of the old, USTAR, GNU
// and PAX forms; the USTAR prefix (POSIX headers) for every type; GNU long names ("L") and long link
// targets ("K"), each capped at kMaxLongName; PAX extended headers ("x") for path, linkpath and size;
// sizes and times also in the base-256 form. Other types (hard links, devices, FIFOs, GNU extensions)
// are passed over; an unknown type, a header whose checksum does not match, a header or data cut
// short give code 4 ("the archive is damaged") and end the walk, after the entries before them.
// Names: raw bytes decoded in the user's encoding, then the character set detected over all names;
// PAX names are UTF-8. A name is listed as the writer lists it (ArchiveEntryWriter::listedName); one
// the writer's rule refuses is listed but never written: an extraction leaves it out and names it.
//
// One operation at a time, on the caller's worker thread; each opens and closes the archive.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/core/ArchiveBase.h"

class UTarManager : public ArchiveBase {
public:
    static constexpr uint64_t kBlockSize = 512;
    // Longest GNU long name or link target read; a longer one is refused with its entry.
    static constexpr uint64_t kMaxLongName = 65536;
    // Largest PAX extended header read; a larger one is passed over.
    static constexpr uint64_t kMaxPaxHeader = 1048576;
    static constexpr uint64_t kMaxEntries = 1000000;

    UTarManager(std::string filePath, std::shared_ptr<ZipEntry> rootEntry, std::weak_ptr<IActionProgress> action,
                std::optional<std::string> password, uint64_t fileEncoding = kNoFileEncoding);

    void listFiles() override;
    void unArchivePath(const std::string& destination) override;
    void unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) override;

    // A numeric header field: octal text (leading blanks skipped, up to the first other character)
    // or the base-256 form (first byte with its high bit set); 0 for none.
    static uint64_t charToUnsignedLongLong(const char* field, size_t length);

    // One file, link or folder entry met by the walk.
    struct Item {
        char type = '0';
        std::optional<std::string> listed;  // as the tree shows it (listedName); none when not listed
        std::optional<std::string> name;    // cleaned ("a/b/", "a/b/c.txt"); none when refused
        std::string text;                   // the name as read, for messages
        std::string linkTarget;
        uint64_t size = 0;
        uint64_t dataOffset = 0;
        uint32_t mode = 0;
        std::optional<platform::Date> date;
        bool isFolder() const { return type == '5'; }
        bool isLink() const { return type == '2'; }
    };

protected:
    void initParameter() override;
    void detectorEncoding() override;

private:
    // The block walk over the open archive: `visit` gets each file, link and folder entry (false
    // from it stops the walk). With `gather`, only the raw names are collected for detection.
    // False when the walk ended early (the error is set, or visit stopped it).
    [[nodiscard]] bool walk(int fd, uint64_t fileSize, bool gather, const std::function<bool(const Item&)>& visit);
    // Opens the archive for an operation; -1 with code 1.
    int openFile(uint64_t* size);
    // Writes one item under `name`; false when the extraction must stop.
    [[nodiscard]] bool writeItem(int fd, uint64_t fileSize, const Item& item, const std::string& name,
                                 ArchiveEntryWriter& writer);
};
