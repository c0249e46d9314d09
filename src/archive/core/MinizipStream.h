// MinizipStream.h — minizip's file functions over a descriptor the caller owns, so that the zip
// reader reads the very file it opened once (also where libarchive reads it too) and the zip writer
// writes into an AtomicFile.
//
// minizip reads a directory a few bytes at a time and asks for the position and seeks around every
// field; through stdio each of those is a system call. Here the position lives in memory and one
// buffer serves reads (pread) and appends (pwrite), so a directory of 10,000 entries costs a few
// reads instead of hundreds of thousands of seeks.
//
// Reading an archive's entries one after the other, minizip alternates between two places: the
// entry's record in the central directory at the end of the file and its local header and data at
// the front. Two read windows keep both: the window missed longest ago is the one refilled, so each
// place is read through once instead of both being read again for every entry.
//
// Closing the stream (minizip does so in unzClose / zipClose) flushes what is buffered; the
// descriptor itself stays open and belongs to the caller. One stream, one thread.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct zlib_filefunc64_def_s;

class MinizipStream {
public:
    // `fd` must stay open while the stream is in use. The file's size now is its end, for seeks
    // from the end and for reads (bytes appended by others later are not seen).
    explicit MinizipStream(int fd);
    ~MinizipStream();
    MinizipStream(const MinizipStream&) = delete;
    MinizipStream& operator=(const MinizipStream&) = delete;

    // The function table for unzOpen2_64 / zipOpen2_64; the name they are given is not used.
    zlib_filefunc64_def_s* functions();
    // Whether a read, write or flush failed, and its errno.
    bool failed() const { return failed_; }
    int errorCode() const { return errorCode_; }
    // Writes out what is buffered; false when that fails.
    [[nodiscard]] bool flush();

    // The operations behind the table.
    size_t read(void* data, size_t size);
    size_t write(const void* data, size_t size);
    uint64_t tell() const { return pos_; }
    // The file's size (as written so far, when writing).
    uint64_t size() const { return size_; }
    [[nodiscard]] bool seek(int64_t offset, int origin);
    // How many reads of the file the stream made so far.
    uint64_t fileReads() const { return fileReads_; }

private:
    static constexpr size_t kBufferSize = 65536;

    void swapWindows();
    void fail(int code) {
        if (!failed_) errorCode_ = code;
        failed_ = true;
    }

    int fd_;
    uint64_t pos_ = 0;
    uint64_t size_ = 0;  // the file's size as written so far
    // The buffer holds the file's bytes [bufferStart_, bufferStart_ + bufferLength_): read from the
    // file, or (dirty_) appended and not yet written.
    std::vector<char> buffer_;
    uint64_t bufferStart_ = 0;
    size_t bufferLength_ = 0;
    bool dirty_ = false;
    // The other read window (never dirty): the bytes [spareStart_, spareStart_ + spareLength_).
    std::vector<char> spare_;
    uint64_t spareStart_ = 0;
    size_t spareLength_ = 0;
    uint64_t fileReads_ = 0;
    bool failed_ = false;
    int errorCode_ = 0;
    std::unique_ptr<zlib_filefunc64_def_s> functions_;
};
