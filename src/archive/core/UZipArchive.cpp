#include "archive/core/UZipArchive.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <span>

#include "Common/Utils/text/DetectorCharacter.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "archive/core/ArchiveError.h"
#include "archive/core/DeclaredSize.h"
#include "archive/core/EntrySelection.h"
#include "archive/core/LibArchiveReader.h"
#include "archive/core/MinizipStream.h"
#include "archive/core/ZipEntry.h"
#include "archive/core/ZipEntrySpans.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Utf.h"

namespace {

constexpr const char* kLogClass = "UZipArchive";
constexpr size_t kBlock = 65536;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8 = 0x0800;
constexpr uint16_t kMethodAes = 99;
constexpr uint32_t kTypeMask = 0xF000;
constexpr uint32_t kTypeFolder = 0x4000;
constexpr uint32_t kTypeLink = 0xA000;
constexpr size_t kMaxLinkTarget = 4096;
// Files up to this size (stored or deflated) are read and decoded whole.
constexpr uint64_t kWholeEntry = 1 << 20;

unzFile handle(void* p) { return static_cast<unzFile>(p); }

// A raw name as libarchive's zip reader and ours both give it: libarchive reads the backslashes of
// a name without "/" as slashes, whatever system made the entry, so the two are compared with every
// backslash read so.
std::string matchKey(const std::string& rawName) { return ArchiveEntryWriter::backslashesAsSlashes(rawName); }

// The entry's own cleaned name without the leading "/" of folders made on the way.
std::string treePath(const ZipEntry& entry) {
    std::string p = entry.path();
    size_t i = 0;
    while (i < p.size() && p[i] == '/') ++i;
    return p.substr(i);
}

}  // namespace

UZipArchive::UZipArchive(std::string filePath, std::shared_ptr<ZipEntry> rootEntry,
                         std::weak_ptr<IActionProgress> action, std::optional<std::string> password,
                         uint64_t fileEncoding)
    : ArchiveBase(std::move(filePath), std::move(rootEntry), std::move(action), std::move(password), fileEncoding) {}

UZipArchive::~UZipArchive() { closeFile(); }

// ---- Handle ----

UZipArchive::FileScope::~FileScope() { owner.closeFile(); }

bool UZipArchive::openFile() {
    if (file_) return true;
    platform::Error error;
    file_ = platform::FileDescriptor::openFile(filePath_, 0, &error);
    if (!file_) PZ_LOG(kLogClass, "openFile", "{} errno={}", filePath_, error.code);
    return file_.valid();
}

void UZipArchive::closeFile() {
    {
        platform::MutexLock lock(handleLock());
        closeArchive();
    }
    file_.reset();
}

bool UZipArchive::openArchive() {
    resetProgress();
    clearError();
    return openHandle();
}

bool UZipArchive::openHandle() {
    closeArchive();
    if (!openFile()) {
        errorFailedOpenFile();
        return false;
    }
    auto stream = std::make_unique<MinizipStream>(file_.get());
    unzFile z = unzOpen2_64(filePath_.c_str(), stream->functions());
    if (!z) {
        errorFailedOpenFile();
        return false;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(z, &global) != UNZ_OK || unzGoToFirstFile(z) != UNZ_OK) {
        unzClose(z);
        errorFailedOpenFirstFile();
        return false;
    }
    zip_ = z;
    stream_ = std::move(stream);
    return true;
}

void UZipArchive::closeArchive() {
    if (zip_) unzClose(handle(zip_));
    zip_ = nullptr;
    stream_.reset();
}

// ---- Directory ----

std::optional<std::string> UZipArchive::decodeName(const std::string& raw, bool utf8) const {
    const auto* data = reinterpret_cast<const uint8_t*>(raw.data());
    if (utf8 && utf8FlagHolds_ && fileEncoding_ == kNoFileEncoding)
        if (auto text = EncodingUtil::decode(data, raw.size(), EncodingUtil::kUTF8Encoding)) return text;
    // The archive's charset, the user's choice or else the detected one, reads almost every name whole.
    const uint64_t charset = fileEncoding_ != kNoFileEncoding ? fileEncoding_ : encoding_;
    if (auto text = EncodingUtil::decode(data, raw.size(), charset)) return text;
    // A name it cannot read is read one component at a time, each by the whole rule (the detected
    // charset, then the detector): the same bytes then read the same in every entry, so a file's
    // folder part reads as the folder's own entry does and the file is listed and extracted inside
    // that folder, never in a second one that another reading of the whole name would make.
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t slash = raw.find('/', start);
        const size_t end = slash == std::string::npos ? raw.size() : slash;
        if (end > start) {
            auto text = charToNSString(raw.data() + start, end - start);
            if (!text) return std::nullopt;
            out += *text;
        }
        if (slash == std::string::npos) return out;
        out += '/';
        start = slash + 1;
    }
}

