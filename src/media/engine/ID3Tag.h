// ID3Tag.h — the cover picture of an MP3 file, read from its ID3 version 2 tag.
//
// The reader walks frame header by frame header from just after the 10-byte tag header, finds the
// attached-picture frame ("APIC", any case), skips its MIME type, picture type and description,
// and answers the picture data when it decodes as a picture. The walk is not bounded by the tag's
// own size: it goes on through padding and beyond until a picture frame is found or the file ends.
// Frame sizes are plain 32-bit big-endian numbers in a version 2.3 tag and syncsafe (7 bits per
// byte) in a version 2.4 tag, chosen by the tag header's version byte. A frame whose size is 0 or
// runs past the end of the file is passed over; nothing is read outside the file.
//
// One object belongs to one thread at a time.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/FileDescriptor.h"

class ID3Tag {
public:
    // The text encodings of a frame's texts, by their encoding byte.
    enum class Encoding : uint8_t { Ascii = 0, Utf16 = 1, Utf16BigEndian = 2, Utf8 = 3 };
    static constexpr uint64_t kHeaderSize = 10;

    // Opens a read handle on `path`; a file that cannot be opened reads as empty.
    explicit ID3Tag(std::string path);

    const std::string& filepath() const { return filepath_; }
    void setFilepath(std::string path) { filepath_ = std::move(path); }

    // The cover picture's bytes, or none.
    std::optional<std::vector<uint8_t>> getMp3AlbumWorkImage();

    // Reads a text of at most `maxLength` bytes at the handle's position, ended by a zero byte (two
    // zero bytes in UTF-16). With `detectEncoding` a leading byte-order mark chooses the encoding
    // and is consumed; without a mark the frame's `encoding` byte decides between one-byte and
    // two-byte texts. `readLong` (the bytes left in the frame) drops by the bytes consumed. None
    // when `maxLength` < 1.
    std::optional<std::string> readText(int64_t maxLength, uint8_t encoding, int64_t& readLong, bool detectEncoding);

    static Encoding getEncoding(uint8_t value);
    static bool isValidEncoding(uint8_t value) { return value < 4; }

    uint64_t iStart() const { return iStart_; }
    uint64_t iLength() const { return iLength_; }
    uint8_t iTextEncoding() const { return iTextEncoding_; }

private:
    bool readAt(uint64_t offset, void* out, size_t size);
    bool readByte(uint8_t& out);

    std::string filepath_;
    platform::FileDescriptor handle_;
    uint64_t iStart_ = kHeaderSize;
    uint64_t iLength_ = 0;
    uint8_t iTextEncoding_ = 0;
    uint64_t position_ = 0;       // the handle's read position
    bool syncsafeSizes_ = false;  // a version 2.4 tag
};
