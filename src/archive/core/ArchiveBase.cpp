/*
 * Holds what the archive readers share: decoding of names, dates, error records, progress, and the
 * checked copying of one entry's data into a file. For names, raw bytes are gathered first, then
 * convertDetectorEncoding picks the encoding that charToNSString uses from then on. Each error
 * passes through setError, which replaces the previous one and, while an EntryScope is open, also
 * records that entry as left out. Extracting several entries runs the single-entry method for each
 * and merges the results. Cancellation is polled from the current thread between steps.
 */
#include "archive/core/ArchiveBase.h"

#include <blake2.h>
#include <zlib.h>

#include <array>
#include <cstdio>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/DateUtil.h"
#include "Common/Utils/text/DetectorCharacter.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "Common/Utils/text/StringUtil.h"
#include "archive/core/ArchiveError.h"
#include "archive/core/ZipEntry.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Utf.h"

namespace {
constexpr const char* kLogClass = "ArchiveBase";
}

// A missing password and an empty one are the same from here on. encoding_ starts as UTF-8, so
// names can be decoded even when detection never runs or finds nothing.
ArchiveBase::ArchiveBase(std::string filePath, std::shared_ptr<ZipEntry> rootEntry,
                         std::weak_ptr<IActionProgress> action, std::optional<std::string> password,
                         uint64_t fileEncoding)
    : filePath_(std::move(filePath)),
      rootEntry_(std::move(rootEntry)),
      password_(password.value_or("")),
      encoding_(EncodingUtil::convertStringToNSStringEncoding(std::string("utf-8"))),
      fileEncoding_(fileEncoding),
      actionDelegate_(std::move(action)) {
    ArchiveBase::initParameter();
}

// This is the base from which getDateWithInterval counts.
void ArchiveBase::initParameter() { relativeDate_ = dateFor1980(); }

void ArchiveBase::setPassword(const std::string& password) { password_ = password; }

void ArchiveBase::unArchivePaths(const std::vector<std::shared_ptr<ZipEntry>>& entries,
                                 const std::string& destination) {
    // Each unArchivePath call may replace error_, so the first error is held aside and put back at
    // the end, together with its errorOnlyNamesOne flag. The merge counts on each call starting
    // its own extractedPaths_ and leftOut_ afresh; otherwise earlier entries would be added twice.
    std::optional<platform::Error> first;
    bool firstOnlyNamesOne = false;
    std::vector<std::string> written;
    LeftOut leftOut;
    for (const auto& entry : entries) {
        if (isCancelled()) {
            // A cancel does not hide an earlier error: that one is restored after the loop.
            if (!first) errorCancelOpertion();
            break;
        }
        unArchivePath(entry, destination);
        if (!first && error_) {
            first = error_;
            firstOnlyNamesOne = leftOut_.errorOnlyNamesOne;
        }
        written.insert(written.end(), extractedPaths_.begin(), extractedPaths_.end());
        // The names stop at kNamed but the count does not, so count can be larger than the list.
        for (const std::string& name : leftOut_.names)
            if (leftOut.names.size() < LeftOut::kNamed) leftOut.names.push_back(name);
        leftOut.count += leftOut_.count;
    }
    if (first) error_ = first;
    extractedPaths_ = std::move(written);
    leftOut.errorOnlyNamesOne = first && firstOnlyNamesOne;
    leftOut_ = std::move(leftOut);
}

// ---- Ignore rule ----

bool ArchiveBase::isIgnore(const std::string& name) {
    // The two file names must match the last path component exactly. The folder test needs its
    // slash: a/__MACOSX/b is ignored, a bare __MACOSX is not.
    const std::string last = FileUtil::getFileName(name);
    if (last == ".DS_Store" || last == "Thumbs.db") return true;
    return name.find("__MACOSX/") != std::string::npos;
}

// ---- Scratch folders ----

std::string ArchiveBase::tempRootDirectory() { return FileUtil::tempBundleIdDirectory(); }

// Each call makes a new folder with its own UUID. An empty result means that there is none, so
// callers must test it before building paths on it.
std::string ArchiveBase::tempItemDirectory() {
    std::string root = tempRootDirectory();
    if (root.empty()) return {};
    std::string path = root + "/" + StringUtil::stringWithUUID();
    if (!FileUtil::createFolder(path)) return {};
    return path;
}

