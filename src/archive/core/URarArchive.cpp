/*
 * Lists and extracts rar archives by walking them with libarchive while RarHeaders, read from the
 * same volumes, supplies encryption marks, checksums and declared sizes. Listing runs a first walk
 * to detect the name encoding and a second to fill the tree, keeping one cleaned name per entry in
 * listedNames_. Extraction scans the headers afresh, uses those names to add up the size of the
 * chosen entries, then writes in a single walk. The two sources are paired by position: the entry
 * at index n belongs to the header at index n, so each entry must be counted, even one that is
 * skipped.
 */
#include "archive/core/URarArchive.h"
#include "platform/foundation/Ascii.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <regex>
#include <unordered_map>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "archive/core/ArchiveError.h"
#include "archive/core/DeclaredSize.h"
#include "archive/core/EntrySelection.h"
#include "archive/core/ZipEntry.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"

namespace {

constexpr const char* kLogClass = "URarArchive";

}  // namespace

URarArchive::URarArchive(std::string filePath, std::shared_ptr<ZipEntry> rootEntry,
                         std::weak_ptr<IActionProgress> action, std::optional<std::string> password,
                         uint64_t fileEncoding)
    : ArchiveBase(std::move(filePath), std::move(rootEntry), std::move(action), std::move(password), fileEncoding) {}

// ---- Volumes ----

std::vector<std::string> URarArchive::volumePaths(const std::string& path) {
    // Two naming schemes are known: "x.part1.rar", "x.part2.rar" and so on, where the set is built
    // from part 1 whichever part was given, and "x.rar", "x.r00", "x.r01", where the given file
    // comes first. Either way the first missing volume ends the set.
    std::vector<std::string> out;
    std::string folder = FileUtil::getFileDirectory(path);
    std::string name = FileUtil::getFileName(path);
    std::string prefix = folder.empty() ? std::string() : folder + "/";
    static const std::regex partPattern(R"(^(.*)\.part([0-9]+)\.(rar)$)", std::regex::icase);
    std::smatch m;
    if (std::regex_match(name, m, partPattern)) {
        const std::string stem = m[1].str();
        const std::string ext = m[3].str();
        const size_t width = m[2].str().size();
        for (unsigned n = 1; n < 100000; ++n) {
            std::string digits = std::to_string(n);
            // Numbers are padded to the width of the given name: "x.part03.rar" looks for 01, 02
            // up to 99, then 100 without padding, while "x.part1.rar" goes from 9 to 10.
            if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
            std::string part = prefix + stem + ".part" + digits + "." + ext;
            if (!platform::FileStatus::leadsToFile(part)) break;
            out.push_back(part);
        }
        // Part 1 missing: the file alone, so that its own error tells what is wrong.
        if (out.empty()) out.push_back(path);
        return out;
    }
    out.push_back(path);
    std::string ext = FileUtil::getFileExtension(name);
    std::string lower = ext;
    lower = platform::Ascii::lowered(lower);
    if (lower != "rar") return out;
    // The extension has just been found to spell "rar", so its first character exists. Its case
    // decides for all the volumes: "x.RAR" is followed by "x.R00".
    const bool upper = std::isupper(static_cast<unsigned char>(ext[0])) != 0;
    std::string stem = prefix + FileUtil::getFileNameNoExtension(name);
    // The order is r00 to r99, then s00, and so on up to z99: nine letters of a hundred, at most
    // 900 volumes after the first.
    for (char letter = 'r'; letter <= 'z'; ++letter) {
        for (int n = 0; n < 100; ++n) {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, ".%c%02d", upper ? platform::Ascii::toUpper(letter) : letter, n);
            std::string part = stem + suffix;
            if (!platform::FileStatus::leadsToFile(part)) return out;
            out.push_back(part);
        }
    }
    return out;
}

// ---- Headers ----

const RarHeaders& URarArchive::headers() {
    // The scan is kept for later calls, except one that was cancelled: it holds only part of the
    // headers and is made again. The reference returned lasts until headers_ is next assigned.
    if (!headers_ || headers_->cancelled)
        headers_ = RarHeaders::scan(volumePaths(filePath_), [] { return isCancelled(); });
    return *headers_;
}

// Only ever sets the mark, so what the reader itself reported stays. For other formats it returns
// before headers() can start a scan.
void URarArchive::applyRar5Encryption(const LibArchiveReader& reader, LibArchiveReader::Entry& entry) {
    if (!reader.isRar5()) return;
    if (headers().encryptedNames.count(entry.rawName)) entry.encrypted = true;
}

