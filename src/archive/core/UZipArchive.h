// UZipArchive.h — the reader of the zip family ("zip", "cbz", "jar", "ear", "war"). Lists the
// central directory into the entry tree (never opening an entry), extracts all of it or chosen
// subtrees through the one safe writer (a chosen entry is read where the listing found it), and
// answers whether any entry is enciphered.
//
// Plain entries (stored and deflated) are read with minizip: files of up to 1 MiB whole, inflated in
// one call (libdeflate) and checked against their CRC, larger ones (and any that fails that way, so
// that the error reported is the usual one) streamed through zlib. Enciphered entries (ZipCrypto and
// WinZip AES), entries with zip64 sizes and other methods are read with libarchive's seekable zip reader, matched to
// their directory records by raw name bytes and size. Every entry's data is checked: the CRC (minizip's result or
// our own), and libarchive's CRC or authentication-code check; a damaged file is removed. A wrong password is known by
// decoding the first enciphered entry to its check, before anything is written.
//
// Names: only "/" separates folders, and "\" too in a name made on a system of the MS-DOS and
// Windows family, as its "version made by" says (madeWhereBackslashSeparates); the zips this
// program writes are made by Unix, so a backslash in their names comes back as the character it
// was. The UTF-8 flag is honoured unless the user chose an encoding or a flagged name of the
// archive is not UTF-8 (then no name of it is taken for UTF-8 by its flag); other names are decoded
// in the character set detected over all of them (ArchiveBase) when the detector recognises it with
// confidence, and in the DOS code page (the zip format's default) when it does not. A name that
// charset cannot read is read component by component, so that the same bytes read the same in
// every entry of the archive. A name is listed up to its first zero byte as the writer lists it
// (ArchiveEntryWriter::listedName: its ".." parts kept); an entry whose name the writer's rule
// refuses (a ".." part, a zero byte) is listed but never written: an extraction leaves it out,
// names it (leftOut()) and goes on with the rest.
//
// A zip two of whose entries claim the same bytes of the file (ZipEntrySpans) is damaged and
// refused whole: nothing of it is listed, and no extraction writes anything of it. An entry whose
// data would run past the end of the file is listed, and left out of every extraction unread.
//
// One operation at a time, on the caller's worker thread; each opens and closes the archive.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/core/ArchiveBase.h"
#include "platform/foundation/FileDescriptor.h"

class MinizipStream;
struct libdeflate_decompressor;

class UZipArchive : public ArchiveBase {
public:
    // Caps against hostile archives: entries listed or extracted, raw name length.
    static constexpr uint64_t kMaxEntries = 1000000;
    static constexpr size_t kMaxRawNameBytes = 65535;

    UZipArchive(std::string filePath, std::shared_ptr<ZipEntry> rootEntry, std::weak_ptr<IActionProgress> action,
                std::optional<std::string> password, uint64_t fileEncoding = kNoFileEncoding);
    ~UZipArchive() override;

    void listFiles() override;
    void unArchivePath(const std::string& destination) override;
    void unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) override;
    void unArchivePaths(const std::vector<std::shared_ptr<ZipEntry>>& entries, const std::string& destination) override;
    bool isEncrypted() override;

    // Decodes the first enciphered entry with the password up to its CRC or authentication check;
    // true when it passes or nothing is enciphered. Sets code 4 when it fails.
    [[nodiscard]] bool checkPassword();

    // One directory record as read from the archive.
    struct Record {
        std::string rawName;
        std::optional<std::string> listed;  // as the tree shows it (listedName); none when unreadable
        std::optional<std::string> name;    // cleaned ("a/b/", "a/b/c.txt"); none when refused
        bool isFolder = false;
        bool isLink = false;
        bool ignored = false;
        bool utf8 = false;
        bool encrypted = false;
        bool zip64 = false;    // sizes from the zip64 extra field
        bool pastEnd = false;  // its data would run past the end of the file: never read
        uint32_t mode = 0;     // Unix mode from the external attributes; 0 when none
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t uncompressedSize = 0;
        uint16_t method = 0;
        uint16_t flag = 0;
        uint64_t posInDirectory = 0;
        uint64_t number = 0;
        std::optional<platform::Date> date;
        // Read through libarchive: enciphered, zip64 sizes, or a method minizip does not decode.
        bool needsLibArchive() const { return encrypted || zip64 || (method != 0 && method != 8); }
    };

    // Whether an entry's "version made by" names a system that writes "\" between folders (the
    // MS-DOS and Windows family): only such a name is split at its backslashes; elsewhere a
    // backslash is a character of the name.
    static bool madeWhereBackslashSeparates(uint16_t versionMadeBy);

    // The detector's confidence (0 to 100) that counts: names without the UTF-8 flag that it does
    // not recognise with this much are read in the DOS code page that reads them best.
    static constexpr int kConfidentDetection = 20;
    // Whether the detector recognises the gathered name bytes as a charset of their own (a CJK or
    // Cyrillic one, UTF-8), rather than DOS code page bytes it takes for a Western one.
    static bool isDetectionConfident(const std::vector<uint8_t>& names);

