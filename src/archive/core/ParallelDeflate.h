// ParallelDeflate.h — deflates one big file on all cores into a single raw deflate stream, the
// way a zip entry holds it, with the file's CRC-32.
//
// The file is cut into blocks of kBlockSize. Each block is deflated on its own by a worker, primed
// with the 32 KiB before it as its dictionary (so the archive stays as small as one deflate of the
// whole file would make it), and ended on a byte boundary with a sync flush; the last block ends
// the stream with the final bit. Laid end to end in file order the blocks are one valid deflate
// stream. Each worker also computes the CRC-32 of its block; the CRCs are combined in order.
//
// The blocks reach `sink` in file order on the calling thread, which also looks at `stop` between
// blocks. At most a few blocks per worker are in memory at once, in buffers made once per run.
//
// One thread calls run(); the workers it starts have ended when it returns.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class ParallelDeflate {
public:
    static constexpr size_t kBlockSize = 128 * 1024;
    // Files smaller than this are not worth the workers: one deflate on the caller's thread.
    static constexpr uint64_t kMinimumSize = 4 * kBlockSize;

    // Receives one block's compressed bytes and the number of file bytes they hold; false stops.
    using Sink = std::function<bool(const void* data, size_t size, size_t fileBytes)>;

    // Deflates the first `size` bytes of the file open at `fd` (read with pread) at `level`
    // (zlib's, -1 for the default). True with `crc` set when every block reached `sink`; false when
    // `stop` answered true, `sink` refused, the file could not be read or ended early (`error`
    // then says which).
    [[nodiscard]] static bool run(int fd, uint64_t size, int level, const Sink& sink, const std::function<bool()>& stop,
                                  uint32_t* crc, std::string* error);

    // The workers a run uses: the cores this process may run on.
    static unsigned workerCount();
};