const RarHeaders::File* URarArchive::headerOf(const RarHeaders& headers, size_t index,
                                              const LibArchiveReader::Entry& entry) {
    // Gives the header at the entry's position only if the two agree, since a checksum from the
    // wrong header would condemn good data. The size is compared when the entry knows it, the raw
    // name for RAR 5 only. The pointer leads into `headers.files` and lasts no longer than that.
    if (index >= headers.files.size()) return nullptr;
    const RarHeaders::File& file = headers.files[index];
    if (file.folder || !file.complete || (entry.sizeKnown && file.size != entry.size) ||
        (headers.rar5 && file.rawName != entry.rawName))
        return nullptr;
    return &file;
}

// ---- Opening and names ----

bool URarArchive::openArchive(LibArchiveReader& reader) {
    // Starts each walk with a clean error and progress. On false the error is already recorded, so
    // callers simply return.
    clearError();
    resetProgress();
    if (!reader.open(volumePaths(filePath_), LibArchiveReader::Format::Rar, password_)) {
        errorFailedOpenFile();
        return false;
    }
    return true;
}

std::optional<std::string> URarArchive::nameText(const LibArchiveReader::Entry& entry, bool rar5) const {
    // RAR 5 names are tried as UTF-8 first unless an encoding was set by hand. Bytes that do not
    // decode fall through to the general conversion.
    if (rar5 && fileEncoding_ == kNoFileEncoding)
        if (auto text = EncodingUtil::decode(reinterpret_cast<const uint8_t*>(entry.rawName.data()),
                                             entry.rawName.size(), EncodingUtil::kUTF8Encoding))
            return text;
    return charToNSString(entry.rawName.data(), entry.rawName.size());
}

std::optional<std::string> URarArchive::readName(const LibArchiveReader& reader, const LibArchiveReader::Entry& entry) {
    auto text = nameText(entry, reader.isRar5());
    // The set holds raw names, so the lookup uses the stored bytes, while the conversion works on
    // the decoded text.
    if (text && reader.isRar5() && headers().windowsNames.count(entry.rawName))
        text = ArchiveEntryWriter::fromDriveSystem(*text);
    return text;
}

void URarArchive::errorEnciphered() {
    // Setting the flag along with the error lets isEncrypted() answer later without opening the
    // archive.
    containsPassowrd_ = true;
    errorArchive("Enciphered rar archive");
}

void URarArchive::errorForFailedHeader(const LibArchiveReader& reader) {
    PZ_LOG(kLogClass, "header", "{}: {}", filePath_, reader.errorString());
    // The headers are scanned only if the reader has not already said that they are enciphered.
    const bool rar5Enciphered = !reader.headersEncrypted() && headers().headersEncrypted;
    if (reader.headersEncrypted() || rar5Enciphered) errorEnciphered();
    else errorArchive();
}

void URarArchive::detectorEncoding() {
    LibArchiveReader reader;
    if (!openArchive(reader)) return;
    LibArchiveReader::Entry e;
    // The limit is tested before the next entry is read, so the last name added may go past it.
    while (encodingData_.size() <= kEncodingDataLimit && reader.next(&e) == LibArchiveReader::Next::Entry) {
        if (isCancelled()) {
            errorCancelOpertion();
            break;
        }
        if (reader.isRar5()) break;  // UTF-8 by definition: nothing to detect
        appendDataToEncodingData(e.rawName.data(), e.rawName.size());
    }
    reader.close();
    convertDetectorEncoding();
}

// ---- Listing ----

