// FilePropertyCopyFile.h — copies one file chunk by chunk in the kernel (copy_file_range: the bytes
// never pass through this process), reporting the bytes written to a progress receiver after each
// chunk and looking for a cancel between chunks. Where the kernel cannot copy between the two files
// (another file system on an old kernel, a special file system), one buffer of a chunk, made once,
// carries the bytes instead.
//
// The destination is never touched before the copy is complete: the chunks go to a temporary file
// beside it, which replaces the destination (or takes its name) only after the last byte; so
// copying a file onto itself leaves it whole. A new name is not flushed (it appears only complete);
// an existing destination is replaced only after one flush of the new data, so that a crash leaves
// the old file or the whole copy under its name. A read error, a source that ends early (it shrank
// during the copy), a write error or a cancel (cancel(), "FilePropertyCancelNotification", or a
// cancel of the calling thread) removes the partial temporary file, leaves the destination as it
// was and answers false.
//
// Thread-safe: cancel() may be called from any thread; execute() runs once and blocks its caller.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"

class IActionProgress;
namespace platform {
class Thread;
}

class FilePropertyCopyFile : public std::enable_shared_from_this<FilePropertyCopyFile> {
public:
    // Between two progress reports and two looks for a cancel. 1 MiB, as FileUtil's copy: smaller
    // chunks spend more in the calls than in the copy.
    static constexpr uint64_t kChunkSize = 1024 * 1024;
    // Chunks held in this process's memory at once, at most: the one buffer, and only where the
    // kernel cannot copy.
    static constexpr uint64_t kMaxChunksInFlight = 1;

    // Makes a copy and runs it; the answer of execute().
    static bool execute(const std::string& sourcePath, const std::string& desPath, bool isOverWrite, bool isAppend,
                        IActionProgress* delegate, platform::Error* error = nullptr);
    static std::shared_ptr<FilePropertyCopyFile> instance(const std::string& sourcePath, const std::string& desPath,
                                                          bool isOverWrite, bool isAppend, IActionProgress* delegate);
    ~FilePropertyCopyFile();
    FilePropertyCopyFile(const FilePropertyCopyFile&) = delete;
    FilePropertyCopyFile& operator=(const FilePropertyCopyFile&) = delete;

    // The copy; true once the destination holds every byte of the source. `isOverWrite` false
    // refuses an existing destination (EEXIST); `isAppend` is kept for callers and not used: the
    // destination always receives exactly the source.
    bool execute(platform::Error* error = nullptr);
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_.load(); }
    // An outside reason to stop (the job this copy belongs to), asked between chunks; set before
    // execute().
    void setStopCheck(std::function<bool()> check) { stopCheck_ = std::move(check); }

    const std::string& sourcePath() const { return sourcePath_; }
    const std::string& desPath() const { return desPath_; }
    bool isOverWirte() const { return isOverWrite_; }
    bool isAppend() const { return isAppend_; }
    uint64_t totalSize() const { return totalSize_; }
    // The most chunks the run held in memory at once (tests and the benchmark read it).
    uint64_t peakChunksHeld() const { return peakChunks_; }
    // Chunks copied (one copy operation each).
    uint64_t readOperations() const { return readOperations_; }

private:
    FilePropertyCopyFile(std::string sourcePath, std::string desPath, bool isOverWrite, bool isAppend,
                         IActionProgress* delegate);
    void initNotification();
    bool shouldStop() const;
    // Copies the chunk at `offset` of `size` bytes; false with `error` filled on a failure.
    bool copyChunk(int in, int out, uint64_t offset, size_t size, platform::Error* error);

    std::string sourcePath_, desPath_;
    bool isOverWrite_, isAppend_;
    IActionProgress* delegate_;
    uint64_t totalSize_ = 0;

    bool kernelCopy_ = true;          // copy_file_range works between the two files
    std::unique_ptr<char[]> buffer_;  // the one chunk buffer where it does not
    uint64_t peakChunks_ = 0;
    uint64_t readOperations_ = 0;
    std::atomic<bool> cancelled_{false};
    std::shared_ptr<platform::Thread> caller_;
    std::function<bool()> stopCheck_;
    platform::NotificationCenter::Token observer_{};
};
