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

// ---- RAR 5 headers ----

URarArchive::Rar5Headers URarArchive::scanRar5Headers(const std::vector<std::string>& volumes) {
    Rar5Headers out;
    constexpr size_t kMaxHeader = 2 * 1024 * 1024;
    static const char kSignature[8] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
    for (const std::string& volume : volumes) {
        // Opened as a file first: a pipe in a volume's place never holds the scan.
        platform::FileDescriptor fd = platform::FileDescriptor::openFile(volume);
        FILE* f = fd ? ::fdopen(fd.get(), "rb") : nullptr;
        if (!f) break;
        (void)fd.release();  // the stream closes it
        char sig[8];
        bool ok = std::fread(sig, 1, 8, f) == 8 && std::memcmp(sig, kSignature, 8) == 0;
        std::vector<uint8_t> header;
        while (ok) {
            // CRC32, then the header's size as a variable-length number, then the header.
            uint8_t crc[4];
            if (std::fread(crc, 1, 4, f) != 4) break;
            uint64_t size = 0;
            int shift = 0;
            int c = 0;
            do {
                c = std::fgetc(f);
                if (c == EOF || shift > 21) {
                    ok = false;
                    break;
                }
                size |= static_cast<uint64_t>(c & 0x7F) << shift;
                shift += 7;
            } while (c & 0x80);
            if (!ok || size == 0 || size > kMaxHeader) break;
            header.resize(size);
            if (std::fread(header.data(), 1, size, f) != size) break;
            size_t at = 0;
            auto vint = [&](uint64_t* v) {
                *v = 0;
                for (int s = 0; s < 64 && at < header.size(); s += 7) {
                    uint8_t b = header[at++];
                    *v |= static_cast<uint64_t>(b & 0x7F) << s;
                    if (!(b & 0x80)) return true;
                }
                return false;
            };
            uint64_t type = 0, flags = 0, extraSize = 0, dataSize = 0;
            if (!vint(&type) || !vint(&flags)) break;
            if ((flags & 0x01) && !vint(&extraSize)) break;
            if ((flags & 0x02) && !vint(&dataSize)) break;
            if (type == 4) {  // archive encryption header: everything after it is enciphered
                out.headersEncrypted = true;
                break;
            }
            if (type == 2 && extraSize <= header.size()) {
                const size_t extraStart = header.size() - extraSize;
                uint64_t fileFlags = 0, unpacked = 0, attributes = 0, compression = 0, host = 0, nameLength = 0;
                bool fields = vint(&fileFlags) && vint(&unpacked) && vint(&attributes);
                if (fields && (fileFlags & 0x02)) at += 4;
                if (fields && (fileFlags & 0x04)) at += 4;
                fields = fields && vint(&compression) && vint(&host) && vint(&nameLength);
                if (fields && nameLength <= extraStart && at <= extraStart - nameLength) {
                    std::string name(reinterpret_cast<const char*>(header.data() + at), nameLength);
                    if (host == 0) out.windowsNames.insert(name);
                    // Extra records: size, type (1: file encryption), data.
                    size_t record = extraStart;
                    while (record < header.size()) {
                        at = record;
                        uint64_t recordSize = 0, recordType = 0;
                        if (!vint(&recordSize) || recordSize == 0 || recordSize > header.size() - at) break;
                        const size_t next = at + recordSize;
                        if (!vint(&recordType)) break;
                        if (recordType == 1) out.entries.insert(name);
                        record = next;
                    }
                }
            }
            if (type == 5) break;  // end of this volume
            if (dataSize > 0 && ::fseeko(f, static_cast<off_t>(dataSize), SEEK_CUR) != 0) break;
        }
        std::fclose(f);
        if (!ok) break;
    }
    return out;
}

const URarArchive::Rar5Headers& URarArchive::rar5Headers() {
    if (!rar5Headers_) rar5Headers_ = scanRar5Headers(volumePaths(filePath_));
    return *rar5Headers_;
}

void URarArchive::applyRar5Encryption(const LibArchiveReader& reader, LibArchiveReader::Entry& entry) {
    if (!reader.isRar5()) return;
    if (rar5Headers().entries.count(entry.rawName)) entry.encrypted = true;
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
    if (text && reader.isRar5() && rar5Headers().windowsNames.count(entry.rawName))
        text = ArchiveEntryWriter::fromDriveSystem(*text);
    return text;
}

void URarArchive::errorEnciphered() {
    containsPassowrd_ = true;
    errorArchive("Enciphered rar archive");
}

void URarArchive::errorForFailedHeader(const LibArchiveReader& reader) {
    PZ_LOG(kLogClass, "header", "{}: {}", filePath_, reader.errorString());
    const bool rar5Enciphered = !reader.headersEncrypted() && rar5Headers().headersEncrypted;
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
            any = reader.headersEncrypted() || rar5Headers().headersEncrypted;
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
                                 e.size, e.sizeKnown, *target);
        if (!go) break;
    }
    writer.finish();
    mutableExtractedPaths() = writer.writtenPaths();
}