std::string UZipArchive::reportName(const Record& r) const {
    if (r.listed) return *r.listed;
    return decodeName(r.rawName.substr(0, r.rawName.find('\0')), r.utf8).value_or(reportedName(r.rawName));
}

std::optional<std::string> UZipArchive::linkTargetText(const std::string& raw, bool utf8) const {
    if (raw.find('\0') != std::string::npos) return std::nullopt;
    return decodeName(raw, utf8);
}

bool UZipArchive::readCurrent(Record* record, bool decodeNames) {
    // One reading of the record, into buffers that hold any name and extra field (their lengths
    // are 16-bit), kept across the records.
    constexpr size_t kField = 65536;
    nameField_.resize(kField);
    extraField_.resize(kField);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(handle(zip_), &info, nameField_.data(), kField, extraField_.data(), kField, nullptr,
                                0) != UNZ_OK)
        return false;
    Record r;
    const size_t nameLength = std::min<size_t>({info.size_filename, kMaxRawNameBytes, kField});
    r.rawName.assign(nameField_.data(), nameLength);
    const std::span<const uint8_t> extra(extraField_.data(), std::min<size_t>(info.size_file_extra, kField));
    // minizip does not apply the zip64 sizes here: they are read from the extra field, and such
    // entries are decoded through libarchive.
    if (info.uncompressed_size == 0xFFFFFFFFu || info.compressed_size == 0xFFFFFFFFu) {
        r.zip64 = true;
        size_t at = 0;
        while (at + 4 <= extra.size()) {
            unsigned id = extra[at] | (extra[at + 1] << 8);
            size_t len = extra[at + 2] | (extra[at + 3] << 8);
            size_t body = at + 4;
            if (body + len > extra.size()) break;
            if (id == 0x0001) {
                auto read64 = [&](size_t p) {
                    uint64_t v = 0;
                    for (int i = 7; i >= 0; --i) v = (v << 8) | extra[p + static_cast<size_t>(i)];
                    return v;
                };
                size_t p = body;
                if (info.uncompressed_size == 0xFFFFFFFFu && p + 8 <= body + len) {
                    info.uncompressed_size = read64(p);
                    p += 8;
                }
                if (info.compressed_size == 0xFFFFFFFFu && p + 8 <= body + len) info.compressed_size = read64(p);
                break;
            }
            at = body + len;
        }
    }
    unz64_file_pos pos{};
    unzGetFilePos64(handle(zip_), &pos);
    r.posInDirectory = pos.pos_in_zip_directory;
    r.number = pos.num_of_file;
    r.flag = static_cast<uint16_t>(info.flag);
    r.method = static_cast<uint16_t>(info.compression_method);
    r.utf8 = (r.flag & kFlagUtf8) != 0;
    r.encrypted = (r.flag & kFlagEncrypted) != 0;
    r.crc = static_cast<uint32_t>(info.crc);
    r.compressedSize = info.compressed_size;
    r.uncompressedSize = info.uncompressed_size;
    r.mode = static_cast<uint32_t>(info.external_fa >> 16) & 0xFFFF;
    r.date = dateFromFields(static_cast<int>(info.tmu_date.tm_year), static_cast<int>(info.tmu_date.tm_mon),
                            static_cast<int>(info.tmu_date.tm_mday), static_cast<int>(info.tmu_date.tm_hour),
                            static_cast<int>(info.tmu_date.tm_min), static_cast<int>(info.tmu_date.tm_sec));
    r.isLink = (r.mode & kTypeMask) == kTypeLink;
    if (decodeNames && info.size_filename <= kMaxRawNameBytes) {
        // The name is read up to its first zero byte; one that holds such a byte is never written.
        const size_t cut = r.rawName.find('\0');
        if (auto text = decodeName(r.rawName.substr(0, cut), r.utf8)) {
            // Backslashes are read in the decoded text: in a legacy name a byte 0x5C may be part
            // of a character, not a backslash.
            if (madeWhereBackslashSeparates(static_cast<uint16_t>(info.version)))
                text = ArchiveEntryWriter::fromDriveSystem(*text);
            bool folder = (!text->empty() && text->back() == '/') || (r.mode & kTypeMask) == kTypeFolder ||
                          (info.external_fa & 0x10) != 0;
            r.isFolder = folder && !r.isLink;
            r.ignored = isIgnore(*text);
            r.listed = ArchiveEntryWriter::listedName(*text, r.isFolder);
            if (cut == std::string::npos) r.name = ArchiveEntryWriter::cleanName(*text, r.isFolder);
            if (!r.name) PZ_LOG(kLogClass, "readCurrent", "name refused: {}", *text);
        }
    }
    *record = std::move(r);
    return true;
}

