#include "archive/core/RarHeaders.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <span>

#include "archive/core/DeclaredSize.h"
#include "platform/foundation/FileDescriptor.h"

namespace {

constexpr char kRar4Signature[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr char kRar5Signature[8] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
// A RAR 5 header larger than this is taken for damage.
constexpr uint64_t kMaxRar5Header = 2 * 1024 * 1024;
// Entries read at most, against hostile archives (as many as the reader lists).
constexpr size_t kMaxFiles = 1000000;

// RAR 4 block types and flags.
constexpr uint8_t kRar4Main = 0x73;
constexpr uint8_t kRar4File = 0x74;
constexpr uint8_t kRar4Service = 0x7A;
constexpr uint8_t kRar4End = 0x7B;
constexpr uint16_t kRar4MainHeadersEncrypted = 0x0080;
constexpr uint16_t kRar4SplitBefore = 0x0001;
constexpr uint16_t kRar4SplitAfter = 0x0002;
constexpr uint16_t kRar4Encrypted = 0x0004;
constexpr uint16_t kRar4FolderMask = 0x00E0;
constexpr uint16_t kRar4LargeSizes = 0x0100;
constexpr uint16_t kRar4HasAddedData = 0x8000;

// RAR 5 header types and flags.
constexpr uint64_t kRar5File = 2;
constexpr uint64_t kRar5Encryption = 4;
constexpr uint64_t kRar5End = 5;
constexpr uint64_t kRar5HasExtra = 0x0001;
constexpr uint64_t kRar5HasData = 0x0002;
constexpr uint64_t kRar5SplitBefore = 0x0008;
constexpr uint64_t kRar5SplitAfter = 0x0010;
constexpr uint64_t kRar5FileFolder = 0x0001;
constexpr uint64_t kRar5FileTime = 0x0002;
constexpr uint64_t kRar5FileCrc = 0x0004;
constexpr uint64_t kRar5HostWindows = 0;
constexpr uint64_t kRar5ExtraEncryption = 1;
constexpr uint64_t kRar5ExtraHash = 2;
constexpr uint64_t kRar5HashBlake2sp = 0;

uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A volume read through a buffer of its own: the headers that follow each other (and the small
// data between them) come from one read of the file per kWindow bytes, not from one per header.
class BufferedVolume {
public:
    BufferedVolume(int fd, const std::function<bool()>& cancelled) : fd_(fd), cancelled_(cancelled) {}

    // Exactly `length` bytes at `offset` into `out`; false at the end of the file, on an error, or
    // when the caller asked to stop.
    bool readAt(void* out, size_t length, uint64_t offset) {
        const uint8_t* p = bytesAt(offset, length);
        if (!p) return false;
        std::memcpy(out, p, length);
        return true;
    }

    // The `length` bytes at `offset`, valid until the next call; null as readAt() fails.
    const uint8_t* bytesAt(uint64_t offset, size_t length) {
        if (stopped_) return nullptr;
        if (offset < start_ || length > filled_ || offset - start_ > filled_ - length) {
            if (!fill(offset, length)) return nullptr;
        }
        return window_.data() + (offset - start_);
    }

    // Asked once per header: every kHeadersPerCheck headers, whether the caller asked to stop.
    bool goOn() {
        if (++headers_ % kHeadersPerCheck == 0 && askStop()) return false;
        return !stopped_;
    }

    bool stoppedByCaller() const { return stopped_; }

private:
    static constexpr size_t kWindow = 1 << 20;
    static constexpr size_t kSmallRead = 16 << 10;
    static constexpr uint64_t kHeadersPerCheck = 4096;

    bool askStop() {
        if (cancelled_ && cancelled_()) stopped_ = true;
        return stopped_;
    }

    bool fill(uint64_t offset, size_t length) {
        if (askStop()) return false;
        // Headers that follow one another closely come in one large read; past a member's data
        // (a picture's megabytes, skipped) a small one does, as the next header most likely lies as
        // far again: a listing reads about what it lists, not a window per member.
        const bool following = filled_ > 0 && offset >= start_ && offset - start_ <= filled_ + kWindow;
        const size_t want = std::max(following ? kWindow : kSmallRead, length);
        if (window_.size() < want) window_.resize(want);
        size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd_, window_.data() + got, want - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got < want) {
            // The end of the file: the window keeps only what was read, so that a read past a
            // header that ends the file leaves the block, where the sanitizers see it.
            window_.resize(got);
            window_.shrink_to_fit();
        }
        start_ = offset;
        filled_ = got;
        return got >= length;
    }

    int fd_;
    const std::function<bool()>& cancelled_;
    std::vector<uint8_t> window_;
    uint64_t start_ = 0;
    size_t filled_ = 0;
    uint64_t headers_ = 0;
    bool stopped_ = false;
};

// Where the archive's signature starts in the first `kMaxLeadingBytes` of the file, and which.
struct Signature {
    uint64_t offset = 0;
    bool rar5 = false;
};
std::optional<Signature> findSignature(int fd) {
    // The part both signatures share, then the byte or two that tell them apart.
    static constexpr uint8_t kCommon[6] = {'R', 'a', 'r', '!', 0x1A, 0x07};
    constexpr size_t kChunk = 65536;
    std::vector<uint8_t> window(kChunk + sizeof kRar5Signature);
    for (uint64_t at = 0; at < RarHeaders::kMaxLeadingBytes; at += kChunk) {
        ssize_t n;
        do n = ::pread(fd, window.data(), window.size(), static_cast<off_t>(at));
        while (n < 0 && errno == EINTR);
        if (n <= 0) return std::nullopt;
        const auto end = window.begin() + n;
        // Signatures starting in this chunk; the bytes past it only complete one.
        const auto last = window.begin() + std::min<ssize_t>(n, kChunk);
        for (auto it = std::search(window.begin(), end, std::begin(kCommon), std::end(kCommon)); it < last;
             it = std::search(it + 1, end, std::begin(kCommon), std::end(kCommon))) {
            const auto rest = end - it;
            const uint64_t offset = at + static_cast<uint64_t>(it - window.begin());
            if (rest >= static_cast<std::ptrdiff_t>(sizeof kRar4Signature) && it[6] == 0x00)
                return Signature{offset, false};
            if (rest >= static_cast<std::ptrdiff_t>(sizeof kRar5Signature) && it[6] == 0x01 && it[7] == 0x00)
                return Signature{offset, true};
        }
        if (n < static_cast<ssize_t>(window.size())) return std::nullopt;
    }
    return std::nullopt;
}

// The file a header is recorded in: the last one when the header `continues` it (a part of it),
// else a new one; null past the cap.
RarHeaders::File* fileFor(RarHeaders& out, bool continues) {
    if (continues && !out.files.empty()) return &out.files.back();
    if (out.files.size() >= kMaxFiles) return nullptr;
    out.files.emplace_back();
    return &out.files.back();
}

// One volume's RAR 4 blocks from `at`; false when the walk must stop for good.
bool scanRar4(BufferedVolume& volume, uint64_t at, RarHeaders& out, bool* openSplit) {
    for (;;) {
        if (!volume.goOn()) return false;
        const uint8_t* base = volume.bytesAt(at, 7);
        if (!base) return false;
        const uint8_t type = base[2];
        const uint16_t flags = static_cast<uint16_t>(le16(base + 3));
        const uint32_t headSize = le16(base + 5);
        if (headSize < 7) return false;
        const uint8_t* headerBytes = volume.bytesAt(at, headSize);
        if (!headerBytes) return false;
        const std::span<const uint8_t> header(headerBytes, headSize);
        uint64_t added = 0;
        if (type == kRar4File || type == kRar4Service) {
            // Packed size, unpacked size, host, CRC, time, version, method, name size, attributes,
            // then the high halves of both sizes when large, then the name.
            constexpr size_t kFields = 7 + 25;
            if (headSize < kFields) return false;
            const uint8_t* f = header.data() + 7;
            uint64_t packed = le32(f), unpacked = le32(f + 4);
            const uint32_t crc = le32(f + 9);
            const size_t nameSize = le16(f + 19);
            size_t nameAt = kFields;
            if (flags & kRar4LargeSizes) {
                if (headSize < kFields + 8) return false;
                packed |= static_cast<uint64_t>(le32(f + 25)) << 32;
                unpacked |= static_cast<uint64_t>(le32(f + 29)) << 32;
                nameAt += 8;
            }
            if (nameSize > headSize - nameAt) return false;
            added = packed;
            if (type == kRar4File) {
                RarHeaders::File* file = fileFor(out, (flags & kRar4SplitBefore) && *openSplit);
                if (!file) return false;
                file->rawName.assign(reinterpret_cast<const char*>(header.data() + nameAt), nameSize);
                file->size = unpacked;
                file->folder = (flags & kRar4FolderMask) == kRar4FolderMask;
                file->encrypted = file->encrypted || (flags & kRar4Encrypted) != 0;
                *openSplit = (flags & kRar4SplitAfter) != 0;
                file->complete = !*openSplit;
                file->crc = file->complete ? std::optional<uint32_t>(crc) : std::nullopt;
            }
        } else if (flags & kRar4HasAddedData) {
            if (headSize < 11) return false;
            added = le32(header.data() + 7);
        }
        if (type == kRar4Main && (flags & kRar4MainHeadersEncrypted)) {
            out.headersEncrypted = true;
            return false;
        }
        if (type == kRar4End) return true;
        if (added > UINT64_MAX - at - headSize) return false;
        at += headSize + added;
    }
}

// One volume's RAR 5 headers from `at`; false when the walk must stop for good.
bool scanRar5(BufferedVolume& volume, uint64_t at, RarHeaders& out, bool* openSplit) {
    for (;;) {
        if (!volume.goOn()) return false;
        // CRC32, then the header's size as a variable-length number, then the header.
        uint64_t size = 0;
        size_t sizeBytes = 0;
        for (;;) {
            if (sizeBytes == 3) return false;
            const uint8_t* b = volume.bytesAt(at + 4 + sizeBytes, 1);
            if (!b) return false;
            size |= static_cast<uint64_t>(*b & 0x7F) << (7 * sizeBytes);
            ++sizeBytes;
            if (!(*b & 0x80)) break;
        }
        if (size == 0 || size > kMaxRar5Header) return false;
        const uint64_t headerAt = at + 4 + sizeBytes;
        const uint8_t* headerBytes = volume.bytesAt(headerAt, size);
        if (!headerBytes) return false;
        const std::span<const uint8_t> header(headerBytes, size);
        size_t pos = 0;
        // A variable-length number at `pos`, read only below `limit` (the end of the header, of its
        // fields, or of one extra record): a field that would go on past its part is no field.
        auto vint = [&](uint64_t* v, size_t limit) {
            *v = 0;
            for (int s = 0; s < 64 && pos < limit; s += 7) {
                const uint8_t b = header[pos++];
                *v |= static_cast<uint64_t>(b & 0x7F) << s;
                if (!(b & 0x80)) return true;
            }
            return false;
        };
        const size_t headerEnd = header.size();
        uint64_t type = 0, flags = 0, extraSize = 0, dataSize = 0;
        if (!vint(&type, headerEnd) || !vint(&flags, headerEnd)) return false;
        if ((flags & kRar5HasExtra) && !vint(&extraSize, headerEnd)) return false;
        if ((flags & kRar5HasData) && !vint(&dataSize, headerEnd)) return false;
        if (type == kRar5Encryption) {  // everything after it is enciphered
            out.headersEncrypted = true;
            return false;
        }
        if (type == kRar5File) {
            // The file's fields lie between the header's own and its extra area, which ends it.
            if (extraSize > headerEnd - pos) return false;
            const size_t extraStart = headerEnd - extraSize;
            uint64_t fileFlags = 0, unpacked = 0, attributes = 0, compression = 0, host = 0, nameLength = 0;
            uint32_t crc = 0;
            if (!vint(&fileFlags, extraStart) || !vint(&unpacked, extraStart) || !vint(&attributes, extraStart))
                return false;
            if (fileFlags & kRar5FileTime) {
                if (extraStart - pos < 4) return false;
                pos += 4;
            }
            if (fileFlags & kRar5FileCrc) {
                if (extraStart - pos < 4) return false;
                crc = le32(header.data() + pos);
                pos += 4;
            }
            if (!vint(&compression, extraStart) || !vint(&host, extraStart) || !vint(&nameLength, extraStart))
                return false;
            if (nameLength > extraStart - pos) return false;
            const std::string name(reinterpret_cast<const char*>(header.data() + pos), nameLength);
            RarHeaders::File* file = fileFor(out, (flags & kRar5SplitBefore) && *openSplit);
            if (!file) return false;
            file->rawName = name;
            file->size = unpacked;
            file->folder = (fileFlags & kRar5FileFolder) != 0;
            *openSplit = (flags & kRar5SplitAfter) != 0;
            file->complete = !*openSplit;
            file->crc = file->complete && (fileFlags & kRar5FileCrc) ? std::optional<uint32_t>(crc) : std::nullopt;
            if (host == kRar5HostWindows) out.windowsNames.insert(name);
            // Extra records: size, type (1: file encryption, 2: hash of the data), data. A part
            // before the last holds no hash of the whole file.
            file->blake2sp.reset();
            // Each record's fields are read within its declared size: a record too short for what
            // its type holds (a hash record without room for its hash) gives nothing, and the walk
            // goes on at the next.
            size_t record = extraStart;
            while (record < headerEnd) {
                pos = record;
                uint64_t recordSize = 0, recordType = 0;
                if (!vint(&recordSize, headerEnd) || recordSize == 0 || recordSize > headerEnd - pos) break;
                const size_t next = pos + recordSize;
                if (!vint(&recordType, next)) {
                    record = next;
                    continue;
                }
                if (recordType == kRar5ExtraEncryption) {
                    file->encrypted = true;
                    out.encryptedNames.insert(name);
                }
                uint64_t hashType = 0;
                if (recordType == kRar5ExtraHash && file->complete && vint(&hashType, next) &&
                    hashType == kRar5HashBlake2sp && next - pos >= 32) {
                    std::array<uint8_t, 32> hash;
                    std::memcpy(hash.data(), header.data() + pos, hash.size());
                    file->blake2sp = hash;
                }
                record = next;
            }
        }
        if (type == kRar5End) return true;
        const uint64_t dataAt = headerAt + size;
        if (dataSize > UINT64_MAX - dataAt) return false;
        at = dataAt + dataSize;
    }
}

}  // namespace

RarHeaders RarHeaders::scan(const std::vector<std::string>& volumes, const std::function<bool()>& cancelled) {
    RarHeaders out;
    bool openSplit = false;  // the last file goes on in the next volume
    for (size_t i = 0; i < volumes.size(); ++i) {
        // Opened as a file: a pipe in a volume's place never holds the scan.
        platform::FileDescriptor fd = platform::FileDescriptor::openFile(volumes[i]);
        if (!fd) break;
        const auto signature = findSignature(fd.get());
        if (!signature || (i > 0 && signature->rar5 != out.rar5)) break;
        out.rar5 = signature->rar5;
        BufferedVolume volume(fd.get(), cancelled);
        const bool goOn = out.rar5 ? scanRar5(volume, signature->offset + sizeof kRar5Signature, out, &openSplit)
                                   : scanRar4(volume, signature->offset + sizeof kRar4Signature, out, &openSplit);
        if (volume.stoppedByCaller()) out.cancelled = true;
        if (!goOn) break;
    }
    return out;
}

uint64_t RarHeaders::declaredTotal() const {
    uint64_t total = 0;
    for (const File& f : files)
        if (!f.folder) total = DeclaredSize::add(total, f.size);
    return total;
}