void URarArchive::listFiles() {
    PZ_LOG_DEBUG(kLogClass, __func__, "{}", filePath_);
    listedNames_.clear();
    detectorEncoding();
    LibArchiveReader reader;
    if (!openArchive(reader)) return;
    // Reset only once the archive is open: a listing that fails to open leaves the earlier answer
    // as it was.
    containsPassowrd_ = false;
    uint64_t count = 0;
    LibArchiveReader::Entry e;
    for (;;) {
        auto next = reader.next(&e);
        if (next == LibArchiveReader::Next::End) break;
        if (next == LibArchiveReader::Next::Failed) {
            if (!isCancelled()) errorForFailedHeader(reader);
            break;
        }
        // A cancelled listing keeps what it found and says nothing.
        if (isCancelled()) break;
        // The entries placed before the limit was passed stay in the tree.
        if (++count > kMaxEntries) {
            PZ_LOG(kLogClass, "listFiles", "more than {} entries", kMaxEntries);
            errorArchive();
            break;
        }
        // Must come before the mark is read, as it completes what the reader tells about RAR 5
        // entries.
        applyRar5Encryption(reader, e);
        if (e.encrypted) containsPassowrd_ = true;
        auto text = readName(reader, e);
        // One slot per entry, empty when there is no clean name, so that indexes keep matching
        // those of the headers. declaredTotal() relies on this.
        listedNames_.push_back(text ? ArchiveEntryWriter::cleanName(*text, e.isFolder) : std::nullopt);
        // A name can be listed without being clean: such an entry shows in the tree but is refused
        // when extracted.
        auto name = text ? ArchiveEntryWriter::listedName(*text, e.isFolder) : std::nullopt;
        if (!name) {
            PZ_LOG(kLogClass, "listFiles", "name not listed: {}", text.value_or(reportedName(e.rawName)));
            continue;
        }
        ZipEntry::Info info;
        info.uncompressedSize = e.size;
        info.date = e.date;
        if (e.isLink) info.aliasTargetPath = e.linkTarget;
        if (!placeEntry(ZipEntry::create(*name, info))) break;
    }
    // Enciphered data does not keep the names from being listed, so the error waits until the walk
    // is over.
    if (containsPassowrd_) errorEnciphered();
    isContainsPassword_ = containsPassowrd_;
    isCheckContainsPassword_ = true;
}

bool URarArchive::isEncrypted() {
    // Uses the answer of a listing or an earlier check when there is one. Otherwise the archive is
    // walked up to the first enciphered entry.
    if (isCheckContainsPassword_ || containsPassowrd_) return containsPassowrd_;
    LibArchiveReader reader;
    if (!openArchive(reader)) return false;
    bool any = false;
    LibArchiveReader::Entry e;
    for (;;) {
        auto next = reader.next(&e);
        if (next == LibArchiveReader::Next::End) break;
        if (next == LibArchiveReader::Next::Failed) {
            if (isCancelled()) {
                errorCancelOpertion();
                // Leaves without marking the check as done, so a cancelled answer is not
                // remembered and the next call walks again.
                return false;
            }
            // A header that cannot be read counts as encryption only when the headers are known to
            // be enciphered; other damage gives false.
            any = reader.headersEncrypted() || headers().headersEncrypted;
            break;
        }
        if (isCancelled()) {
            errorCancelOpertion();
            return false;
        }
        applyRar5Encryption(reader, e);
        if (e.encrypted) {
            any = true;
            break;
        }
    }
    containsPassowrd_ = any;
    isContainsPassword_ = any;
    isCheckContainsPassword_ = true;
    return any;
}

// ---- Extraction ----

// What an extraction takes: every entry, or the chosen ones (a folder with all below it, a file),
// each named below the destination relative to its chosen entry's own folder. Names are looked up,
// not compared one chosen entry after the other: a selection of thousands costs one walk.
struct URarArchive::Choice {
    // True until the first add(), so a Choice to which nothing was added takes the whole archive.
    bool whole = true;
    struct Chosen {
        EntrySelection selection;
        std::string fileName;  // the entry's name, for the record when it is not found
        std::optional<platform::Date> date;
        bool found = false;
    };
    std::vector<Chosen> chosen;
    // Holds indexes rather than pointers, because `chosen` may move its elements as it grows.
    std::unordered_map<std::string, size_t> byPath;  // listed path ("a/b/" for a folder) -> chosen

    void add(EntrySelection selection, std::string fileName, std::optional<platform::Date> date) {
        whole = false;
        if (byPath.count(selection.path)) return;  // chosen twice: extracted once
        // The path is copied and the index taken before the selection is moved into `chosen`,
        // where it lands at exactly that index.
        byPath.emplace(selection.path, chosen.size());
        chosen.push_back({std::move(selection), std::move(fileName), std::move(date), false});
    }

    // The chosen entry that takes the archive's name `name` (as listed or cleaned); none when none.
    std::optional<size_t> which(const std::string& name) const {
        // A chosen file must match the full name. Folders are then tried from the outermost in:
        // "a/b/c.txt" looks up "a/", then "a/b/", so the outer one wins if both were chosen. The
        // cost is one lookup per level, however many entries are chosen.
        if (auto it = byPath.find(name); it != byPath.end() && !chosen[it->second].selection.folder) return it->second;
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            if (auto it = byPath.find(name.substr(0, slash + 1));
                it != byPath.end() && chosen[it->second].selection.folder)
                return it->second;
        return std::nullopt;
    }
    // Asks without marking anything as found, unlike take(), so it can serve for counting sizes
    // and naming what was left out.
    bool takes(const std::string& name) const { return whole || which(name).has_value(); }
    // The name the entry `name` (cleaned) gets below the destination; none when it is not taken,
    // "" when nothing is made for it (the chosen folder's own parent).
    std::optional<std::string> take(const std::string& name) {
        if (whole) return name;
        const auto i = which(name);
        if (!i) return std::nullopt;
        // Marked as soon as any entry falls under the choice, whether or not it can then be
        // written.
        chosen[*i].found = true;
        return chosen[*i].selection.target(name);
    }
};