bool UZipArchive::readDirectory(std::vector<Record>* records, bool decodeNames) {
    // Names are read in the charset of the whole archive, which a reader that did not list first
    // learns now: an extraction names its files as the listing does.
    if (decodeNames && !namesDetected_) detectorEncoding();
    platform::MutexLock lock(handleLock());
    if (!openArchive()) return false;
    // Room for the records at once (growing would move them all again, several times over): as
    // many as the directory claims, the file could hold at the smallest record size, and at most
    // 65,536 ahead of their reading.
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(handle(zip_), &global) == UNZ_OK)
        records->reserve(static_cast<size_t>(
            std::min<uint64_t>({global.number_entry, stream_->size() / 46 + 1, uint64_t{1} << 16})));
    do {
        if (isCancelled()) {
            errorCancelOpertion();
            closeArchive();
            return false;
        }
        if (records->size() >= kMaxEntries) {
            PZ_LOG(kLogClass, "readDirectory", "more than {} entries", kMaxEntries);
            errorArchive();
            closeArchive();
            return false;
        }
        Record r;
        if (!readCurrent(&r, decodeNames)) {
            errorArchive();
            closeArchive();
            return false;
        }
        records->push_back(std::move(r));
    } while (unzGoToNextFile(handle(zip_)) == UNZ_OK);
    closeArchive();
    if (!entriesApart(*records)) {
        // Nothing of a damaged directory is listed, nor read for its names.
        records->clear();
        return false;
    }
    return true;
}

bool UZipArchive::entriesApart(std::vector<Record>& records) {
    std::vector<ZipEntrySpans::Record> spans;
    spans.reserve(records.size());
    for (const Record& r : records) spans.push_back({r.posInDirectory, r.rawName.size()});
    std::vector<size_t> pastEnd;
    const auto verdict =
        openFile() ? ZipEntrySpans(file_.get()).check(spans, &pastEnd) : ZipEntrySpans::Verdict::Misplaced;
    if (verdict != ZipEntrySpans::Verdict::Apart) {
        PZ_LOG_WARN(kLogClass, __func__, "{}: {}", filePath_,
                    verdict == ZipEntrySpans::Verdict::Overlap ? "entries claim the same bytes"
                                                               : "records are not where the directory says");
        errorArchive();
        return false;
    }
    for (size_t i : pastEnd) records[i].pastEnd = true;
    return true;
}

void UZipArchive::detectorEncoding() {
    namesDetected_ = true;
    utf8FlagHolds_ = true;
    std::vector<Record> records;
    if (!readDirectory(&records, false)) return;
    // An archiver that sets the UTF-8 flag on names in its system's code page sets it on all of
    // them: one flagged name that is not UTF-8 and the flag says nothing about this archive. Its
    // names are then all read in one charset, as names without the flag are.
    utf8FlagHolds_ = std::all_of(records.begin(), records.end(), [](const Record& r) {
        return !r.utf8 || platform::Utf::isValidUtf8(r.rawName.substr(0, r.rawName.find('\0')));
    });
    std::vector<std::string> names;
    for (const Record& r : records) {
        if (encodingData_.size() > kEncodingDataLimit) break;
        if (r.utf8 && utf8FlagHolds_) continue;  // known to be UTF-8: nothing to detect
        const std::string name = r.rawName.substr(0, r.rawName.find('\0'));
        appendDataToEncodingData(name.data(), name.size());
        // Plain ASCII reads the same in every charset the names may be in: nothing to weigh.
        if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            names.push_back(name);
    }
    // Names without the UTF-8 flag are in a DOS code page unless they are plainly something else:
    // the zip format's own default, and what archivers of DOS and Windows systems write, each in
    // the code page of its system's language. A page also wins over a detected charset that reads
    // the names worse: a few letters of a DOS name pass for a far-eastern charset with confidence.
    const bool confident = isDetectionConfident(encodingData_);
    if (confident) convertDetectorEncoding();
    encodingData_.clear();
    int64_t dosOddities = 0;
    std::string dosPage = DetectorCharacter::dosCodePageOf(names, &dosOddities);
    if (!confident || dosOddities < DetectorCharacter::nameOddities(names, encoding_).value_or(INT64_MAX)) {
        encodingName_ = dosPage;
        encoding_ = EncodingUtil::convertStringToNSStringEncoding(encodingName_);
    }
}

