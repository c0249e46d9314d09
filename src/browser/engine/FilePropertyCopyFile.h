// FilePropertyCopyFile.h — copies one file by reading it in fixed chunks on several reader threads
// and writing the chunks to the destination strictly in file order through one writer (the thread
// that runs execute()), reporting the bytes written to a progress receiver.
//
// A bounded pipeline: readers claim the next chunk only while it lies within kMaxChunksInFlight
// chunks of the writer's position, so at most that many chunks are held in memory whatever the
// file's size; the writer waits for the chunk it needs, the readers wait for room (condition
// variables, no polling).
//
// The destination is never touched before the copy is complete: the chunks go to a temporary file
// beside it, which replaces the destination (or takes its name) only after the last byte; so
// copying a file onto itself leaves it whole. A read error, a source that ends early (it shrank
// during the copy), a write error or a cancel (cancel(), "FilePropertyCancelNotification", or a
// cancel of the calling thread) stops every reader, removes the partial temporary file, leaves the
// destination as it was and answers false.
//
// Thread-safe: cancel() may be called from any thread; execute() runs once and blocks its caller.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"

class IActionProgress;
namespace platform {
class Thread;
}

class FilePropertyCopyFile : public std::enable_shared_from_this<FilePropertyCopyFile> {
public:
    static constexpr uint64_t kChunkSize = 102400;
    static constexpr int kReaders = 6;
    // Chunks read but not yet written, at most (the memory bound: about 1.9 MiB).
    static constexpr uint64_t kMaxChunksInFlight = 19;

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
    void cancel();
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
    // Read operations started (one per chunk).
    uint64_t readOperations() const { return readOperations_; }

private:
    FilePropertyCopyFile(std::string sourcePath, std::string desPath, bool isOverWrite, bool isAppend,
                         IActionProgress* delegate);
    void initNotification();
    void readerLoop(int sourceFd);
    bool shouldStop() const;
    void fail(platform::Error error);

    std::string sourcePath_, desPath_;
    bool isOverWrite_, isAppend_;
    IActionProgress* delegate_;
    uint64_t totalSize_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable chunkReady_;  // the writer waits for its next chunk
    std::condition_variable roomFree_;    // readers wait for room in the window
    uint64_t currentReadPosition_ = 0;    // the next chunk a reader claims
    uint64_t currentWritePosition_ = 0;   // the next chunk the writer writes
    std::map<uint64_t, std::vector<char>> cacheDatas_;  // chunks read, keyed by their offset
    uint64_t held_ = 0;                   // chunks claimed by readers or waiting in the cache
    uint64_t peakChunks_ = 0;
    uint64_t readOperations_ = 0;
    bool failed_ = false;
    platform::Error error_;
    std::atomic<bool> cancelled_{false};
    std::shared_ptr<platform::Thread> caller_;
    std::function<bool()> stopCheck_;
    platform::NotificationCenter::Token observer_{};
};
