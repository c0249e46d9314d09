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
// - it checks no CRC of a stored entry: every file's data is checked here against the CRC-32 its
//   header gives (RarHeaders), and a file that fails it, or whose header cannot be told, is
//   removed, and named as damaged.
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
    // Whether any entry (or the names) is enciphered; asked once per reader.
    bool isEncrypted() override;

    // The files read for `path`, in order. A part of a set named "name.partN.rar" gives every part
    // from "name.part1.rar" on (same number width) while the next one exists; "name.rar" followed by
    // "name.r00", "name.r01", ... (then ".s00" ...) gives those; anything else, the file alone.
    static std::vector<std::string> volumePaths(const std::string& path);

    // Whether the `index`-th entry libarchive gave, a regular file, is the file `headers` read at
    // that place (same size, and for RAR 5 the same name), and so the CRC-32 there is its data's
    // (none: its header holds another hash, which libarchive checks). False when no header can be
    // told to be its own: its data cannot be checked.
    static bool headerCrc(const RarHeaders& headers, size_t index, const LibArchiveReader::Entry& entry,
                          std::optional<uint32_t>* crc);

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
    // Extracts the entries that `take` accepts (listed name in, name below the destination out,
    // none to pass over); `whole`: every entry is asked for, those whose name cannot be read too.
    void extract(const std::string& destination,
                 const std::function<std::optional<std::string>(const std::string&)>& take, bool whole,
                 const std::string& topFolder, std::optional<platform::Date> topDate);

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
};