bool UZipArchive::madeWhereBackslashSeparates(uint16_t versionMadeBy) {
    // The high byte names the system the entry was made on. These write "\" between folders and
    // never hold one in a name: 0 FAT (MS-DOS, Windows and OS/2 archivers), 6 HPFS (OS/2), 11 NTFS
    // and 14 VFAT (Windows), and 10, which the format's note gives to NTFS where Info-ZIP's
    // numbering, like 11 in the note's own, names a system without backslashes in names either.
    // Every other system (3 Unix, 19 macOS, ...) may hold a backslash in a name.
    switch (versionMadeBy >> 8) {
        case 0:
        case 6:
        case 10:
        case 11:
        case 14:
            return true;
        default:
            return false;
    }
}

bool UZipArchive::isDetectionConfident(const std::vector<uint8_t>& names) {
    // Plain ASCII reads the same in every candidate.
    if (std::none_of(names.begin(), names.end(), [](uint8_t b) { return b >= 0x80; })) return true;
    // Short names are repeated for the detector, as convertDetectorEncoding does.
    std::vector<uint8_t> sample = names;
    while (!sample.empty() && sample.size() < 100) sample.insert(sample.end(), names.begin(), names.end());
    auto best = DetectorCharacter::bestMatch(sample.data(), std::min(sample.size(), DetectorCharacter::kDetectLength));
    if (!best || best->confidence < kConfidentDetection) return false;
    // DOS code page bytes look like these to the detector; zip names are never UTF-16 or UTF-32.
    static constexpr const char* kLookAlikes[] = {"ISO-8859-1",   "ISO-8859-2",   "ISO-8859-9", "windows-1250",
                                                  "windows-1252", "windows-1254", "UTF-16BE",   "UTF-16LE",
                                                  "UTF-32BE",     "UTF-32LE"};
    return std::none_of(std::begin(kLookAlikes), std::end(kLookAlikes),
                        [&](const char* n) { return platform::Ascii::equalsIgnoringCase(best->name, n); });
}

void UZipArchive::listFiles() {
    FileScope scope{*this};
    detectorEncoding();
    std::vector<Record> records;
    bool complete = readDirectory(&records, true);
    PZ_LOG_DEBUG(kLogClass, __func__, "{} entries read, placing them", records.size());
    for (const Record& r : records) {
        // A directory read whole may still be placed for a while: a cancel is heeded here too,
        // and what was placed before it stays.
        if (isCancelled()) {
            errorCancelOpertion();
            return;
        }
        if (!r.listed || r.ignored) continue;
        ZipEntry::Info info;
        info.filePos = {r.posInDirectory, r.number};
        info.crc = r.crc;
        info.compressedSize = r.compressedSize;
        info.uncompressedSize = r.uncompressedSize;
        info.compressionType = r.method;
        info.date = r.date;
        if (!placeEntry(ZipEntry::create(*r.listed, info))) return;
    }
    (void)complete;  // entries listed before a failure stay; the error tells the rest
}

bool UZipArchive::isEncrypted() {
    if (isCheckContainsPassword_) return isContainsPassword_;
    FileScope scope{*this};
    std::vector<Record> records;
    if (!readDirectory(&records, false)) return false;
    bool any = false;
    for (const Record& r : records) any = any || r.encrypted;
    isContainsPassword_ = any;
    isCheckContainsPassword_ = true;
    return any;
}

