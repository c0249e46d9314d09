/*
 * Turns a rar archive, single or in volumes, into a tree of entries, and writes chosen entries out
 * to disk. Listing makes two passes with two readers, because a reader only goes forward: the
 * first gathers raw names to settle their encoding, the second decodes and cleans them and adds
 * them to the tree. Extraction reads the archive again, asks a callback where each cleaned name
 * goes, and hands the data to ArchiveEntryWriter. Enciphered entries are reported, not decoded.
 * Extraction does no detection itself: it decodes names with the encoding that an earlier listing
 * left in the object.
 */
#include "archive/URarArchive.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <regex>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "archive/ArchiveError.h"
#include "archive/EntrySelection.h"
#include "archive/ZipEntry.h"
#include "platform/foundation/Log.h"

namespace {

constexpr const char* kLogClass = "URarArchive";
constexpr size_t kMaxLinkTarget = 4096;

// stat follows symbolic links, so a link to a regular file counts as a volume, while a folder with
// a volume's name does not.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

URarArchive::URarArchive(std::string filePath, std::shared_ptr<ZipEntry> rootEntry,
                         std::weak_ptr<IActionProgress> action, std::optional<std::string> password,
                         uint64_t fileEncoding)
    : ArchiveBase(std::move(filePath), std::move(rootEntry), std::move(action), std::move(password), fileEncoding) {}

// ---- Volumes ----

std::vector<std::string> URarArchive::volumePaths(const std::string& path) {
    // The result is in reading order and holds at least one path. Any numbered volume leads to the
    // whole set: for a.part03.rar the search starts at a.part01.rar and stops at the first number
    // that is missing.
    std::vector<std::string> out;
    std::string folder = FileUtil::getFileDirectory(path);
    std::string name = FileUtil::getFileName(path);
    std::string prefix = folder.empty() ? std::string() : folder + "/";
    static const std::regex partPattern(R"(^(.*)\.part([0-9]+)\.(rar)$)", std::regex::icase);
    std::smatch m;
    if (std::regex_match(name, m, partPattern)) {
        const std::string stem = m[1].str();
        const std::string ext = m[3].str();
        // The number in the given name sets the padding. With width 2 the parts run 01, 02 up to
        // 99, and then 100, which is already wider and gets no zeros; with width 1 they run 1, 2
        // up to 10 and on.
        const size_t width = m[2].str().size();
        for (unsigned n = 1; n < 100000; ++n) {
            std::string digits = std::to_string(n);
            if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
            std::string part = prefix + stem + ".part" + digits + "." + ext;
            if (!exists(part)) break;
            out.push_back(part);
        }
        // Part 1 missing: the file alone, so that its own error tells what is wrong.
        if (out.empty()) out.push_back(path);
        return out;
    }
    // The older naming: a.rar is followed by a.r00 to a.r99, then a.s00, and so on as far as
    // a.z99. The first missing file ends the list.
    out.push_back(path);
    std::string ext = FileUtil::getFileExtension(name);
    std::string lower = ext;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A name such as a.r05 is returned alone. Past this test ext is known to have three letters,
    // which makes reading ext[0] valid.
    if (lower != "rar") return out;
    const bool upper = std::isupper(static_cast<unsigned char>(ext[0])) != 0;
    std::string stem = prefix + FileUtil::getFileNameNoExtension(name);
    for (char letter = 'r'; letter <= 'z'; ++letter) {
        for (int n = 0; n < 100; ++n) {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, ".%c%02d",
                          upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(letter))) : letter, n);
            std::string part = stem + suffix;
            if (!exists(part)) return out;
            out.push_back(part);
        }
    }
    return out;
}

// ---- Opening and names ----

bool URarArchive::openArchive(LibArchiveReader& reader) {
    // State from an earlier pass is reset before the open. A failed open records its error here,
    // so callers only need to return.
    clearError();
    resetProgress();
    if (!reader.open(volumePaths(filePath_), LibArchiveReader::Format::Rar, password_)) {
        errorFailedOpenFile();
        return false;
    }
    return true;
}

std::optional<std::string> URarArchive::nameText(const LibArchiveReader::Entry& entry, bool rar5) const {
    // An encoding set by the caller goes before UTF-8, so rar5 names take this way only when none
    // is set. Bytes that do not decode fall through to the same steps as names from older
    // archives.
    if (rar5 && fileEncoding_ == kNoFileEncoding)
        if (auto text = EncodingUtil::decode(reinterpret_cast<const uint8_t*>(entry.rawName.data()),
                                             entry.rawName.size(), EncodingUtil::kUTF8Encoding))
            return text;
    return charToNSString(entry.rawName.data(), entry.rawName.size());
}

// The error code is the same as for a damaged archive; the description and the flag are what tell
// the two apart.
void URarArchive::errorEnciphered() {
    containsPassowrd_ = true;
    errorArchive("Enciphered rar archive");
}

void URarArchive::errorForFailedHeader(const LibArchiveReader& reader) {
    PZ_LOG(kLogClass, "header", "{}: {}", filePath_, reader.errorString());
    if (reader.headersEncrypted())
        errorEnciphered();
    else
        errorArchive();
}

