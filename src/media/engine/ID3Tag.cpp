/*
 * Finds the cover picture in an MP3 file by hopping from frame to frame and returns its undecoded
 * bytes. The constructor opens the file, notes its length and picks the frame size format;
 * getMp3AlbumWorkImage then walks the frames and uses readText to step over the texts in front of
 * the picture. File reads go through readAt, which checks them against iLength_ and moves
 * position_, the cursor shared with readByte and readText. iStart_ keeps the walk's place, so a
 * second call goes on after the last frame looked at.
 */
#include "media/engine/ID3Tag.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/Utf.h"
#include "platform/graphics/Image.h"

namespace {
constexpr const char* kLogClass = "ID3Tag";

// Bytes 00 00 02 01 give 2 * 128 + 1 = 257 when syncsafe and 2 * 256 + 1 = 513 when plain; the
// wrong format would send the walk to a wrong next frame.
uint64_t frameSize(const uint8_t* b, bool syncsafe) {
    if (syncsafe)
        return (uint64_t(b[0] & 0x7f) << 21) | (uint64_t(b[1] & 0x7f) << 14) | (uint64_t(b[2] & 0x7f) << 7) |
               uint64_t(b[3] & 0x7f);
    return (uint64_t(b[0]) << 24) | (uint64_t(b[1]) << 16) | (uint64_t(b[2]) << 8) | uint64_t(b[3]);
}

std::string decode(const std::string& bytes, ID3Tag::Encoding encoding) {
    switch (encoding) {
        case ID3Tag::Encoding::Utf16:
        case ID3Tag::Encoding::Utf16BigEndian: {
            const bool big = encoding == ID3Tag::Encoding::Utf16BigEndian;
            std::u16string units;
            // Two bytes make one unit: 41 00 is U+0041 in little-endian order, 00 41 in
            // big-endian. An odd byte at the end is dropped.
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
                const auto a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
                units.push_back(char16_t(big ? (a << 8) | b : (b << 8) | a));
            }
            return platform::Utf::toUtf8Lenient(units);
        }
        case ID3Tag::Encoding::Utf8:
            return platform::Utf::sanitizeUtf8(bytes);
        case ID3Tag::Encoding::Ascii:
            break;
    }
    // One byte per character (ISO-8859-1, of which ASCII is the lower half).
    return platform::Utf::fromLatin1(bytes);
}
}  // namespace

ID3Tag::ID3Tag(std::string path) : filepath_(std::move(path)) {
    handle_ = platform::FileDescriptor::openFile(filepath_);
    struct stat st {};
    // If the open or fstat fails, iLength_ stays 0 and readAt refuses every read of one byte or
    // more.
    if (handle_ && ::fstat(handle_.get(), &st) == 0) iLength_ = uint64_t(st.st_size);
    // The tag header's major version decides how frame sizes are written.
    uint8_t header[4] = {};
    if (iLength_ >= kHeaderSize && readAt(0, header, sizeof header) && header[0] == 'I' && header[1] == 'D' &&
        header[2] == '3')
        syncsafeSizes_ = header[3] >= 4;
}

ID3Tag::Encoding ID3Tag::getEncoding(uint8_t value) {
    switch (value) {
        case 1:
            return Encoding::Utf16;
        case 2:
            return Encoding::Utf16BigEndian;
        case 3:
            return Encoding::Utf8;
        default:
            return Encoding::Ascii;
    }
}

bool ID3Tag::readAt(uint64_t offset, void* out, size_t size) {
    // The subtraction cannot wrap because offset > iLength_ is ruled out first. With 100 bytes in
    // the file, offset 90 and size 20, 20 > 10 refuses the read.
    if (!handle_ || offset > iLength_ || size > iLength_ - offset) return false;
    size_t done = 0;
    while (done < size) {
        // pread may give fewer bytes than asked, so the loop collects the rest; position_ moves
        // only after a full read.
        const ssize_t n = ::pread(handle_.get(), static_cast<char*>(out) + done, size - done, off_t(offset + done));
        if (n <= 0) return false;
        done += size_t(n);
    }
    position_ = offset + size;
    return true;
}