// ---- Dates ----

std::optional<platform::Date> ArchiveBase::dateFromFields(int year, int month0, int day, int hour, int minute,
                                                          int second) {
    // Months count from 0. Second 60 is let in for leap seconds and written as 59 below. The day
    // is checked only against 31, so 30 February passes here and is left to the formatter.
    if (month0 < 0 || month0 > 11 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60)
        return std::nullopt;
    // The entries of one archive mostly share a handful of dates (files made together), and a
    // parse through the formatter costs microseconds each: the dates met last are kept beside the
    // formatter that read them, so an answer from the table is the one the formatter gave.
    struct Recent {
        uint64_t key = ~uint64_t{0};  // no fields pack to this
        std::optional<platform::Date> date;
    };
    thread_local std::array<Recent, 64> recent;
    // Each field has bits of its own: seconds from bit 0, minutes from 8, hours from 16, days from
    // 21, months from 26 and the year from 32. Different fields therefore give different keys.
    // Bits 6 and 7 stay zero, which is why the all-ones key marks an empty slot.
    const uint64_t key = (uint64_t{static_cast<uint32_t>(year)} << 32) | (uint64_t(month0) << 26) |
                         (uint64_t(day) << 21) | (uint64_t(hour) << 16) | (uint64_t(minute) << 8) | uint64_t(second);
    // The shift by 58 leaves the top 6 bits, 0 to 63, matching the 64 slots. Two dates may share a
    // slot; the full key is compared, so the cost is one more parse and not a wrong date.
    Recent& slot = recent[(key * 0x9E3779B97F4A7C15ull) >> 58];
    if (slot.key == key) return slot.date;
    char text[32];
    // Even the longest int year takes 11 characters, and the rest 15, so 26 and the closing zero
    // fit into 32.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month0 + 1, day, hour, minute,
                  second > 59 ? 59 : second);
    thread_local DateFormatter formatter(DateUtil::kDateTimePattern);
    // A failed parse is kept as well, so the same bad fields are not parsed again while they hold
    // the slot.
    slot.date = formatter.dateFromString(text);
    slot.key = key;
    return slot.date;
}

platform::Date ArchiveBase::dateFor1980() {
    // The fallback is 3652 days of 86400 seconds after 1970, two leap days included.
    return dateFromFields(1980, 0, 1, 0, 0, 0).value_or(platform::Date(315532800));
}

platform::Date ArchiveBase::dateFor1970() { return platform::Date(0); }

std::optional<platform::Date> ArchiveBase::getDateWithInterval(int64_t seconds) const {
    // Zero means that no date was stored, not the base date itself. An interval of 86400 gives the
    // day after the base.
    if (seconds == 0) return std::nullopt;
    return relativeDate_.dateByAddingTimeInterval(static_cast<double>(seconds));
}

// ---- Names ----

void ArchiveBase::appendDataToEncodingData(const char* bytes, size_t length) {
    if (!bytes || length == 0) return;
    encodingData_.insert(encodingData_.end(), bytes, bytes + length);
}

void ArchiveBase::convertDetectorEncoding() {
    // Without this return the doubling below would never end, since twice nothing is still
    // nothing.
    if (encodingData_.empty()) return;
    // The detector needs some text to judge; a short name is repeated until there is enough.
    while (encodingData_.size() < 100) {
        // Inserting a vector's own range into itself is not allowed, hence the copy. A 7-byte name
        // grows to 14, 28, 56 and then 112 bytes.
        std::vector<uint8_t> copy = encodingData_;
        encodingData_.insert(encodingData_.end(), copy.begin(), copy.end());
    }
    auto candidates = DetectorCharacter::detectorDataEncoding(encodingData_);
    if (candidates && !candidates->empty()) {
        if (auto name = EncodingUtil::detectWithCharsetsRetrunCharset(*candidates, encodingData_)) {
            encodingName_ = *name;
            encoding_ = EncodingUtil::convertStringToNSStringEncoding(*name);
        }
    }
    // Emptied so that a later detection does not judge by these names too.
    encodingData_.clear();
    encodingData_.shrink_to_fit();
}

