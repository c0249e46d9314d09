#include "archive/core/ParallelDeflate.h"

#include <sched.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Thread.h"

namespace {

// The history a deflate block may refer back to.
constexpr size_t kDictionary = 32 * 1024;

// One block's place in the window of blocks in flight: its input (with the dictionary before it)
// and its output, made once and used again for every block that lands in this place.
struct Slot {
    std::unique_ptr<unsigned char[]> input;
    std::unique_ptr<unsigned char[]> output;
    size_t outputCapacity = 0;
    size_t outputSize = 0;
    size_t fileBytes = 0;
    uint32_t crc = 0;
    bool ready = false;
};

struct Run {
    int fd;
    uint64_t size;
    int level;
    uint64_t blocks;
    std::vector<Slot> slots;

    platform::Mutex mutex;
    std::condition_variable blockReady;  // the writer waits for its next block
    std::condition_variable slotFree;    // workers wait for room in the window
    uint64_t nextToClaim PZ_GUARDED_BY(mutex) = 0;
    uint64_t nextToWrite PZ_GUARDED_BY(mutex) = 0;
    bool stopped PZ_GUARDED_BY(mutex) = false;
    std::string error PZ_GUARDED_BY(mutex);

    void fail(std::string why) {
        platform::MutexLock lock(mutex);
        if (error.empty()) error = std::move(why);
        stopped = true;
        blockReady.notify_all();
        slotFree.notify_all();
    }

    // Reads `length` bytes at `offset` whole; false when the file could not be read or ended early.
    bool readAt(unsigned char* into, size_t length, uint64_t offset) {
        size_t got = 0;
        while (got < length) {
            const ssize_t n = ::pread(fd, into + got, length - got, off_t(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                fail(std::string("cannot read: ") + std::strerror(errno));
                return false;
            }
            if (n == 0) {
                fail("the file became shorter while it was read");
                return false;
            }
            got += size_t(n);
        }
        return true;
    }

    void worker() {
        const auto self = platform::Thread::current();
        z_stream z{};
        if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            fail("cannot start deflate");
            return;
        }
        for (;;) {
            uint64_t index;
            {
                platform::MutexLock lock(mutex);
                // A worker's own cancel (the end of the program ends the newest jobs first) wakes
                // the wait and stops the run.
                platform::Thread::waitWaking(slotFree, lock, [&]() PZ_REQUIRES(mutex) {
                    return stopped || nextToClaim >= blocks || nextToClaim < nextToWrite + slots.size() ||
                           self->isCancelled();
                });
                if (!stopped && self->isCancelled()) {
                    if (error.empty()) error = "cancelled";
                    stopped = true;
                    blockReady.notify_all();
                    slotFree.notify_all();
                }
                if (stopped || nextToClaim >= blocks) break;
                index = nextToClaim++;
            }
            Slot& slot = slots[index % slots.size()];
            const uint64_t offset = index * ParallelDeflate::kBlockSize;
            const size_t length = size_t(std::min<uint64_t>(ParallelDeflate::kBlockSize, size - offset));
            const size_t history = size_t(std::min<uint64_t>(kDictionary, offset));
            if (!readAt(slot.input.get(), history + length, offset - history)) break;
            unsigned char* data = slot.input.get() + history;
            deflateReset(&z);
            if (history > 0) deflateSetDictionary(&z, slot.input.get(), uInt(history));
            z.next_in = data;
            z.avail_in = uInt(length);
            z.next_out = slot.output.get();
            z.avail_out = uInt(slot.outputCapacity);
            // A sync flush ends the block on a byte boundary without ending the stream; the last
            // block finishes it.
            const bool last = index + 1 == blocks;
            const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
            if ((last ? result != Z_STREAM_END : result != Z_OK) || z.avail_in != 0 || z.avail_out == 0) {
                fail("deflate failed");
                break;
            }
            const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), data, uInt(length)));
            platform::MutexLock lock(mutex);
            slot.outputSize = slot.outputCapacity - z.avail_out;
            slot.fileBytes = length;
            slot.crc = crc;
            slot.ready = true;
            if (index == nextToWrite) blockReady.notify_all();
        }
        deflateEnd(&z);
    }
};

}  // namespace

unsigned ParallelDeflate::workerCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, unsigned(::sysconf(_SC_NPROCESSORS_ONLN)));
}

bool ParallelDeflate::run(int fd, uint64_t size, int level, const Sink& sink, const std::function<bool()>& stop,
                          uint32_t* crc, std::string* error) {
    auto state = std::make_unique<Run>();
    Run& r = *state;
    r.fd = fd;
    r.size = size;
    r.level = level;
    r.blocks = (size + kBlockSize - 1) / kBlockSize;
    const unsigned workers = unsigned(std::min<uint64_t>(workerCount(), std::max<uint64_t>(r.blocks, 1)));
    // Two blocks per worker: one being deflated, one waiting to be written.
    r.slots.resize(std::min<uint64_t>(2 * workers, std::max<uint64_t>(r.blocks, 1)));
    {
        // The bound of one block, with room for the sync flush's empty stored block.
        z_stream probe{};
        deflateInit2(&probe, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        const size_t capacity = deflateBound(&probe, kBlockSize) + 64;
        deflateEnd(&probe);
        for (Slot& slot : r.slots) {
            slot.input = std::make_unique<unsigned char[]>(kDictionary + kBlockSize);
            slot.output = std::make_unique<unsigned char[]>(capacity);
            slot.outputCapacity = capacity;
        }
    }

    uint32_t combined = uint32_t(crc32(0L, Z_NULL, 0));
    {
        platform::JobOwner owner("ParallelDeflate");  // its workers end before the run's state goes
        for (unsigned i = 0; i < workers; ++i) owner.start([&r] { r.worker(); }, "ParallelDeflate.worker");
        for (uint64_t index = 0; index < r.blocks; ++index) {
            if (stop && stop()) {
                r.fail("cancelled");
                break;
            }
            Slot& slot = r.slots[index % r.slots.size()];
            {
                platform::MutexLock lock(r.mutex);
                r.blockReady.wait(lock.native(), [&]() PZ_REQUIRES(r.mutex) { return r.stopped || slot.ready; });
                if (r.stopped) break;
            }
            const bool taken = sink(slot.output.get(), slot.outputSize, slot.fileBytes);
            combined = uint32_t(crc32_combine(combined, slot.crc, z_off_t(slot.fileBytes)));
            if (!taken) {
                r.fail("the archive could not be written");
                break;
            }
            platform::MutexLock lock(r.mutex);
            slot.ready = false;
            r.nextToWrite = index + 1;
            r.slotFree.notify_all();
        }
        {
            platform::MutexLock lock(r.mutex);
            r.stopped = true;  // the workers that wait for room end
            r.slotFree.notify_all();
        }
        owner.waitAll();
    }
    platform::MutexLock lock(r.mutex);  // the workers have ended; taken so that every read of the state is checked
    if (!r.error.empty()) {
        if (error) *error = r.error;
        return false;
    }
    if (crc) *crc = combined;
    return true;
}
