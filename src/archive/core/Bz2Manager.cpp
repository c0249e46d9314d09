/*
 * Decodes a bzip2 file block by block with libbz2 and passes each decoded block to the sink given
 * by CompressedFileArchive, whose sink writes it to the scratch file. One loop walks the streams
 * of the file, carrying the bytes read ahead from one stream into the next.
 */
#include "archive/core/Bz2Manager.h"

#include <bzlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

Bz2Manager::Bz2Manager(std::string filePath, std::shared_ptr<ZipEntry> rootEntry, std::weak_ptr<IActionProgress> action,
                       std::optional<std::string> password, uint64_t fileEncoding)
    : CompressedFileArchive(std::move(filePath), std::move(rootEntry), std::move(action), std::move(password),
                            fileEncoding, {"tbz", "tbz2"}) {}

CompressedFileArchive::Decoded Bz2Manager::decompress(int in, const std::function<bool(const char*, size_t)>& sink,
                                                      const std::function<void(uint64_t)>& position) {
    char magic[3] = {0, 0, 0};
    // pread leaves the file offset alone, so the stdio stream below still starts at the magic. A
    // file under three bytes is also NotThisFormat.
    if (::pread(in, magic, 3, 0) != 3 || std::memcmp(magic, "BZh", 3) != 0) return Decoded::NotThisFormat;
    // fclose closes this duplicate only; the caller still owns `in` and closes it.
    int fd = ::dup(in);
    FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        if (fd >= 0) ::close(fd);
        return Decoded::Damaged;
    }
    int err = BZ_OK;
    BZFILE* b = BZ2_bzReadOpen(&err, f, 0, 0, nullptr, 0);
    if (err != BZ_OK) {
        std::fclose(f);
        return Decoded::Damaged;
    }
    std::vector<char> buffer(65536);
    std::vector<char> unused;
    bool laterStream = false;  // a stream after the first
    bool readFromStream = false;
    Decoded result = Decoded::Ok;
    for (;;) {
        int n = BZ2_bzRead(&err, b, buffer.data(), static_cast<int>(buffer.size()));
        if ((err == BZ_OK || err == BZ_STREAM_END) && n > 0) {
            readFromStream = true;
            // Reported before the sink runs, because the sink passes the latest position on as
            // progress. It is the offset in the compressed file, including bytes libbz2 has
            // buffered.
            position(static_cast<uint64_t>(ftello(f)));
            if (!sink(buffer.data(), static_cast<size_t>(n))) {
                result = Decoded::WriteFailed;
                break;
            }
        }
        if (err == BZ_OK) continue;
        if (err == BZ_STREAM_END) {
            // Concatenated streams: the next one starts with the bytes this one read ahead.
            void* rest = nullptr;
            int restLength = 0;
            BZ2_bzReadGetUnused(&err, b, &rest, &restLength);
            // `rest` points into memory of `b`, so the bytes must be copied before the close frees
            // it.
            unused.assign(static_cast<char*>(rest), static_cast<char*>(rest) + (err == BZ_OK ? restLength : 0));
            BZ2_bzReadClose(&err, b);
            b = nullptr;
            // Without leftover bytes, one byte is peeked: EOF ends the loop with Ok, anything else
            // is put back for the next stream.
            if (unused.empty()) {
                int c = std::fgetc(f);
                if (c == EOF) break;
                std::ungetc(c, f);
            }
            b = BZ2_bzReadOpen(&err, f, 0, 0, unused.empty() ? nullptr : unused.data(),
                               static_cast<int>(unused.size()));
            if (err != BZ_OK) {
                b = nullptr;
                result = Decoded::Damaged;
                break;
            }
            laterStream = true;
            readFromStream = false;
            continue;
        }
        // Bytes after the last stream that are not bzip2 at all: ignored, as bzip2 itself does.
        if (err == BZ_DATA_ERROR_MAGIC && laterStream && !readFromStream) break;
        result = Decoded::Damaged;  // a cut stream (BZ_UNEXPECTED_EOF), bad data, a failed read
        break;
    }
    // `b` is null when the loop already closed its stream. BZ2_bzReadClose leaves the FILE open,
    // hence the separate fclose.
    if (b) BZ2_bzReadClose(&err, b);
    std::fclose(f);
    return result;
}