std::optional<std::string> ArchiveBase::charToNSString(const char* bytes, size_t length) const {
    if (!bytes) return std::nullopt;
    // A name ending in a zero byte is read up to its first zero byte.
    size_t n = length;
    // The scan cannot run past the buffer, because the last byte is known to be zero. Five bytes
    // holding abc and two zeros give 3; a zero in the middle alone leaves the length as it is.
    if (n > 0 && bytes[n - 1] == '\0') n = std::char_traits<char>::length(bytes);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    // The order is the caller's encoding, then the detected one, then a guess from this name
    // alone.
    if (fileEncoding_ != kNoFileEncoding)
        if (auto text = EncodingUtil::decode(data, n, fileEncoding_)) return text;
    if (auto text = EncodingUtil::decode(data, n, encoding_)) return text;
    return DetectorCharacter::detectorForCChar(bytes, n);
}

// ---- Errors ----

void ArchiveBase::setError(int64_t code, const std::string& description) {
    // Cleared for each new error; errorFailedToCreateFile sets it again afterwards, so its order
    // after setError matters.
    leftOut_.errorOnlyNamesOne = false;
    // One entry counts once, however many errors it raises. A cancel does not count, as it says
    // nothing about the entry.
    if (currentEntry_ && !currentEntryLeftOut_ && code != archive_error::kCancelled) {
        leaveOut(*currentEntry_);
        currentEntryLeftOut_ = true;
    }
    platform::Error e;
    e.domain = archive_error::kDomain;
    e.code = code;
    e.userInfo = platform::Value::Dictionary{{archive_error::kLocalizedDescriptionKey, description}};
    error_ = std::move(e);
}

void ArchiveBase::errorFailedOpenFile() {
    setError(archive_error::kFailedOpenFile, BasicLocalizedString("Failed to open archive file"));
}
void ArchiveBase::errorFailedOpenFirstFile() {
    setError(archive_error::kFailedOpenFirstFile, BasicLocalizedString("Failed to open first file in archive file"));
}
void ArchiveBase::errorParameter() { setError(archive_error::kParameter, BasicLocalizedString("Parameter error")); }
void ArchiveBase::errorArchive() { setError(archive_error::kArchive, BasicLocalizedString("Archive issues")); }
void ArchiveBase::errorArchive(const std::string& descriptionKey) {
    setError(archive_error::kArchive, BasicLocalizedString(descriptionKey));
}
void ArchiveBase::errorFailedToCreateFile(const std::string& name) {
    setError(archive_error::kFailedToCreateFile, BasicLocalizedString("Failed to create file") + " " + name);
    // Of an entry being extracted, the record says no more than that the entry was left out.
    leftOut_.errorOnlyNamesOne = currentEntry_.has_value();
}
void ArchiveBase::errorNoSpace() {
    // This shares its code with a failed creation but leaves errorOnlyNamesOne false, since lack
    // of space concerns more than one entry.
    setError(archive_error::kFailedToCreateFile, BasicLocalizedString("Not enough free space to extract"));
}
void ArchiveBase::errorCancelOpertion() {
    setError(archive_error::kCancelled, BasicLocalizedString("The operation is canceled"));
}

// Ok leaves an earlier error in place, so callers can pass each result on without testing it.
void ArchiveBase::errorFromWriter(ArchiveEntryWriter::Status status, const std::string& name) {
    switch (status) {
        case ArchiveEntryWriter::Status::Ok:
            return;
        case ArchiveEntryWriter::Status::NoSpace:
            errorNoSpace();
            return;
        default:
            errorFailedToCreateFile(name);
            return;
    }
}

// ---- What an extraction leaves out ----

void ArchiveBase::leaveOut(const std::string& name) {
    if (leftOut_.names.size() < LeftOut::kNamed) leftOut_.names.push_back(name);
    ++leftOut_.count;
}

void ArchiveBase::refuseEntry(const std::string& name) {
    // The scope is what makes setError count the entry as left out.
    EntryScope scope(*this, name);
    errorFailedToCreateFile(name);
}