bool UZipArchive::checkPassword() {
    FileScope scope{*this};
    std::vector<Record> records;
    if (!readDirectory(&records, true)) return false;
    const Record* first = nullptr;
    for (const Record& r : records)
        if (r.encrypted && !r.isFolder) {
            first = &r;
            break;
        }
    if (!first) return true;
    LibArchiveReader reader;
    if (!openFile() || !reader.open(file_.get(), LibArchiveReader::Format::Zip, password_)) {
        errorFailedOpenFile();
        return false;
    }
    LibArchiveReader::Entry e;
    while (reader.next(&e) == LibArchiveReader::Next::Entry) {
        if (matchKey(e.rawName) != matchKey(first->rawName)) continue;
        std::vector<uint8_t> buffer(kBlock);
        uLong crc = crc32(0L, Z_NULL, 0);
        uint64_t total = 0;
        for (;;) {
            ssize_t n = reader.read(buffer.data(), buffer.size());
            if (n < 0) {
                errorArchive();
                return false;
            }
            if (n == 0) break;
            crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
            total += static_cast<uint64_t>(n);
        }
        bool crcApplies = !(first->method == kMethodAes && first->crc == 0);
        if (total != first->uncompressedSize || (crcApplies && crc != first->crc)) {
            errorArchive();
            return false;
        }
        setCorrectPwd(password_);
        return true;
    }
    errorArchive();
    return false;
}

// ---- Extraction ----

void UZipArchive::unArchivePath(const std::string& destination) {
    FileScope scope{*this};
    mutableExtractedPaths().clear();
    clearLeftOut();
    std::vector<Record> records;
    if (!readDirectory(&records, true)) return;
    std::vector<const Record*> chosen;
    std::vector<std::string> names;
    for (const Record& r : records) {
        if (r.ignored) continue;
        if (!r.name) {
            // A name that would leave the destination, or that cannot be read: skipped, reported.
            refuseEntry(reportName(r));
            continue;
        }
        chosen.push_back(&r);
        names.push_back(*r.name);
    }
    extract(chosen, names, destination, {});
}

void UZipArchive::unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) {
    unArchivePaths({entry}, destination);
}

void UZipArchive::unArchivePaths(const std::vector<std::shared_ptr<ZipEntry>>& entries,
                                 const std::string& destination) {
    for (const auto& entry : entries)
        if (!entry || entry->isRootEntry()) return unArchivePath(destination);
    FileScope scope{*this};
    mutableExtractedPaths().clear();
    clearLeftOut();
    // Names are read as the listing read them.
    if (!namesDetected_) detectorEncoding();
    // Every entry at or below a chosen one is read where the listing found it, never looked for
    // from the start of the directory: a selection costs as much as the entries it holds, however
    // many there are and however large the archive.
    std::vector<Record> records;
    std::vector<std::string> names;
    std::vector<TopFolder> topFolders;
    if (!findChosen(entries, &records, &names, &topFolders)) return;
    std::vector<const Record*> chosen;
    for (const Record& r : records) chosen.push_back(&r);
    extract(chosen, names, destination, topFolders);
}

bool UZipArchive::findChosen(const std::vector<std::shared_ptr<ZipEntry>>& entries, std::vector<Record>* records,
                             std::vector<std::string>* names, std::vector<TopFolder>* topFolders) {
    platform::MutexLock lock(handleLock());
    if (!openArchive()) return false;
    for (const auto& entry : entries) {
        const auto selection = EntrySelection::forEntry(*entry);
        if (!selection) {
            refuseEntry(treePath(*entry));
            continue;
        }
        if (const std::string top = selection->topFolder(); !top.empty()) topFolders->push_back({top, entry->date()});
        std::vector<const ZipEntry*> pending{entry.get()};
        while (!pending.empty()) {
            const ZipEntry& node = *pending.back();
            pending.pop_back();
            const auto& children = node.children();
            for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(it->get());
            if (isCancelled()) {
                errorCancelOpertion();
                closeArchive();
                return false;
            }
            // A folder made on the way while listing has no record of its own, and is made on the
            // way again by what lies below it.
            if (node.madeOnTheWay()) continue;
            const std::string listed = treePath(node);
            Record r;
            const auto& [posInDirectory, number] = node.getFilePos();
            unz64_file_pos pos{posInDirectory, number};
            if (unzGoToFilePos64(handle(zip_), &pos) == UNZ_OK && readCurrent(&r, true) && r.listed == listed) {
                if (!r.name) {
                    // Listed, never written: a ".." part or a zero byte in its name.
                    refuseEntry(listed);
                    continue;
                }
                names->push_back(selection->target(*r.name));
                records->push_back(std::move(r));
            } else if (node.isLeaf()) {
                // Not where the listing saw it: the archive changed since.
                PZ_LOG(kLogClass, "unArchivePaths", "{} is no longer at its place", listed);
                EntryScope left(*this, listed);
                errorArchive();
            }
        }
    }
    closeArchive();
    if (!entriesApart(*records)) {
        // The archive changed since it was listed, into a damaged one: nothing of it is written.
        records->clear();
        names->clear();
        topFolders->clear();
        return false;
    }
    return true;
}

