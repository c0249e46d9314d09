/*
 * Reads a tar archive through 512-byte headers and turns its files, folders and symbolic links
 * into tree entries or into files on disk. One walk over the blocks serves the detection of the
 * names' character set, the listing and the full extraction; it hands each entry to a callback, or
 * with gathering on only collects raw names. A listing runs the walk twice, because names can be
 * decoded only after the character set is known. The tree keeps each entry's data offset and size,
 * and extracting a chosen subtree goes straight to those positions instead of walking again. Both
 * extractions write through the same item routine, whose false result ends the job.
 */
#include "archive/core/UTarManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "Common/Utils/text/EncodingUtil.h"
#include "archive/core/EntrySelection.h"
#include "archive/core/ZipEntry.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"

namespace {

constexpr const char* kLogClass = "UTarManager";
using Block = std::array<char, UTarManager::kBlockSize>;

// Header fields: offset and length.
constexpr size_t kName = 0, kNameLen = 100;
constexpr size_t kMode = 100, kModeLen = 8;
constexpr size_t kSize = 124, kSizeLen = 12;
constexpr size_t kMtime = 136, kMtimeLen = 12;
// These eight bytes hold the sum of the whole header, so they count as blanks while that sum is
// formed.
constexpr size_t kChecksum = 148, kChecksumLen = 8;
constexpr size_t kType = 156;
constexpr size_t kLinkName = 157, kLinkNameLen = 100;
constexpr size_t kMagic = 257;
// The prefix ends at byte 500 (345 + 155), within the 512-byte block. It is used only when the
// magic is the POSIX one.
constexpr size_t kPrefix = 345, kPrefixLen = 155;

// Data is padded to whole blocks: 0 stays 0, 1 and 512 give 512, 513 gives 1024. The addition
// would wrap near the top of the range, so the walk checks the size against the file first.
uint64_t roundUp(uint64_t n) { return (n + 511) / 512 * 512; }

// True only when all `length` bytes were read: short reads are continued, an interrupted one is
// repeated, and the end of the file counts as failure. The offset is explicit, so the descriptor's
// own position plays no part.
bool readAt(int fd, void* buffer, size_t length, uint64_t offset) {
    char* p = static_cast<char*>(buffer);
    while (length > 0) {
        ssize_t n = ::pread(fd, p, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool allZero(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

// The stored checksum matches the header's bytes (with the checksum field read as blanks), summed
// unsigned as the standard says or signed as some old writers did.
bool checksumMatches(const Block& b) {
    // A block of zeros never passes: its stored value is 0, while the eight blanks alone add up to
    // 8 * 32 = 256.
    uint64_t stored = UTarManager::charToUnsignedLongLong(b.data() + kChecksum, kChecksumLen);
    int64_t unsignedSum = 0, signedSum = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        bool field = i >= kChecksum && i < kChecksum + kChecksumLen;
        // The two sums differ only for bytes above 127: 0xE9 adds 233 to the unsigned sum and -23
        // to the signed one.
        unsignedSum += field ? ' ' : static_cast<unsigned char>(b[i]);
        signedSum += field ? ' ' : static_cast<signed char>(b[i]);
    }
    return static_cast<int64_t>(stored) == unsignedSum || static_cast<int64_t>(stored) == signedSum;
}

// A text field up to its first NUL.
std::string field(const char* p, size_t n) {
    // A field that uses its full width has no NUL, so the search is bounded by `n` and the whole
    // field is then taken.
    const void* nul = std::memchr(p, 0, n);
    return std::string(p, nul ? static_cast<const char*>(nul) - p : n);
}

// The sixth byte must be NUL. GNU headers have a blank there and use the prefix area for other
// data, which must not be read as part of a name.
bool isPosixUstar(const Block& b) { return std::memcmp(b.data() + kMagic, "ustar\0", 6) == 0; }

// The records of a PAX extended header ("<length> <key>=<value>\n" each) that this reader honours.
void parsePax(const std::string& data, std::map<std::string, std::string>* out) {
    // The length counts its own digits, the blank and the line feed. In "12 path=a/b\n" the blank
    // is at 2, and the record is the 12 - 2 - 2 = 8 characters "path=a/b". The first malformed
    // record ends the parsing; those before it are kept.
    size_t pos = 0;
    while (pos < data.size()) {
        size_t space = data.find(' ', pos);
        if (space == std::string::npos) return;
        uint64_t length = 0;
        for (size_t i = pos; i < space; ++i) {
            // Stopping once the number exceeds the data's size keeps the multiplication below from
            // overflowing on a long run of digits.
            if (data[i] < '0' || data[i] > '9' || length > data.size()) return;
            length = length * 10 + static_cast<uint64_t>(data[i] - '0');
        }
        // The first test leaves room for the blank and the line feed, so the unsigned length given
        // to substr below cannot go under zero. It also refuses a length of 0, which would never
        // advance.
        if (length <= space - pos + 1 || pos + length > data.size() || data[pos + length - 1] != '\n') return;
        std::string record = data.substr(space + 1, pos + length - space - 2);
        size_t eq = record.find('=');
        if (eq != std::string::npos) {
            std::string key = record.substr(0, eq);
            // A key that comes again replaces its earlier value, also one from a previous extended
            // header still waiting for its entry.
            if (key == "path" || key == "linkpath" || key == "size") (*out)[key] = record.substr(eq + 1);
        }
        pos += length;
    }
}

}  // namespace

UTarManager::UTarManager(std::string filePath, std::shared_ptr<ZipEntry> rootEntry,
                         std::weak_ptr<IActionProgress> action, std::optional<std::string> password,
                         uint64_t fileEncoding)
    : ArchiveBase(std::move(filePath), std::move(rootEntry), std::move(action), std::move(password), fileEncoding) {
    // The qualified name calls this class's version directly, without virtual dispatch, which
    // inside a constructor would not reach a derived class anyway.
    UTarManager::initParameter();
}

void UTarManager::initParameter() { relativeDate_ = dateFor1970(); }

// Both forms give UINT64_MAX for a number too large for 64 bits, so an oversized size fails the
// walk's bounds check instead of wrapping to a small one.
uint64_t UTarManager::charToUnsignedLongLong(const char* p, size_t n) {
    if (n == 0) return 0;
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    if (u[0] & 0x80) {
        // Base 256, big-endian; a negative value (0xFF lead) means nothing here.
        if (u[0] == 0xFF) return 0;
        // The marker bit is dropped and the rest is read as one big number: a field ending in 02
        // 00 00 00 00, with zeros after the 0x80 lead, gives 8589934592 (8 GiB).
        uint64_t v = u[0] & 0x7F;
        for (size_t i = 1; i < n; ++i) {
            // Another shift by eight would push set bits out of the top.
            if (v >> 56) return UINT64_MAX;
            v = (v << 8) | u[i];
        }
        return v;
    }
    size_t i = 0;
    while (i < n && (p[i] == ' ' || p[i] == '\0')) {
        // A NUL before any digit means an empty field, so digits behind it are not read.
        if (p[i] == '\0') return 0;
        ++i;
    }
    uint64_t v = 0;
    // "0000644" followed by a blank or NUL gives 420 (octal 644). An 8 or 9 ends the number like
    // any other character.
    for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i) {
        if (v >> 61) return UINT64_MAX;
        v = (v << 3) | static_cast<uint64_t>(p[i] - '0');
    }
    return v;
}

// On success the caller owns the returned descriptor and must close it; on failure `*size` is left
// as it was.
int UTarManager::openFile(uint64_t* size) {
    platform::FileDescriptor fd = platform::FileDescriptor::openFile(filePath_);
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        errorFailedOpenFile();
        return -1;
    }
    *size = static_cast<uint64_t>(st.st_size);
    return fd.release();
}

bool UTarManager::walk(int fd, uint64_t fileSize, bool gather, const std::function<bool(const Item&)>& visit) {
    uint64_t pos = 0;
    uint64_t count = 0;
    // Long names, link targets and PAX values come in headers of their own ahead of the entry they
    // describe, so they are held across turns of the loop until an entry uses them.
    std::optional<std::string> longName, longLink;
    bool longNameTooLong = false, longLinkTooLong = false;
    std::map<std::string, std::string> pax;
    Block b{};
    // Reads a GNU long name or link target (the entry's data), capped.
    auto readLong = [&](uint64_t dataOffset, uint64_t size, bool* tooLong) -> std::optional<std::string> {
        *tooLong = size > kMaxLongName;
        // The cap limits the memory an archive can ask for through its size field. A longer name
        // is cut here and flagged, so that the cut text is not used as a real name.
        std::string data(static_cast<size_t>(std::min(size, kMaxLongName)), '\0');
        if (!readAt(fd, data.data(), data.size(), dataOffset)) return std::nullopt;
        // The stored name normally ends in a NUL that belongs to its data; the text is cut at the
        // first one.
        data.resize(std::strlen(data.c_str()));
        return data;
    };
    while (pos < fileSize) {
        if (isCancelled()) {
            errorCancelOpertion();
            return false;
        }
        uint64_t left = fileSize - pos;
        // A last piece shorter than a block is accepted when it is all zeros: a file of 1100 bytes
        // may end in 76 zero bytes after two whole blocks.
        if (left < kBlockSize) {
            std::vector<char> tail(left);
            if (readAt(fd, tail.data(), tail.size(), pos) && allZero(tail.data(), tail.size())) return true;
            PZ_LOG(kLogClass, "walk", "{}: header cut short at {}", filePath_, pos);
            errorArchive();
            return false;
        }
        if (!readAt(fd, b.data(), b.size(), pos)) {
            errorArchive();
            return false;
        }
        const char type = b[kType];
        // Padding: the end-of-archive blocks and the blocking factor's zeros.
        if (type == '\0' && b[kName] == '\0' && !longName) {
            // This comes before the checksum test, which a zero block would fail. The walk goes on
            // rather than stopping, so entries after padding are still found. With a long name
            // pending, an empty name field is not taken as padding.
            pos += kBlockSize;
            continue;
        }
        if (!checksumMatches(b)) {
            PZ_LOG(kLogClass, "walk", "{}: damaged header at {}", filePath_, pos);
            errorArchive();
            return false;
        }
        uint64_t size = charToUnsignedLongLong(b.data() + kSize, kSizeLen);
        // A PAX size replaces the header's, whose octal field is too small for very large files.
        // An empty value or one with a non-digit is ignored and the header's size stays.
        if (auto it = pax.find("size"); it != pax.end()) {
            uint64_t v = 0;
            bool ok = !it->second.empty();
            for (char c : it->second) {
                if (c < '0' || c > '9' || v > UINT64_MAX / 10) ok = false;
                if (ok) v = v * 10 + static_cast<uint64_t>(c - '0');
            }
            if (ok) size = v;
        }
        const uint64_t dataOffset = pos + kBlockSize;
        // Folders and links carry no data; anything else must have all of its data in the file.
        const bool noData = type == '5' || type == '2';
        // The size field of a folder or link is disregarded, so the next header is looked for
        // directly after this one.
        if (noData) size = 0;
        // At least one whole block was left, so the subtraction cannot go below zero. Comparing
        // this way also avoids adding a huge size to the offset.
        if (size > fileSize - dataOffset) {
            PZ_LOG(kLogClass, "walk", "{}: data cut short at {}", filePath_, dataOffset);
            errorArchive();
            return false;
        }
        // Each turn moves on by at least one block. When the last entry's padding is absent this
        // may lie past the end of the file, which simply ends the loop as a success.
        const uint64_t next = dataOffset + roundUp(size);
        bool entry = false;
        switch (type) {
            case '\0':
            case '0':
            case '2':
            case '5':
                entry = true;
                break;
            case 'L':
                longName = readLong(dataOffset, size, &longNameTooLong);
                if (!longName) {
                    errorArchive();
                    return false;
                }
                break;
            case 'K':
                longLink = readLong(dataOffset, size, &longLinkTooLong);
                if (!longLink) {
                    errorArchive();
                    return false;
                }
                break;
            case 'x':
                // An extended header above the cap is skipped without an error; its entry then
                // keeps the name, target and size from its other headers.
                if (size <= kMaxPaxHeader) {
                    std::string data(static_cast<size_t>(size), '\0');
                    if (!readAt(fd, data.data(), data.size(), dataOffset)) {
                        errorArchive();
                        return false;
                    }
                    parsePax(data, &pax);
                } else {
                    PZ_LOG(kLogClass, "walk", "{}: extended header of {} bytes passed over", filePath_, size);
                }
                break;
            default:
                // Hard links, devices, FIFOs, global PAX headers, GNU and vendor extensions: passed
                // over with their data. Anything else is no tar type.
                if (!(type == '1' || type == '3' || type == '4' || type == '6' || type == '7' || type == 'g' ||
                      (type >= 'A' && type <= 'Z'))) {
                    PZ_LOG(kLogClass, "walk", "{}: unknown type {} at {}", filePath_, static_cast<int>(type), pos);
                    errorArchive();
                    return false;
                }
                break;
        }
        if (entry) {
            // Folders and links count too, and the gathering walk has the same limit.
            if (++count > kMaxEntries) {
                PZ_LOG(kLogClass, "walk", "more than {} entries", kMaxEntries);
                errorArchive();
                return false;
            }
            std::string prefix = isPosixUstar(b) ? field(b.data() + kPrefix, kPrefixLen) : std::string();
            std::string rawName = longName ? *longName : field(b.data() + kName, kNameLen);
            if (gather) {
                // PAX paths are UTF-8 and would say nothing about the character set of the other
                // names. The limit is tested before appending, so the last name may go beyond it.
                if (encodingData_.size() <= kEncodingDataLimit && !pax.count("path")) {
                    appendDataToEncodingData(prefix.data(), prefix.size());
                    appendDataToEncodingData(rawName.data(), rawName.size());
                }
            } else {
                Item item;
                item.type = type == '\0' ? '0' : type;
                std::optional<std::string> text;
                if (auto it = pax.find("path"); it != pax.end()) {
                    text = EncodingUtil::decode(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size(),
                                                EncodingUtil::kUTF8Encoding);
                    // Some PAX names are not valid UTF-8; they are decoded like ordinary header
                    // names instead.
                    if (!text) text = charToNSString(it->second.data(), it->second.size());
                } else {
                    // A name filling all 100 bytes has no terminating zero and is taken whole;
                    // whatever follows a zero is not part of the name.
                    text = charToNSString(rawName.data(), rawName.size());
                    // Prefix "usr/share" and name "a.txt" give "usr/share/a.txt". A GNU long name
                    // is already complete and takes no prefix.
                    if (text && !prefix.empty() && !longName) {
                        auto p = charToNSString(prefix.data(), prefix.size());
                        // When the prefix cannot be decoded the whole name is given up, since the
                        // last part alone would put the entry in the wrong folder.
                        if (p) text = *p + "/" + *text;
                        else text.reset();
                    }
                }
                item.text = text.value_or(reportedName(rawName));
                // Without a usable name both `listed` and `name` stay empty: the listing leaves
                // the entry out and an extraction reports it under `text`.
                if (text && !text->empty() && !(longName && longNameTooLong)) {
                    item.listed = ArchiveEntryWriter::listedName(*text, item.isFolder());
                    item.name = ArchiveEntryWriter::cleanName(*text, item.isFolder());
                }
                if (item.isLink()) {
                    std::optional<std::string> target;
                    // The target comes from PAX first, then the GNU long link, then the header. An
                    // overlong GNU target leaves none at all, rather than falling back to the
                    // header's 100-byte field.
                    if (auto it = pax.find("linkpath"); it != pax.end())
                        target = EncodingUtil::decode(reinterpret_cast<const uint8_t*>(it->second.data()),
                                                      it->second.size(), EncodingUtil::kUTF8Encoding);
                    else if (longLink && !longLinkTooLong) target = charToNSString(longLink->data(), longLink->size());
                    else if (!longLink) {
                        std::string raw = field(b.data() + kLinkName, kLinkNameLen);
                        target = charToNSString(raw.data(), raw.size());
                    }
                    if (!target) item.name.reset();  // a link whose target cannot be read is not made
                    // Only `name` is cleared for an unreadable target, so the link is still
                    // listed, with an empty target.
                    item.linkTarget = target.value_or("");
                }
                item.size = size;
                item.dataOffset = dataOffset;
                // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops
                // any file type bits.
                item.mode = static_cast<uint32_t>(charToUnsignedLongLong(b.data() + kMode, kModeLen) & 07777);
                item.date = getDateWithInterval(
                    static_cast<int64_t>(charToUnsignedLongLong(b.data() + kMtime, kMtimeLen) & 0x7FFFFFFFFFFFull));
                // A stop asked for by the callback sets no error here; the callback has to record
                // its own reason.
                if (!visit(item)) return false;
            }
            // Cleared after each entry, so that the next one does not inherit this one's name,
            // target or size.
            longName.reset();
            longLink.reset();
            longNameTooLong = longLinkTooLong = false;
            pax.clear();
        }
        pos = next;
    }
    return true;
}

void UTarManager::detectorEncoding() {
    uint64_t size = 0;
    int fd = openFile(&size);
    if (fd < 0) return;
    // Only the names are wanted here: a damaged archive is reported by the listing that follows.
    (void)walk(fd, size, true, [](const Item&) { return true; });
    ::close(fd);
    // Runs on whatever names were gathered, also when the walk ended early at damage.
    convertDetectorEncoding();
}

void UTarManager::listFiles() {
    clearError();
    resetProgress();
    detectorEncoding();
    // Drops an error left by the detection pass; the second walk meets the same damage and reports
    // it after listing the entries before it.
    clearError();
    uint64_t size = 0;
    int fd = openFile(&size);
    if (fd < 0) return;
    // A walk that ends early has set the record the screen reads.
    (void)walk(fd, size, false, [this](const Item& item) {
        if (!item.listed) {
            PZ_LOG(kLogClass, "listFiles", "name not listed: {}", item.text);
            return true;
        }
        ZipEntry::Info info;
        // The subtree extraction finds the entry again by this pair: the data offset also leads to
        // the header, one block before it.
        info.filePos = {item.dataOffset, item.size};
        info.compressedSize = info.uncompressedSize = item.size;
        info.date = item.date;
        if (item.isLink()) info.aliasTargetPath = item.linkTarget;
        return placeEntry(
            ZipEntry::create(*item.listed, info, item.isFolder() ? std::optional<bool>(false) : std::nullopt));
    });
    ::close(fd);
}

// A true result means "go on", not "written": a failed folder or link is recorded and the next
// item still gets its turn. Lack of space or a failed write ends the extraction.
bool UTarManager::writeItem(int fd, uint64_t fileSize, const Item& item, const std::string& name,
                            ArchiveEntryWriter& writer) {
    if (item.isFolder()) {
        errorFromWriter(writer.makeFolder(name, item.mode, item.date), name);
        return true;
    }
    if (item.isLink()) {
        errorFromWriter(writer.makeLink(name, item.linkTarget, item.date), name);
        return true;
    }
    // Needed for items built from the tree, whose position was not checked against the file as it
    // is now. The size is tested first so that the subtraction cannot wrap.
    if (item.size > fileSize || item.dataOffset > fileSize - item.size) {
        errorArchive();
        return true;
    }
    if (!writer.hasFreeSpace(item.size)) {
        errorNoSpace();
        return false;
    }
    ArchiveEntryWriter::Status st;
    auto file = writer.createFile(name, item.mode, item.date, item.size, &st);
    if (!file) {
        errorFromWriter(st, name);
        // A file that could not be created for another reason costs only itself.
        return st != ArchiveEntryWriter::Status::WriteFailed;
    }
    uint64_t offset = item.dataOffset;
    uint64_t end = item.dataOffset + item.size;
    return writeEntryData(
        [&](void* buffer, size_t length) -> ssize_t {
            // Never reads past the entry's data into its padding. At the end, or at once for an
            // empty file, the result is 0, which marks the end of the data; -1 marks a failed
            // read.
            size_t n = static_cast<size_t>(std::min<uint64_t>(length, end - offset));
            if (n == 0) return 0;
            if (!readAt(fd, buffer, n, offset)) return -1;
            offset += n;
            return static_cast<ssize_t>(n);
        },
        *file, item.size, true, name);
}

void UTarManager::unArchivePath(const std::string& destination) {
    clearError();
    resetProgress();
    mutableExtractedPaths().clear();
    clearLeftOut();
    uint64_t size = 0;
    int fd = openFile(&size);
    if (fd < 0) return;
    ArchiveEntryWriter writer(destination);
    writer.setApplyItemDates(isArchiveFileTime_);
    if (writer.open()) {
        (void)walk(fd, size, false, [&](const Item& item) {  // as in listFiles
            // A refused entry is noted and the walk goes on, so one bad name does not cost the
            // rest of the archive.
            if (!item.name) {
                refuseEntry(item.listed.value_or(item.text));
                return true;
            }
            EntryScope scope(*this, *item.name);
            return writeItem(fd, size, item, *item.name, writer);
        });
    } else {
        errorFailedToCreateFile(destination);
    }
    ::close(fd);
    // Reached after an early stop as well, so what was written until then is still finished and
    // its paths reported.
    writer.finish();
    mutableExtractedPaths() = writer.writtenPaths();
}

void UTarManager::unArchivePath(const std::shared_ptr<ZipEntry>& entry, const std::string& destination) {
    // No entry, or the root, means the whole archive.
    if (!entry || entry->isRootEntry()) {
        unArchivePath(destination);
        return;
    }
    clearError();
    resetProgress();
    mutableExtractedPaths().clear();
    clearLeftOut();
    auto selection = EntrySelection::forEntry(*entry);
    if (!selection) {
        refuseEntry(entry->name());
        return;
    }
    uint64_t size = 0;
    int fd = openFile(&size);
    if (fd < 0) return;
    ArchiveEntryWriter writer(destination);
    writer.setApplyItemDates(isArchiveFileTime_);
    if (!writer.open()) {
        ::close(fd);
        errorFailedToCreateFile(destination);
        return;
    }
    // The listed entries below the chosen one, each found again by its position: the header just
    // before its data says its type and mode.
    std::vector<std::shared_ptr<ZipEntry>> stack{entry};
    while (!stack.empty()) {
        if (isCancelled()) {
            errorCancelOpertion();
            break;
        }
        auto e = stack.back();
        stack.pop_back();
        // Children go on the stack before any test of their parent, so skipping a folder does not
        // skip what is below it. Pushing them in reverse makes them come off in their listed
        // order.
        for (auto it = e->children().rbegin(); it != e->children().rend(); ++it) stack.push_back(*it);
        auto s = EntrySelection::forEntry(*e);
        if (!s) continue;
        // A refused folder is passed over silently; the leaves below it are the ones reported.
        if (!ArchiveEntryWriter::isCleanName(s->path)) {
            // Listed, never written: a ".." part in its name.
            if (e->isLeaf()) refuseEntry(s->path);
            continue;
        }
        std::string name = selection->target(s->path);
        EntryScope scope(*this, s->path);
        Item item;
        // The type is rebuilt from the tree: a leaf with a link target is a link, another leaf a
        // file, the rest folders.
        item.type = e->isLeaf() ? (e->aliasTargetPath() ? '2' : '0') : '5';
        item.date = e->date();
        item.dataOffset = e->getFilePos().first;
        item.size = e->getFilePos().second;
        // The first header fills bytes 0 to 511, so no entry's data starts below 512. A folder
        // with a smaller offset has no header to read and is still made, with mode 0.
        if (item.dataOffset >= kBlockSize) {
            Block b{};
            // A valid checksum is required again, because the archive may have changed since it
            // was listed; a mismatch ends the extraction.
            if (!readAt(fd, b.data(), b.size(), item.dataOffset - kBlockSize) || !checksumMatches(b)) {
                errorArchive();
                break;
            }
            item.mode = static_cast<uint32_t>(charToUnsignedLongLong(b.data() + kMode, kModeLen) & 07777);
        } else if (e->isLeaf()) {
            // Not an entry of this archive.
            errorFailedToCreateFile(e->name());
            continue;
        }
        if (item.isLink()) item.linkTarget = *e->aliasTargetPath();
        // With no target name there is nothing to write for this entry itself; its children are
        // already on the stack.
        if (name.empty()) continue;
        if (!writeItem(fd, size, item, name, writer)) break;
    }
    ::close(fd);
    writer.finish();
    mutableExtractedPaths() = writer.writtenPaths();
}