ArchiveBase::EntryScope::EntryScope(ArchiveBase& reader, const std::string& name) : reader_(reader) {
    reader_.currentEntry_ = name;
    reader_.currentEntryLeftOut_ = false;
}

// The entry is cleared, not restored, so scopes must not be nested: the inner one would end the
// outer one's record.
ArchiveBase::EntryScope::~EntryScope() { reader_.currentEntry_.reset(); }

std::string ArchiveBase::reportedName(std::string_view raw) {
    return platform::Utf::sanitizeUtf8(raw.substr(0, raw.find('\0')));
}

// The flag is that of the calling thread, so the work must run on the thread that gets cancelled.
bool ArchiveBase::isCancelled() { return platform::Thread::current()->isCancelled(); }

// ---- The tree ----

bool ArchiveBase::placeEntry(const std::shared_ptr<ZipEntry>& entry) {
    // The refusal is known only after the entry is handed to the tree. False tells the caller to
    // stop adding entries.
    entry->addToRootEntry(rootEntry_);
    if (!rootEntry_ || !rootEntry_->refusedFolders()) return true;
    PZ_LOG_WARN(kLogClass, __func__, "{}: its names would make more folders than they spell out", filePath_);
    errorArchive();
    return false;
}

// ---- Progress ----

void ArchiveBase::addProgress(uint64_t bytes) {
    progressSize_ += bytes;
    // Progress is sent in batches, each the bytes since the last report and not a running total.
    // If the delegate is gone, the batch is dropped.
    if (progressSize_ > kProgressStep) {
        if (auto d = actionDelegate_.lock()) d->progressFinished(progressSize_);
        progressSize_ = 0;
    }
}

// ---- One entry's data ----

bool ArchiveBase::writeEntryData(const std::function<ssize_t(void*, size_t)>& read, ArchiveEntryWriter::File& file,
                                 uint64_t declaredSize, bool sizeKnown, const std::string& name,
                                 std::optional<uint32_t> crc, const std::optional<std::array<uint8_t, 32>>& blake2sp) {
    constexpr size_t kBlock = 65536;
    std::vector<char> buffer(kBlock);
    uLong sum = crc32(0L, Z_NULL, 0);
    blake2sp_state hash;
    // hash is set up only when a digest is expected, so each later use stands behind the same
    // test.
    if (blake2sp) blake2sp_init(&hash, blake2sp->size());
    for (;;) {
        ssize_t n = read(buffer.data(), buffer.size());
        if (n < 0) {
            file.discard();
            // A read can fail because of a cancel, so that is asked before the data is called
            // damaged.
            if (isCancelled()) {
                errorCancelOpertion();
                return false;
            }
            errorArchive();
            return true;
        }
        if (n == 0) break;
        if (crc) sum = crc32(sum, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
        if (blake2sp) blake2sp_update(&hash, reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(n));
        // A failed write only leaves the loop; the status test below reports it.
        if (!file.write(buffer.data(), static_cast<size_t>(n))) break;
        addProgress(static_cast<uint64_t>(n));
        if (isCancelled()) {
            file.discard();
            errorCancelOpertion();
            return false;
        }
    }
    if (file.status() != ArchiveEntryWriter::Status::Ok) {
        auto failed = file.status();
        file.discard();
        errorFromWriter(failed, name);
        // WriteFailed stops the whole extraction; after another status the caller may try the next
        // entry.
        return failed != ArchiveEntryWriter::Status::WriteFailed;
    }
    std::array<uint8_t, 32> digest{};
    if (blake2sp) blake2sp_final(&hash, digest.data(), digest.size());
    // With 100000 bytes declared and data ending after 65536, the sizes differ and the file is
    // discarded. An empty entry passes with size 0 and checksum 0, the CRC-32 of no data.
    if ((sizeKnown && file.written() != declaredSize) || (crc && sum != *crc) || (blake2sp && digest != *blake2sp)) {
        // The data ended before the size its entry declares, or is not the data its entry's
        // checksum was made of: a cut or damaged archive.
        file.discard();
        errorArchive();
        return true;
    }
    // Only data that passed the checks above gets here; each earlier way out discards the file.
    auto committed = file.commit();
    errorFromWriter(committed, name);
    return committed != ArchiveEntryWriter::Status::WriteFailed;
}