void UZipArchive::extract(const std::vector<const Record*>& records, const std::vector<std::string>& names,
                          const std::string& destination, const std::vector<TopFolder>& topFolders) {
    resetProgress();
    ArchiveEntryWriter writer(destination);
    writer.setApplyItemDates(isArchiveFileTime_);
    if (!writer.open()) {
        errorFailedToCreateFile(destination);
        return;
    }
    uint64_t declared = 0;
    for (const Record* r : records)
        if (!r->isFolder) declared = DeclaredSize::add(declared, r->uncompressedSize);
    if (!writer.hasFreeSpace(declared)) {
        PZ_LOG(kLogClass, "extract", "{} bytes declared, not enough room in {}", declared, destination);
        errorNoSpace();
        return;
    }
    for (const auto& [folder, date] : topFolders) {
        if (auto st = writer.makeFolder(folder, 0, date); st != ArchiveEntryWriter::Status::Ok) {
            errorFromWriter(st, folder);
            return;
        }
    }

    // An entry whose data would run past the end of the file is damaged: left out, never read.
    std::vector<bool> visited(records.size(), false);
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i]->pastEnd && !records[i]->isFolder) {
            visited[i] = true;
            EntryScope scope(*this, reportName(*records[i]));
            errorArchive();
        }
    // Enciphered entries first: a wrong password stops the extraction before anything is written.
    std::vector<size_t> deferred;
    for (size_t i = 0; i < records.size(); ++i)
        if (!visited[i] && records[i]->needsLibArchive() && !records[i]->isFolder) deferred.push_back(i);
    bool go = deferred.empty() || extractDeferred(deferred, records, names, writer, visited);

    if (go) {
        platform::MutexLock lock(handleLock());
        if (openHandle()) {
            for (size_t i = 0; i < records.size() && go; ++i) {
                const Record& r = *records[i];
                if ((r.needsLibArchive() || r.pastEnd) && !r.isFolder) continue;
                if (isCancelled()) {
                    errorCancelOpertion();
                    break;
                }
                visited[i] = true;
                EntryScope scope(*this, reportName(r));
                go = extractPlain(r, names[i], writer);
            }
            closeArchive();
        }
    }
    writer.finish();
    mutableExtractedPaths() = writer.writtenPaths();
    // A failure that stopped the extraction partway left the files after it unwritten; a cancel
    // leaves out nothing (nothing of a cancelled extraction stays).
    const platform::Error* stopped = archiveError();
    if (stopped && stopped->code != archive_error::kCancelled &&
        std::find(visited.begin(), visited.end(), true) != visited.end())
        for (size_t i = 0; i < records.size(); ++i)
            if (!visited[i] && !records[i]->isFolder) leaveOut(reportName(*records[i]));
}