void URarArchive::unArchivePath(const std::string& destination) {
    mutableExtractedPaths().clear();
    clearLeftOut();
    Choice all;
    // The record says how it went.
    (void)extract(destination, all);
}

void URarArchive::unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) {
    unArchivePaths({entry}, destination);
}

void URarArchive::unArchivePaths(const std::vector<std::shared_ptr<ZipEntry>>& entries,
                                 const std::string& destination) {
    // A single null or root entry turns the request into a whole extraction, whatever else was
    // chosen.
    for (const auto& entry : entries)
        if (!entry || entry->isRootEntry()) return unArchivePath(destination);
    mutableExtractedPaths().clear();
    // Cleared before the loop, which may itself refuse entries and record their names.
    clearLeftOut();
    Choice choice;
    for (const auto& entry : entries) {
        auto selection = EntrySelection::forEntry(*entry);
        if (!selection) {
            refuseEntry(entry->name());
            continue;
        }
        choice.add(std::move(*selection), entry->name(), entry->date());
    }
    // Needed because an empty Choice still means the whole archive: if every entry was refused,
    // going on would extract everything.
    if (choice.chosen.empty()) return;
    // After a walk that was cut short, an entry not met may still be in the archive, so none is
    // reported missing.
    if (!extract(destination, choice)) return;
    // A chosen entry that the whole walk did not meet is no longer in the archive under its name.
    for (const auto& c : choice.chosen) {
        if (c.found) continue;
        EntryScope left(*this, c.selection.path);
        errorFailedToCreateFile(c.fileName);
    }
}

uint64_t URarArchive::declaredTotal(const Choice& choice) const {
    // Reads headers_ directly, so extract() must have scanned before calling this.
    if (choice.whole) return headers_->declaredTotal();
    // The names the listing read, entry by entry, with the sizes the headers declare now; an archive
    // that no longer holds what was listed counts whole.
    if (listedNames_.size() != headers_->files.size()) {
        PZ_LOG(kLogClass, "declaredTotal", "{} entries listed, {} now: the whole archive counts", listedNames_.size(),
               headers_->files.size());
        return headers_->declaredTotal();
    }
    // Folders and entries without a clean name add nothing, since no data is written for them. For
    // a choice of one 10-byte file beside an unchosen one of 500 bytes the total is 10.
    uint64_t total = 0;
    for (size_t i = 0; i < listedNames_.size(); ++i)
        if (!headers_->files[i].folder && listedNames_[i] && choice.takes(*listedNames_[i]))
            total = DeclaredSize::add(total, headers_->files[i].size);
    return total;
}

