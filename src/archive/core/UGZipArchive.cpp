/*
 * Decodes a gzip file with zlib and passes the plain bytes to a sink, block by block, reporting
 * the position as it goes. How the stream ended is judged only after the loop, from zlib's own
 * error state.
 */
#include "archive/core/UGZipArchive.h"

#include <unistd.h>
#include <zlib.h>

#include <vector>

UGZipArchive::UGZipArchive(std::string filePath, std::shared_ptr<ZipEntry> rootEntry,
                           std::weak_ptr<IActionProgress> action, std::optional<std::string> password,
                           uint64_t fileEncoding)
    : CompressedFileArchive(std::move(filePath), std::move(rootEntry), std::move(action), std::move(password),
                            fileEncoding, {"tgz"}) {}

CompressedFileArchive::Decoded UGZipArchive::decompress(int in, const std::function<bool(const char*, size_t)>& sink,
                                                        const std::function<void(uint64_t)>& position) {
    // zlib would pass input that is not gzip through unchanged: the magic is checked first.
    unsigned char magic[2] = {0, 0};
    // pread leaves the file offset alone, and the duplicate made below shares that offset.
    if (::pread(in, magic, 2, 0) != 2 || magic[0] != 0x1F || magic[1] != 0x8B) return Decoded::NotThisFormat;
    // gzclose_r closes the descriptor zlib was given, so zlib gets a duplicate and the caller's
    // stays open.
    int fd = ::dup(in);
    if (fd < 0) return Decoded::Damaged;
    gzFile g = gzdopen(fd, "rb");
    if (!g) {
        ::close(fd);
        return Decoded::Damaged;
    }
    gzbuffer(g, 65536);
    std::vector<char> buffer(65536);
    Decoded result = Decoded::Ok;
    for (;;) {
        int n = gzread(g, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            result = Decoded::Damaged;  // bad data
            break;
        }
        if (n == 0) break;
        // gzoffset counts compressed bytes, so the position is one in the file, not in the
        // unpacked data.
        position(static_cast<uint64_t>(gzoffset(g)));
        if (!sink(buffer.data(), static_cast<size_t>(n))) {
            result = Decoded::WriteFailed;
            break;
        }
    }
    // A stream cut short ends quietly in gzread: zlib keeps Z_BUF_ERROR for gzerror and gzclose.
    int err = Z_OK;
    gzerror(g, &err);
    int closed = gzclose_r(g);
    // Only an Ok is turned into Damaged; a WriteFailed from the sink keeps its own meaning.
    if (result == Decoded::Ok && (err != Z_OK || closed != Z_OK)) result = Decoded::Damaged;
    return result;
}