bool UZipArchive::extractPlain(const Record& r, const std::string& name, ArchiveEntryWriter& writer) {
    if (r.isFolder) {
        auto st = writer.makeFolder(name, r.mode, r.date);
        errorFromWriter(st, name);
        return true;
    }
    bool go = true;
    if (!r.isLink && extractWhole(r, name, writer, &go)) return go;
    unz64_file_pos pos{r.posInDirectory, r.number};
    if (unzGoToFilePos64(handle(zip_), &pos) != UNZ_OK || unzOpenCurrentFile(handle(zip_)) != UNZ_OK) {
        errorArchive();
        return false;
    }
    if (r.isLink) {
        std::string target(kMaxLinkTarget, '\0');
        int n = unzReadCurrentFile(handle(zip_), target.data(), static_cast<unsigned>(target.size()));
        int closed = unzCloseCurrentFile(handle(zip_));
        if (n < 0 || closed == UNZ_CRCERROR) {
            errorArchive();
            return true;
        }
        target.resize(static_cast<size_t>(n));
        if (target.empty()) return true;  // an empty target makes nothing
        auto text = linkTargetText(target, r.utf8);
        if (!text) {
            errorFailedToCreateFile(name);
            return true;
        }
        errorFromWriter(writer.makeLink(name, *text, r.date), name);
        return true;
    }
    ArchiveEntryWriter::Status st;
    auto file = writer.createFile(name, r.mode, r.date, r.uncompressedSize, &st);
    if (!file) {
        unzCloseCurrentFile(handle(zip_));
        errorFromWriter(st, name);
        return true;
    }
    std::vector<char>& buffer = buffer_;
    buffer.resize(kBlock);
    bool damaged = false;
    for (;;) {
        int n = unzReadCurrentFile(handle(zip_), buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            damaged = true;
            break;
        }
        if (n == 0) break;
        if (!file->write(buffer.data(), static_cast<size_t>(n))) break;
        addProgress(static_cast<uint64_t>(n));
        if (isCancelled()) {
            unzCloseCurrentFile(handle(zip_));
            file->discard();
            errorCancelOpertion();
            return false;
        }
    }
    int closed = unzCloseCurrentFile(handle(zip_));
    if (damaged || closed == UNZ_CRCERROR) {
        PZ_LOG(kLogClass, "extract", "damaged data in {}", name);
        file->discard();
        errorArchive();
        return true;
    }
    if (file->status() != ArchiveEntryWriter::Status::Ok) {
        auto failed = file->status();
        file->discard();
        errorFromWriter(failed, name);
        return failed != ArchiveEntryWriter::Status::WriteFailed;
    }
    if (file->written() != r.uncompressedSize) {
        file->discard();
        errorFailedToCreateFile(name);
        return true;
    }
    errorFromWriter(file->commit(), name);
    return true;
}

bool UZipArchive::extractWhole(const Record& r, const std::string& name, ArchiveEntryWriter& writer, bool* go) {
    const bool stored = r.method == 0 && r.compressedSize == r.uncompressedSize;
    if (!(stored || r.method == 8) || r.uncompressedSize > kWholeEntry || r.compressedSize > kWholeEntry) return false;
    // The entry's bytes as they stand in the archive (minizip checks its local header), read whole.
    unz64_file_pos pos{r.posInDirectory, r.number};
    int method = 0, level = 0;
    if (unzGoToFilePos64(handle(zip_), &pos) != UNZ_OK ||
        unzOpenCurrentFile2(handle(zip_), &method, &level, 1) != UNZ_OK)
        return false;
    // Read straight from the stream where the data starts (minizip seeks again before each read of
    // its own): reading through minizip would copy them once more and sum a CRC of them.
    const ZPOS64_T start = unzGetCurrentFileZStreamPos64(handle(zip_));
    unzCloseCurrentFile(handle(zip_));
    const auto packedSize = static_cast<size_t>(r.compressedSize);
    const auto size = static_cast<size_t>(r.uncompressedSize);
    packed_.resize(packedSize + 1);  // (one byte more: never an empty buffer)
    if (start == 0 || !stream_->seek(static_cast<int64_t>(start), ZLIB_FILEFUNC_SEEK_SET) ||
        stream_->read(packed_.data(), packedSize) != packedSize)
        return false;
    const unsigned char* data = packed_.data();
    if (!stored) {
        if (!inflater_) {
            libdeflate_decompressor* d = libdeflate_alloc_decompressor();
            if (!d) return false;
            inflater_.reset(d, libdeflate_free_decompressor);
        }
        unpacked_.resize(size + 1);  // (one byte more: never an empty buffer)
        size_t produced = 0;
        if (libdeflate_deflate_decompress(inflater_.get(), packed_.data(), packedSize, unpacked_.data(),
                                          unpacked_.size(), &produced) != LIBDEFLATE_SUCCESS ||
            produced != size)
            return false;
        data = unpacked_.data();
    }
    if (libdeflate_crc32(0, data, size) != r.crc) return false;

    ArchiveEntryWriter::Status st;
    auto file = writer.createFile(name, r.mode, r.date, r.uncompressedSize, &st);
    if (!file) {
        errorFromWriter(st, name);
        return true;
    }
    if (size > 0 && !file->write(data, size)) {
        const auto failed = file->status();
        file->discard();
        errorFromWriter(failed, name);
        *go = failed != ArchiveEntryWriter::Status::WriteFailed;
        return true;
    }
    addProgress(r.uncompressedSize);
    if (isCancelled()) {
        file->discard();
        errorCancelOpertion();
        *go = false;
        return true;
    }
    errorFromWriter(file->commit(), name);
    return true;
}

