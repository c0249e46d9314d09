/*
 * Gives minizip a table of C callbacks that forward to one in-memory stream object over a file
 * descriptor. Reads, writes and seeks share a single position, and a seek only changes that
 * number. The main buffer is either a read window or a run of unwritten bytes, so reading first
 * flushes a dirty buffer, and writing gives up what the buffer held for reading. The first failure
 * is kept for the life of the stream, and later flushes, including the one on close, report it.
 */
#include "archive/core/MinizipStream.h"

#include <minizip/ioapi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

MinizipStream* self(voidpf stream) { return static_cast<MinizipStream*>(stream); }

// The handle minizip gets back is the stream itself, passed in as `opaque`; path and mode are
// ignored.
voidpf ZCALLBACK openStream(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK readStream(voidpf, voidpf stream, void* buf, uLong size) { return self(stream)->read(buf, size); }
uLong ZCALLBACK writeStream(voidpf, voidpf stream, const void* buf, uLong size) {
    return self(stream)->write(buf, size);
}
ZPOS64_T ZCALLBACK tellStream(voidpf, voidpf stream) { return self(stream)->tell(); }
// minizip's offset is unsigned, so a step backwards arrives wrapped: 2^64 - 4 becomes -4 in the
// cast.
long ZCALLBACK seekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    return self(stream)->seek(static_cast<int64_t>(offset), origin) ? 0 : -1;
}
int ZCALLBACK closeStream(voidpf, voidpf stream) { return self(stream)->flush() ? 0 : -1; }
int ZCALLBACK errorStream(voidpf, voidpf stream) { return self(stream)->failed() ? 1 : 0; }

}  // namespace

MinizipStream::MinizipStream(int fd) : fd_(fd), buffer_(kBufferSize), spare_(kBufferSize) {
    struct stat st {};
    // When fstat fails or the file is empty, size_ stays 0 and reads end at once.
    if (::fstat(fd_, &st) == 0 && st.st_size > 0) size_ = static_cast<uint64_t>(st.st_size);
    functions_ = std::make_unique<zlib_filefunc64_def_s>();
    functions_->zopen64_file = openStream;
    functions_->zread_file = readStream;
    functions_->zwrite_file = writeStream;
    functions_->ztell64_file = tellStream;
    functions_->zseek64_file = seekStream;
    functions_->zclose_file = closeStream;
    functions_->zerror_file = errorStream;
    // The table points back at this object, so the object must stay at one address while minizip
    // uses it.
    functions_->opaque = this;
}

// Defined here because the header only forward-declares the table's struct, and unique_ptr needs
// the whole type to delete it.
MinizipStream::~MinizipStream() = default;

zlib_filefunc64_def_s* MinizipStream::functions() { return functions_.get(); }

size_t MinizipStream::read(void* data, size_t size) {
    if (dirty_ && !flush()) return 0;
    char* out = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        if (pos_ >= bufferStart_ && pos_ < bufferStart_ + bufferLength_) {
            const size_t at = static_cast<size_t>(pos_ - bufferStart_);
            const size_t n = std::min(size - done, bufferLength_ - at);
            std::memcpy(out + done, buffer_.data() + at, n);
            done += n;
            pos_ += n;
            continue;
        }
        // A hit in the spare window makes it the main one, so the spare is always the less
        // recently used of the two.
        if (pos_ >= spareStart_ && pos_ < spareStart_ + spareLength_) {
            swapWindows();
            continue;
        }
        // Past the end there is nothing to read: minizip asks there byte by byte when a damaged
        // record claims more than the file holds, and each such ask costs no system call.
        if (pos_ >= size_) break;
        // A large read goes straight to the caller; a small one fills the buffer first.
        const bool direct = size - done >= kBufferSize;
        // The window being replaced becomes the spare one: the place read before this one is
        // usually the place read next.
        if (!direct) swapWindows();
        char* target = direct ? out + done : buffer_.data();
        const size_t want = direct ? size - done : kBufferSize;
        ssize_t n;
        do {
            n = ::pread(fd_, target, want, static_cast<off_t>(pos_));
        } while (n < 0 && errno == EINTR);
        ++fileReads_;
        if (n <= 0) {
            // The window's old bytes may be overwritten by now, so it is emptied and can match no
            // position. End of file (n == 0) is not recorded as a failure.
            if (!direct) bufferLength_ = 0;
            if (n < 0) fail(errno);
            break;
        }
        if (direct) {
            done += static_cast<size_t>(n);
            pos_ += static_cast<uint64_t>(n);
        } else {
            // Nothing is copied yet: the next turn of the loop finds pos_ inside the window and
            // copies from there.
            bufferStart_ = pos_;
            bufferLength_ = static_cast<size_t>(n);
        }
    }
    return done;
}

void MinizipStream::swapWindows() {
    buffer_.swap(spare_);
    std::swap(bufferStart_, spareStart_);
    std::swap(bufferLength_, spareLength_);
}

size_t MinizipStream::write(const void* data, size_t size) {
    if (failed_) return 0;
    // What is written may lie in the spare window: it is read again when asked.
    spareLength_ = 0;
    // Appends that follow each other gather in the buffer; any other position starts it anew.
    if (!dirty_ || pos_ != bufferStart_ + bufferLength_) {
        if (dirty_ && !flush()) return 0;
        bufferStart_ = pos_;
        bufferLength_ = 0;
        dirty_ = true;
    }
    const char* in = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const size_t n = std::min(size - done, kBufferSize - bufferLength_);
        std::memcpy(buffer_.data() + bufferLength_, in + done, n);
        bufferLength_ += n;
        done += n;
        if (bufferLength_ == kBufferSize) {
            if (!flush()) return 0;
            // pos_ still holds the position from before this call. Writing 70000 bytes at 1000
            // with an empty buffer flushes 65536, restarts the buffer at 66536, keeps 4464 bytes
            // and ends with pos_ at 71000.
            bufferStart_ = pos_ + done;
            dirty_ = true;
        }
    }
    pos_ += size;
    // Rewriting earlier bytes must not shrink the size.
    size_ = std::max(size_, pos_);
    return size;
}

bool MinizipStream::seek(int64_t offset, int origin) {
    int64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = static_cast<int64_t>(pos_);
    else if (origin == ZLIB_FILEFUNC_SEEK_END) base = static_cast<int64_t>(size_);
    else if (origin != ZLIB_FILEFUNC_SEEK_SET) return false;
    const int64_t target = base + offset;
    // A refused seek leaves the position as it was. A target past the end is accepted; reads there
    // return 0.
    if (target < 0) return false;
    pos_ = static_cast<uint64_t>(target);
    return true;
}

bool MinizipStream::flush() {
    if (dirty_) {
        size_t done = 0;
        while (done < bufferLength_ && !failed_) {
            ssize_t n =
                ::pwrite(fd_, buffer_.data() + done, bufferLength_ - done, static_cast<off_t>(bufferStart_ + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno);
            else if (n == 0) fail(EIO);
            else done += static_cast<size_t>(n);
        }
        // The buffer is given up even after a failure, so the same bytes are not tried again;
        // failed_ keeps the result false.
        dirty_ = false;
        bufferLength_ = 0;
    }
    return !failed_;
}
