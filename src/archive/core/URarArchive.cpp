#include "archive/core/URarArchive.h"
#include "platform/foundation/Ascii.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <regex>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "archive/core/ArchiveError.h"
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
    const bool upper = std::isupper(static_cast<unsigned char>(ext[0])) != 0;
    std::string stem = prefix + FileUtil::getFileNameNoExtension(name);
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
    if (!headers_) headers_ = RarHeaders::scan(volumePaths(filePath_));
    return *headers_;
}

void URarArchive::applyRar5Encryption(const LibArchiveReader& reader, LibArchiveReader::Entry& entry) {
    if (!reader.isRar5()) return;
    if (headers().encryptedNames.count(entry.rawName)) entry.encrypted = true;
}

bool URarArchive::headerCrc(const RarHeaders& headers, size_t index, const LibArchiveReader::Entry& entry,
                            std::optional<uint32_t>* crc) {
    if (index >= headers.files.size()) return false;
    const RarHeaders::File& file = headers.files[index];
    if (file.folder || !file.complete || (entry.sizeKnown && file.size != entry.size) ||
        (headers.rar5 && file.rawName != entry.rawName))
        return false;
    *crc = file.crc;
    return true;
}

// ---- Opening and names ----

bool URarArchive::openArchive(LibArchiveReader& reader) {
    clearError();
    resetProgress();
    if (!reader.open(volumePaths(filePath_), LibArchiveReader::Format::Rar, password_)) {
        errorFailedOpenFile();
        return false;
    }
    return true;
}

std::optional<std::string> URarArchive::nameText(const LibArchiveReader::Entry& entry, bool rar5) const {
    if (rar5 && fileEncoding_ == kNoFileEncoding)
        if (auto text = EncodingUtil::decode(reinterpret_cast<const uint8_t*>(entry.rawName.data()),
                                             entry.rawName.size(), EncodingUtil::kUTF8Encoding))
            return text;
    return charToNSString(entry.rawName.data(), entry.rawName.size());
}

std::optional<std::string> URarArchive::readName(const LibArchiveReader& reader, const LibArchiveReader::Entry& entry) {
    auto text = nameText(entry, reader.isRar5());
    if (text && reader.isRar5() && headers().windowsNames.count(entry.rawName))
        text = ArchiveEntryWriter::fromDriveSystem(*text);
    return text;
}

void URarArchive::errorEnciphered() {
    containsPassowrd_ = true;
    errorArchive("Enciphered rar archive");
}

void URarArchive::errorForFailedHeader(const LibArchiveReader& reader) {
    PZ_LOG(kLogClass, "header", "{}: {}", filePath_, reader.errorString());
    const bool rar5Enciphered = !reader.headersEncrypted() && headers().headersEncrypted;
    if (reader.headersEncrypted() || rar5Enciphered) errorEnciphered();
    else errorArchive();
}

void URarArchive::detectorEncoding() {
    LibArchiveReader reader;
    if (!openArchive(reader)) return;
    LibArchiveReader::Entry e;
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
    detectorEncoding();
    LibArchiveReader reader;
    if (!openArchive(reader)) return;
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
        if (++count > kMaxEntries) {
            PZ_LOG(kLogClass, "listFiles", "more than {} entries", kMaxEntries);
            errorArchive();
            break;
        }
        applyRar5Encryption(reader, e);
        if (e.encrypted) containsPassowrd_ = true;
        auto text = readName(reader, e);
        auto name = text ? ArchiveEntryWriter::listedName(*text, e.isFolder) : std::nullopt;
        if (!name) {
            PZ_LOG(kLogClass, "listFiles", "name not listed: {}", text.value_or(reportedName(e.rawName)));
            continue;
        }
        ZipEntry::Info info;
        info.uncompressedSize = e.size;
        info.date = e.date;
        if (e.isLink) info.aliasTargetPath = e.linkTarget;
        ZipEntry::create(*name, info)->addToRootEntry(rootEntry_);
    }
    if (containsPassowrd_) errorEnciphered();
    isContainsPassword_ = containsPassowrd_;
    isCheckContainsPassword_ = true;
}