bool UZipArchive::extractDeferred(const std::vector<size_t>& which, const std::vector<const Record*>& records,
                                  const std::vector<std::string>& names, ArchiveEntryWriter& writer,
                                  std::vector<bool>& visited) {
    // Records waiting for their data, by raw name (several records may share one).
    std::multimap<std::string, size_t> waiting;
    for (size_t i : which) waiting.emplace(matchKey(records[i]->rawName), i);
    // What libarchive cannot reach is left out and named, each as damaged; the entries minizip
    // reads are extracted all the same.
    auto leaveOutWaiting = [&] {
        for (auto& [raw, index] : waiting) {
            visited[index] = true;
            EntryScope scope(*this, reportName(*records[index]));
            errorArchive();
        }
        waiting.clear();
        return true;
    };
    LibArchiveReader reader;
    if (!openFile() || !reader.open(file_.get(), LibArchiveReader::Format::Zip, password_)) {
        PZ_LOG(kLogClass, "extract", "libarchive cannot open {}", filePath_);
        return leaveOutWaiting();
    }
    std::vector<char> buffer(kBlock);
    LibArchiveReader::Entry e;
    while (!waiting.empty()) {
        auto next = reader.next(&e);
        if (next == LibArchiveReader::Next::End) break;
        if (next == LibArchiveReader::Next::Failed) {
            PZ_LOG(kLogClass, "extract", "libarchive: {}", reader.errorString());
            return leaveOutWaiting();
        }
        if (isCancelled()) {
            errorCancelOpertion();
            return false;
        }
        auto range = waiting.equal_range(matchKey(e.rawName));
        auto match = waiting.end();
        for (auto it = range.first; it != range.second; ++it)
            if (!e.sizeKnown || records[it->second]->uncompressedSize == e.size) {
                match = it;
                break;
            }
        if (match == waiting.end()) continue;
        size_t index = match->second;
        waiting.erase(match);
        const Record& r = *records[index];
        const std::string& name = names[index];
        visited[index] = true;
        EntryScope scope(*this, reportName(r));
        if (r.isLink || e.isLink) {
            std::string target = e.linkTarget;
            if (target.empty()) {
                target.assign(kMaxLinkTarget, '\0');
                ssize_t n = reader.read(target.data(), target.size());
                if (n < 0) {
                    errorArchive();
                    continue;
                }
                target.resize(static_cast<size_t>(n));
            }
            if (target.empty()) continue;
            auto text = linkTargetText(target, r.utf8);
            if (!text) {
                errorFailedToCreateFile(name);
                continue;
            }
            errorFromWriter(writer.makeLink(name, *text, r.date), name);
            continue;
        }
        ArchiveEntryWriter::Status st;
        auto file = writer.createFile(name, r.mode, r.date, r.uncompressedSize, &st);
        if (!file) {
            errorFromWriter(st, name);
            continue;
        }
        uLong crc = crc32(0L, Z_NULL, 0);
        bool failed = false;
        for (;;) {
            ssize_t n = reader.read(buffer.data(), buffer.size());
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0) break;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
            if (!file->write(buffer.data(), static_cast<size_t>(n))) break;
            addProgress(static_cast<uint64_t>(n));
            if (isCancelled()) {
                file->discard();
                errorCancelOpertion();
                return false;
            }
        }
        bool crcApplies = !(r.method == kMethodAes && r.crc == 0);
        if (failed || (file->status() == ArchiveEntryWriter::Status::Ok && crcApplies && crc != r.crc)) {
            PZ_LOG(kLogClass, "extract", "cannot decode {}: {}", name, reader.errorString());
            file->discard();
            errorArchive();
            // A wrong password: nothing further is trusted. Damaged data of a plain entry leaves
            // that entry out, as the entries minizip reads do.
            if (r.encrypted) return false;
            continue;
        }
        if (file->status() != ArchiveEntryWriter::Status::Ok || file->written() != r.uncompressedSize) {
            auto status = file->status() == ArchiveEntryWriter::Status::Ok ? ArchiveEntryWriter::Status::WriteFailed
                                                                           : file->status();
            file->discard();
            errorFromWriter(status, name);
            continue;
        }
        errorFromWriter(file->commit(), name);
        setCorrectPwd(password_);
    }
    for (auto& [raw, index] : waiting) {
        visited[index] = true;
        EntryScope scope(*this, reportName(*records[index]));
        errorFailedToCreateFile(names[index]);
    }
    return true;
}