// Returns true only when the walk reached the end of the archive and no failed write stopped it.
// Entries that were refused, enciphered or without a matching header are recorded but do not make
// it false.
bool URarArchive::extract(const std::string& destination, Choice& choice) {
    PZ_LOG_DEBUG(kLogClass, __func__, "{} into {}", filePath_, destination);
    // The CRCs and hashes of the archive as it is now, each file's data checked against its own,
    // and the sizes every entry declares, counted before anything is written.
    headers_ = RarHeaders::scan(volumePaths(filePath_), [] { return isCancelled(); });
    // With headers cut short, later entries would find nothing to be checked against and would
    // pass for damaged, so the extraction ends here.
    if (headers_->cancelled) {
        errorCancelOpertion();
        return false;
    }
    LibArchiveReader reader;
    if (!openArchive(reader)) return false;
    ArchiveEntryWriter writer(destination);
    writer.setApplyItemDates(isArchiveFileTime_);
    if (!writer.open()) {
        errorFailedToCreateFile(destination);
        return false;
    }
    if (const uint64_t declared = declaredTotal(choice); !writer.hasFreeSpace(declared)) {
        PZ_LOG(kLogClass, "extract", "{} bytes declared, not enough room in {}", declared, destination);
        errorNoSpace();
        return false;
    }
    // Chosen folders are made ahead of the walk with the dates from the tree, so one that turns
    // out to be empty exists too.
    for (const auto& c : choice.chosen) {
        const std::string top = c.selection.topFolder();
        if (top.empty()) continue;
        if (auto st = writer.makeFolder(top, 0, c.date); st != ArchiveEntryWriter::Status::Ok) {
            errorFromWriter(st, top);
            return false;
        }
    }
    // Set once a failed write stopped the writing: every entry after it that was to be written is
    // named as left out, and nothing more is written.
    bool stopped = false;
    bool walkedAll = false;
    uint64_t count = 0;
    LibArchiveReader::Entry e;
    for (;;) {
        auto next = reader.next(&e);
        if (next == LibArchiveReader::Next::End) {
            walkedAll = true;
            break;
        }
        // Asked before a failed read is looked at, so that a cancelled walk is recorded as a
        // cancel and not as a damaged archive.
        if (isCancelled()) {
            // A cancel names nothing: nothing of a cancelled extraction stays.
            errorCancelOpertion();
            break;
        }
        if (next == LibArchiveReader::Next::Failed) {
            // After a failed write that failure remains the recorded error; a bad header met while
            // only naming the rest does not replace it.
            if (!stopped) errorForFailedHeader(reader);
            break;
        }
        // Taken before the count goes up, so the first entry has index 0 like the first header.
        // Entries skipped further down have been counted by then.
        const size_t index = count;
        if (++count > kMaxEntries) {
            errorArchive();
            break;
        }
        auto text = readName(reader, e);
        auto listed = text ? ArchiveEntryWriter::listedName(*text, e.isFolder) : std::nullopt;
        auto clean = text ? ArchiveEntryWriter::cleanName(*text, e.isFolder) : std::nullopt;
        // The walk goes on only to name the files that were still to come; folders are not named.
        if (stopped) {
            if (!e.isFolder && (clean ? choice.takes(*clean) : listed && choice.takes(*listed)))
                leaveOut(listed.value_or(clean.value_or(reportedName(e.rawName))));
            continue;
        }
        // take() is called for refused entries as well, so a chosen one counts as found and is not
        // also reported missing.
        if (!clean) {
            // A name that would leave the destination, or that cannot be read: skipped, reported.
            if (listed ? choice.take(*listed).has_value() : choice.whole)
                refuseEntry(listed.value_or(text.value_or(reportedName(e.rawName))));
            continue;
        }
        auto target = choice.take(*clean);
        if (!target || target->empty()) continue;
        // Ties the errors recorded during the rest of this round to the entry, so it has to stand
        // before the first of them.
        EntryScope scope(*this, *clean);
        applyRar5Encryption(reader, e);
        if (e.encrypted) {
            errorEnciphered();
            continue;
        }
        if (e.isFolder) {
            // The status is handed over unchecked, success included. The mask drops the file type
            // and keeps the permission and special bits: 040755 becomes 0755.
            errorFromWriter(writer.makeFolder(*target, e.mode & 07777, e.date), *target);
            continue;
        }
        if (e.isLink) {
            errorFromWriter(writer.makeLink(*target, e.linkTarget, e.date), *target);
            continue;
        }
        // Comes after folders and links have been dealt with: headerOf() gives nothing for a
        // folder, and a link has no data to check here.
        const RarHeaders::File* header = headerOf(*headers_, index, e);
        if (!header) {
            // Data that cannot be checked is taken for damaged.
            PZ_LOG(kLogClass, "extract", "no header to check {} against", *clean);
            errorArchive();
            continue;
        }
        // Room is checked again for each file, as the check before the walk holds only for that
        // moment.
        if (!writer.hasFreeSpace(e.size)) {
            // The room went while extracting (something else filled the disk).
            errorNoSpace();
            stopped = true;
            continue;
        }
        ArchiveEntryWriter::Status st;
        // UINT64_MAX stands for a size the entry does not know.
        auto file = writer.createFile(*target, e.mode & 07777, e.date, e.sizeKnown ? e.size : UINT64_MAX, &st);
        if (!file) {
            errorFromWriter(st, *target);
            // A file that cannot be created costs only itself, while a failed write below stops
            // all further writing.
            continue;
        }
        // Data is pulled from the reader and checked against the header's CRC and BLAKE2sp hash,
        // either of which may be absent.
        if (!writeEntryData([&](void* buffer, size_t length) { return reader.read(buffer, length); }, *file, e.size,
                            e.sizeKnown, *target, header->crc, header->blake2sp)) {
            if (isCancelled()) break;
            stopped = true;
        }
    }
    // Runs however the loop ended, and before the written paths are taken over, so a partial
    // extraction is closed off and reported too.
    writer.finish();
    mutableExtractedPaths() = writer.writtenPaths();
    return walkedAll && !stopped;
}