protected:
    void detectorEncoding() override;

private:
    // The archive file stays open for one public operation, and minizip and libarchive both read
    // that one open file: what was listed is what is extracted, even if the name is replaced
    // meanwhile.
    struct FileScope {
        UZipArchive& owner;
        ~FileScope();
    };
    [[nodiscard]] bool openFile();
    void closeFile();
    // Clears the error and opens the archive at its first entry; false with code 1 or 2. The handle
    // and everything that reads through it are used with handleLock() held, from its opening to its
    // closing.
    [[nodiscard]] bool openArchive() PZ_REQUIRES(handleLock());
    // The same without touching the error.
    [[nodiscard]] bool openHandle() PZ_REQUIRES(handleLock());
    void closeArchive() PZ_REQUIRES(handleLock());
    // Reads the whole directory; false (error set) when the archive cannot be opened or read.
    [[nodiscard]] bool readDirectory(std::vector<Record>* records, bool decodeNames);
    [[nodiscard]] bool readCurrent(Record* record, bool decodeNames) PZ_REQUIRES(handleLock());
    std::optional<std::string> decodeName(const std::string& raw, bool utf8) const;
    // The record's name as an extraction that leaves it out names it: as listed, else as read.
    std::string reportName(const Record& record) const;
    // A chosen folder made before what it holds, with the date of its entry.
    struct TopFolder {
        std::string name;
        std::optional<platform::Date> date;
    };
    // Extracts the records, each under `names[i]` (a cleaned name relative to the destination),
    // after the chosen folders.
    void extract(const std::vector<const Record*>& records, const std::vector<std::string>& names,
                 const std::string& destination, const std::vector<TopFolder>& topFolders);
    // Reads the records of the chosen entries and everything below them, each where the listing
    // found it, with the names they take and the chosen folders; false when the archive cannot be
    // opened or the reading is cancelled (the error set).
    [[nodiscard]] bool findChosen(const std::vector<std::shared_ptr<ZipEntry>>& entries, std::vector<Record>* records,
                                  std::vector<std::string>* names, std::vector<TopFolder>* topFolders);
    // false: stop the extraction.
    [[nodiscard]] bool extractPlain(const Record& record, const std::string& name, ArchiveEntryWriter& writer)
        PZ_REQUIRES(handleLock());
    // A small stored or deflated file read and decoded whole, its CRC checked, then written in one
    // go. False (nothing written, nothing reported) when it does not apply or anything is amiss:
    // the entry is then read again the streaming way, which reports what is wrong.
    [[nodiscard]] bool extractWhole(const Record& record, const std::string& name, ArchiveEntryWriter& writer, bool* go)
        PZ_REQUIRES(handleLock());
    // The records `which` read through libarchive. One it cannot read (a damaged entry, a header
    // it fails on, and every one after that) is left out and named, and the others still go in.
    // Sets `visited` for each record it reached or left out. False when the extraction must stop:
    // a cancel, or an enciphered entry that fails its check (a wrong password).
    [[nodiscard]] bool extractDeferred(const std::vector<size_t>& which, const std::vector<const Record*>& records,
                                       const std::vector<std::string>& names, ArchiveEntryWriter& writer,
                                       std::vector<bool>& visited);
    std::optional<std::string> linkTargetText(const std::string& raw, bool utf8) const;
    // Whether each of the records holds bytes of its own in the file (ZipEntrySpans); sets code 4
    // when not. Marks the records whose data would run past the end of the file (pastEnd).
    [[nodiscard]] bool entriesApart(std::vector<Record>& records);

    platform::FileDescriptor file_;
    std::unique_ptr<MinizipStream> stream_ PZ_GUARDED_BY(handleLock());  // minizip's reads of file_
    void* zip_ PZ_GUARDED_BY(handleLock()) = nullptr;                    // unzFile
    // Kept across the entries of one operation, so that no entry allocates its own.
    std::vector<char> buffer_;
    std::vector<char> nameField_;
    std::vector<uint8_t> extraField_;
    std::vector<unsigned char> packed_;
    std::vector<unsigned char> unpacked_;
    std::shared_ptr<libdeflate_decompressor> inflater_;
    // Set by the detection of the names' charset, which every reading of names comes after.
    bool namesDetected_ = false;
    bool utf8FlagHolds_ = true;  // no flagged name of the archive is other than UTF-8
};