void URarArchive::detectorEncoding() {
    LibArchiveReader reader;
    if (!openArchive(reader)) return;
    LibArchiveReader::Entry e;
    // The limit is tested before each header, so the last name taken may carry the data past it. A
    // failed header just ends the sampling; listFiles meets it again and reports it.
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
        // The count rises before the name is checked, so refused names count too. Exactly
        // kMaxEntries entries pass; the next one stops the listing.
        if (++count > kMaxEntries) {
            PZ_LOG(kLogClass, "listFiles", "more than {} entries", kMaxEntries);
            errorArchive();
            break;
        }
        if (e.encrypted) containsPassowrd_ = true;
        auto text = nameText(e, reader.isRar5());
        // A name that does not decode or that cleanName refuses is only logged here, and the
        // listing goes on; extract reports such a name as an error.
        auto name = text ? ArchiveEntryWriter::cleanName(*text, e.isFolder) : std::nullopt;
        if (!name) {
            PZ_LOG(kLogClass, "listFiles", "name refused: {}", text.value_or(e.rawName));
            continue;
        }
        ZipEntry::Info info;
        info.uncompressedSize = e.size;
        info.date = e.date;
        if (e.isLink) info.aliasTargetPath = e.linkTarget;
        ZipEntry::create(*name, info)->addToRootEntry(rootEntry_);
    }
    // This comes after the loop so that, once an enciphered entry was met, its error replaces one
    // set when the loop broke off.
    if (containsPassowrd_) errorEnciphered();
    isContainsPassword_ = containsPassowrd_;
    isCheckContainsPassword_ = true;
}

bool URarArchive::isEncrypted() {
    // A finished listing or an earlier scan has already settled the answer, so the archive is not
    // read again.
    if (isCheckContainsPassword_ || containsPassowrd_) return containsPassowrd_;
    LibArchiveReader reader;
    if (!openArchive(reader)) return false;
    bool any = false;
    LibArchiveReader::Entry e;
    for (;;) {
        auto next = reader.next(&e);
        if (next == LibArchiveReader::Next::End) break;
        if (next == LibArchiveReader::Next::Failed) {
            // When the headers themselves are enciphered no entry can be read, so the failure is
            // the evidence. Another kind of failure counts as not encrypted.
            any = reader.headersEncrypted();
            break;
        }
        if (isCancelled()) {
            errorCancelOpertion();
            // A cancelled scan settles nothing: the flags stay unset, and a later call scans
            // again.
            return false;
        }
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
    extract(destination, [](const std::string& name) { return std::optional<std::string>(name); }, {}, std::nullopt);
}

void URarArchive::unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) {
    // No entry, or the root, means the whole archive.
    if (!entry || entry->isRootEntry()) {
        unArchivePath(destination);
        return;
    }
    mutableExtractedPaths().clear();
    auto selection = EntrySelection::forEntry(*entry);
    if (!selection) {
        errorFailedToCreateFile(entry->name());
        return;
    }
    bool found = false;
    extract(
        destination,
        [&](const std::string& name) -> std::optional<std::string> {
            if (!selection->contains(name)) return std::nullopt;
            // Set from inside extract, this separates an archive without the chosen entry from one
            // where the entry was met but could not be written.
            found = true;
            return selection->target(name);
        },
        selection->topFolder(), entry->date());
    // The chosen entry is no longer in the archive under its name.
    if (!found && !archiveError()) errorFailedToCreateFile(entry->name());
}

void URarArchive::extract(const std::string& destination,
                          const std::function<std::optional<std::string>(const std::string&)>& take,
                          const std::string& topFolder, std::optional<platform::Date> topDate) {
    LibArchiveReader reader;
    if (!openArchive(reader)) return;
    ArchiveEntryWriter writer(destination);
    writer.setApplyItemDates(isArchiveFileTime_);
    if (!writer.open()) {
        errorFailedToCreateFile(destination);
        return;
    }
    // The top folder is made before any entry, with the date from the tree.
    if (!topFolder.empty()) writer.makeFolder(topFolder, 0, topDate);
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
        auto text = nameText(e, reader.isRar5());
        auto clean = text ? ArchiveEntryWriter::cleanName(*text, e.isFolder) : std::nullopt;
        if (!clean) {
            // A name that would leave the destination, or that cannot be read: skipped, reported.
            if (!text || take(*text)) errorFailedToCreateFile(text.value_or(e.rawName));
            continue;
        }
        // Nothing or an empty target means the entry was not asked for. The test comes before the
        // encryption test, so enciphered entries outside the selection cause no error.
        auto target = take(*clean);
        if (!target || target->empty()) continue;
        if (e.encrypted) {
            errorEnciphered();
            continue;
        }
        if (e.isFolder) {
            // The mask drops the file type bits from the mode and keeps the permission bits.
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
        // UINT64_MAX stands for a size that the header does not give.
        auto file = writer.createFile(*target, e.mode & 07777, e.date, e.sizeKnown ? e.size : UINT64_MAX, &st);
        if (!file) {
            errorFromWriter(st, *target);
            continue;
        }
        bool go = writeEntryData([&](void* buffer, size_t length) { return reader.read(buffer, length); }, *file,
                                 e.size, e.sizeKnown, *target);
        // False means that going on is pointless, after a cancel or a failed write. Damaged data
        // in one entry gives true, and the next entry is tried.
        if (!go) break;
    }
    // Each way out of the loop comes through here, so files written before a cancel or an error
    // are still finished and listed.
    writer.finish();
    mutableExtractedPaths() = writer.writtenPaths();
}
