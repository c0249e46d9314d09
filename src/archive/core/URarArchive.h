// URarArchive.h — the reader of the rar family ("rar", "cbr"): RAR 2.9 to RAR 5, also split over
// volumes, decoded by libarchive (LibArchiveReader). Lists the archive into the entry tree and
// extracts all of it or chosen subtrees through the one safe writer.
//
// What libarchive cannot do here, and how the reader says so:
// - enciphered data or enciphered names: no password opens them. The listing and the extraction
//   give code 4 with the text of "Enciphered rar archive"; isEncryptedFileName() stays false, so
//   that no screen asks for a password again and again;
// - archives older than RAR 2.9 give code 4 ("Archive issues") at the first entry they cannot decode;
// - packed sizes, CRCs and header flags are not exposed: the tree holds 0 for them;
// - it checks neither the CRC nor the BLAKE2sp hash of a stored entry: every file's data is
//   checked here against the one its header gives (RarHeaders), and a file that fails it, or whose
//   header cannot be told, is removed, and named as damaged.
//
// Folders: a RAR 4 name has "\" between its folders whatever system made it (RAR for Unix writes
// it so too), and libarchive reads them as "/" itself; a RAR 5 name has "/" between its folders, and
// a backslash in it is a character of the name, unless the entry was made on Windows, which never
// holds one in a name (libarchive does not say which system made an entry: the headers are read
// for it, scanRar5Headers).
//
// Names: RAR 5 names are UTF-8; RAR 4 names are the raw bytes as stored (Unicode names arrive as
// UTF-8), decoded in the user's encoding, then the character set detected over all names, then the
// detector's own decoding. A name is listed as the writer lists it (ArchiveEntryWriter::listedName:
// its ".." parts kept); an entry whose name the writer's rule refuses is listed but never written:
// an extraction leaves it out, names it (leftOut()) and goes on with the rest.
//
// Room: before anything is written, the sizes that every entry to be extracted declares (every one,
// an entry of a name that comes again too) must fit in the destination; after a write that failed,
// every entry not extracted is named (leftOut()).
//
// A stop (the job's cancel) is heeded within a read of the archive: the header walk of our own and
// libarchive's reads ask for it.
//
// One operation at a time, on the caller's worker thread; each opens and closes the archive.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/core/ArchiveBase.h"
#include "archive/core/LibArchiveReader.h"
#include "archive/core/RarHeaders.h"

class URarArchive : public ArchiveBase {
public:
    // Entries listed or extracted at most, against hostile archives.
    static constexpr uint64_t kMaxEntries = 1000000;

    URarArchive(std::string filePath, std::shared_ptr<ZipEntry> rootEntry, std::weak_ptr<IActionProgress> action,
                std::optional<std::string> password, uint64_t fileEncoding = kNoFileEncoding);

    void listFiles() override;
    void unArchivePath(const std::string& destination) override;
    void unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) override;
    // All the chosen entries in one walk of the archive.
    void unArchivePaths(const std::vector<std::shared_ptr<ZipEntry>>& entries, const std::string& destination) override;
    // Whether any entry (or the names) is enciphered; asked once per reader.
    bool isEncrypted() override;

    // The files read for `path`, in order. A part of a set named "name.partN.rar" gives every part
    // from "name.part1.rar" on (same number width) while the next one exists; "name.rar" followed by
    // "name.r00", "name.r01", ... (then ".s00" ...) gives those; anything else, the file alone.
    static std::vector<std::string> volumePaths(const std::string& path);

    // The header `headers` read for the `index`-th entry libarchive gave, a regular file, when it is
    // that file's own (same size, and for RAR 5 the same name): its CRC-32 or BLAKE2sp hash is then
    // its data's. Null when no header can be told to be its own: its data cannot be checked.
    static const RarHeaders::File* headerOf(const RarHeaders& headers, size_t index,
                                            const LibArchiveReader::Entry& entry);

protected:
    void detectorEncoding() override;

private:
    // Clears the error and opens every volume; false with code 1.
    [[nodiscard]] bool openArchive(LibArchiveReader& reader);
    // The name of an entry as text (none when nothing decodes it).
    std::optional<std::string> nameText(const LibArchiveReader::Entry& entry, bool rar5) const;
    // Code 4 with the text that says why nothing enciphered can be read.
    void errorEnciphered();
    // The error for a header walk that stopped before the end.
    void errorForFailedHeader(const LibArchiveReader& reader);
    struct Choice;
    // Extracts what `choice` takes in one walk of the archive, once the sizes all of it declares
    // were found to fit (else nothing is written: code 5, "Not enough free space"). A failed write
    // stops the writing; every entry after it that was to be written is left out and named. True
    // when the walk reached the archive's end with nothing stopping it.
    [[nodiscard]] bool extract(const std::string& destination, Choice& choice);
    // The sizes the entries `choice` takes declare, every entry counted, repeated names too.
    uint64_t declaredTotal(const Choice& choice) const;

    // Marks the entry enciphered when the RAR 5 headers say so.
    void applyRar5Encryption(const LibArchiveReader& reader, LibArchiveReader::Entry& entry);
    // The name of the entry as listed and cleaned: its text with the backslashes of a name made on
    // Windows read as "/".
    std::optional<std::string> readName(const LibArchiveReader& reader, const LibArchiveReader::Entry& entry);
    // The archive's headers, read once for the reader (an extraction reads them again: the CRCs it
    // checks are those of the archive as it is then).
    const RarHeaders& headers();

    bool containsPassowrd_ = false;
    std::optional<RarHeaders> headers_;
    // The cleaned name of each entry the last listing read, in the archive's order (none: not
    // written); with the headers' sizes, what a selection declares.
    std::vector<std::optional<std::string>> listedNames_;
};