bool ID3Tag::readByte(uint8_t& out) { return readAt(position_, &out, 1); }

std::optional<std::string> ID3Tag::readText(int64_t maxLength, uint8_t encoding, int64_t& readLong,
                                            bool detectEncoding) {
    int64_t n = maxLength;
    if (n < 1) return std::nullopt;
    const uint64_t start = position_;
    std::optional<Encoding> marked;
    if (n >= 3 && detectEncoding) {
        uint8_t b[3] = {};
        if (readAt(position_, b, 3)) {
            if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
                marked = Encoding::Utf8;
                n -= 3;
            } else if ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE)) {
                marked = b[0] == 0xFE ? Encoding::Utf16BigEndian : Encoding::Utf16;
                // Three bytes were read but this mark has two, so the third is given back as the
                // first byte of the text.
                position_ -= 1;
                n -= 2;
            } else {
                position_ -= 3;
            }
        }
    }
    // A text without a mark takes the frame's encoding: UTF-16 texts end with two zero bytes, and
    // reading them one byte at a time would stop inside a character.
    const Encoding textEncoding = marked ? *marked : getEncoding(encoding);
    const bool wide = textEncoding == Encoding::Utf16 || textEncoding == Encoding::Utf16BigEndian;
    std::string bytes;
    while (n >= 1) {
        uint8_t a = 0;
        if (!readByte(a)) break;
        --n;
        if (!wide) {
            if (a == 0) break;
            bytes.push_back(char(a));
            continue;
        }
        uint8_t b = 0;
        if (n < 1 || !readByte(b)) break;
        --n;
        if (a == 0 && b == 0) break;
        bytes.push_back(char(a));
        bytes.push_back(char(b));
    }
    // start lies before the mark, so mark, text and ending zeros all count: "image/png" with its
    // zero byte takes 10 off readLong.
    readLong -= int64_t(position_ - start);
    return decode(bytes, textEncoding);
}

std::optional<std::vector<uint8_t>> ID3Tag::getMp3AlbumWorkImage() {
    while (iStart_ + kHeaderSize < iLength_) {
        uint8_t header[kHeaderSize];
        if (!readAt(iStart_, header, sizeof header)) return std::nullopt;
        const uint64_t dataStart = iStart_ + kHeaderSize;
        const uint64_t size = frameSize(header + 4, syncsafeSizes_);
        // Set before the tests, so each continue below lands on the next frame. Even a size of 0
        // advances by 10 bytes, so the walk ends.
        iStart_ = dataStart + size;
        if (::strncasecmp(reinterpret_cast<const char*>(header), "apic", 4) != 0) continue;
        // An empty frame, or one that claims more than the file holds, is passed over.
        if (size == 0 || size > iLength_ - dataStart) {
            PZ_LOG(kLogClass, __func__, "passed over a picture frame of {} bytes at {}", size, dataStart - kHeaderSize);
            continue;
        }
        position_ = dataStart;
        if (!readByte(iTextEncoding_)) return std::nullopt;
        int64_t remaining = int64_t(size) - 1;
        if (!isValidEncoding(iTextEncoding_)) return std::nullopt;
        // The MIME type is always one byte per character, whatever the frame's encoding.
        readText(remaining, 0, remaining, true);
        ++position_;  // the picture type
        --remaining;
        readText(remaining, iTextEncoding_, remaining, true);
        // One check covers every shortage above: readText returns at once when remaining is below
        // 1, so a frame used up by its texts ends here.
        if (remaining < 1) return std::nullopt;
        std::vector<uint8_t> data(size_t(remaining), 0);
        if (!readAt(position_, data.data(), data.size())) return std::nullopt;
        // The decoded image serves only as a test.
        if (!platform::Image::withData(data)) return std::nullopt;
        return data;
    }
    return std::nullopt;
}