bool URarArchive::isEncrypted() {
    if (isCheckContainsPassword_ || containsPassowrd_) return containsPassowrd_;
    LibArchiveReader reader;
    if (!openArchive(reader)) return false;
    bool any = false;
    LibArchiveReader::Entry e;
    for (;;) {
        auto next = reader.next(&e);
        if (next == LibArchiveReader::Next::End) break;
        if (next == LibArchiveReader::Next::Failed) {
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

void URarArchive::unArchivePath(const std::string& destination) {
    mutableExtractedPaths().clear();
    clearLeftOut();
    extract(
        destination, [](const std::string& name) { return std::optional<std::string>(name); }, true, {}, std::nullopt);
}

void URarArchive::unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) {
    if (!entry || entry->isRootEntry()) {
        unArchivePath(destination);
        return;
    }
    mutableExtractedPaths().clear();
    clearLeftOut();
    auto selection = EntrySelection::forEntry(*entry);
    if (!selection) {
        refuseEntry(entry->name());
        return;
    }
    bool found = false;
    extract(
        destination,
        [&](const std::string& name) -> std::optional<std::string> {
            if (!selection->contains(name)) return std::nullopt;
            found = true;
            return selection->target(name);
        },
        false, selection->topFolder(), entry->date());
    // The chosen entry is no longer in the archive under its name.
    if (!found && !archiveError()) {
        EntryScope left(*this, selection->path);
        errorFailedToCreateFile(entry->name());
    }
}

void URarArchive::extract(const std::string& destination,
                          const std::function<std::optional<std::string>(const std::string&)>& take, bool whole,
                          const std::string& topFolder, std::optional<platform::Date> topDate) {
    LibArchiveReader reader;
    if (!openArchive(reader)) return;
    ArchiveEntryWriter writer(destination);
    writer.setApplyItemDates(isArchiveFileTime_);
    if (!writer.open()) {
        errorFailedToCreateFile(destination);
        return;
    }
    if (!topFolder.empty()) {
        if (auto st = writer.makeFolder(topFolder, 0, topDate); st != ArchiveEntryWriter::Status::Ok) {
            errorFromWriter(st, topFolder);
            return;
        }
    }
    // The CRCs of the archive as it is now, each file's data checked against its own.
    headers_ = RarHeaders::scan(volumePaths(filePath_));
    uint64_t count = 0;
    LibArchiveReader::Entry e;
    for (;;) {
        auto next = reader.next(&e);
        if (next == LibArchiveReader::Next::End) break;
        if (next == LibArchiveReader::Next::Failed) {
            errorForFailedHeader(reader);
            break;
        }
        if (isCancelled()) {
            errorCancelOpertion();
            break;
        }
        const size_t index = count;
        if (++count > kMaxEntries) {
            errorArchive();
            break;
        }
        auto text = readName(reader, e);
        auto listed = text ? ArchiveEntryWriter::listedName(*text, e.isFolder) : std::nullopt;
        auto clean = text ? ArchiveEntryWriter::cleanName(*text, e.isFolder) : std::nullopt;
        if (!clean) {
            // A name that would leave the destination, or that cannot be read: skipped, reported.
            if (listed ? take(*listed).has_value() : whole)
                refuseEntry(listed.value_or(text.value_or(reportedName(e.rawName))));
            continue;
        }
        auto target = take(*clean);
        if (!target || target->empty()) continue;
        EntryScope scope(*this, *clean);
        applyRar5Encryption(reader, e);
        if (e.encrypted) {
            errorEnciphered();
            continue;
        }
        if (e.isFolder) {
            errorFromWriter(writer.makeFolder(*target, e.mode & 07777, e.date), *target);
            continue;
        }
        if (e.isLink) {
            errorFromWriter(writer.makeLink(*target, e.linkTarget, e.date), *target);
            continue;
        }
        std::optional<uint32_t> crc;
        if (!headerCrc(*headers_, index, e, &crc)) {
            // Data that cannot be checked is taken for damaged.
            PZ_LOG(kLogClass, "extract", "no header to check {} against", *clean);
            errorArchive();
            continue;
        }
        if (!writer.hasFreeSpace(e.size)) {
            errorNoSpace();
            break;
        }
        ArchiveEntryWriter::Status st;
        auto file = writer.createFile(*target, e.mode & 07777, e.date, e.sizeKnown ? e.size : UINT64_MAX, &st);
        if (!file) {
            errorFromWriter(st, *target);
            continue;
        }
        bool go = writeEntryData([&](void* buffer, size_t length) { return reader.read(buffer, length); }, *file,
                                 e.size, e.sizeKnown, *target, crc);
        if (!go) break;
    }
    writer.finish();
    mutableExtractedPaths() = writer.writtenPaths();
}
