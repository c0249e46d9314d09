/*
 * Copies one file into a temporary one in chunks, then gives it the destination's name. execute
 * opens and measures the source, passes each chunk to copyChunk, reports its size to the delegate
 * and asks shouldStop before the next. copyChunk tries the kernel copy first and falls back to a
 * buffer for the rest of the run once the kernel declines. Any failure or stop ends in abandon,
 * and only a full run reaches the commit.
 */
#include "browser/engine/FilePropertyCopyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/IActionProgress.h"
#include "browser/engine/FilePropertyBase.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "FilePropertyCopyFile";

// The answers of copy_file_range that mean "not between these two files" rather than a failure.
bool kernelCannotCopy(int code) {
    return code == EXDEV || code == ENOSYS || code == EINVAL || code == EOPNOTSUPP || code == EBADF;
}
}  // namespace

FilePropertyCopyFile::FilePropertyCopyFile(std::string sourcePath, std::string desPath, bool isOverWrite, bool isAppend,
                                           IActionProgress* delegate)
    : sourcePath_(std::move(sourcePath)),
      desPath_(std::move(desPath)),
      isOverWrite_(isOverWrite),
      isAppend_(isAppend),
      delegate_(delegate) {}

FilePropertyCopyFile::~FilePropertyCopyFile() {
    // The token stays zero until initNotification has registered the observer.
    if (observer_) platform::NotificationCenter::defaultCenter().removeObserver(observer_);
}

std::shared_ptr<FilePropertyCopyFile> FilePropertyCopyFile::instance(const std::string& sourcePath,
                                                                     const std::string& desPath, bool isOverWrite,
                                                                     bool isAppend, IActionProgress* delegate) {
    std::shared_ptr<FilePropertyCopyFile> copy(
        new FilePropertyCopyFile(sourcePath, desPath, isOverWrite, isAppend, delegate));
    // Must follow the construction of the shared pointer, because initNotification calls
    // shared_from_this. The observer keeps only a weak pointer, so it does not prolong the copy's
    // life.
    copy->initNotification();
    return copy;
}

bool FilePropertyCopyFile::execute(const std::string& sourcePath, const std::string& desPath, bool isOverWrite,
                                   bool isAppend, IActionProgress* delegate, platform::Error* error) {
    return instance(sourcePath, desPath, isOverWrite, isAppend, delegate)->execute(error);
}

void FilePropertyCopyFile::initNotification() {
    std::weak_ptr<FilePropertyCopyFile> weak = shared_from_this();
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        FilePropertyBase::kCancelNotification,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->cancel();
        },
        std::weak_ptr<const void>(weak));
}

bool FilePropertyCopyFile::shouldStop() const {
    // The flag can change from another thread at any moment; caller_ and stopCheck_ are set before
    // the chunk loop and only read during it.
    return cancelled_.load() || (caller_ && caller_->isCancelled()) || (stopCheck_ && stopCheck_());
}

bool FilePropertyCopyFile::copyChunk(int in, int out, uint64_t offset, size_t size, platform::Error* error) {
    size_t done = 0;
    while (done < size && kernelCopy_) {
        // Both offsets are equal because the temporary file mirrors the source byte for byte. They
        // are computed again from done on each turn, so a short copy or an interrupted call
        // resumes at the right byte.
        loff_t from = loff_t(offset + done), to = from;
        const ssize_t n = ::copy_file_range(in, &from, out, &to, size - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && kernelCannotCopy(errno)) {
            // Stays false for the later chunks, so the refused call is not repeated. Bytes already
            // copied count: if the kernel moved 300 KiB of this chunk before declining, the loop
            // below starts at offset + 300 KiB.
            kernelCopy_ = false;
            break;
        }
        if (n < 0) return platform::setError(error, platform::Error::posix(errno, desPath_));
        // The source ended before its measured size: it shrank during the copy.
        if (n == 0) return platform::setError(error, platform::Error::posix(EIO, sourcePath_));
        done += size_t(n);
    }
    if (done == size) return true;
    if (!buffer_) {
        // Holds one full chunk, so size must not exceed kChunkSize; the min in execute ensures
        // that.
        buffer_ = std::make_unique<char[]>(kChunkSize);
        peakChunks_ = 1;
    }
    while (done < size) {
        const ssize_t n = ::pread(in, buffer_.get(), size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return platform::setError(error, platform::Error::posix(errno, sourcePath_));
        if (n == 0) return platform::setError(error, platform::Error::posix(EIO, sourcePath_));
        // pwrite may take fewer bytes than offered. The inner loop writes the remainder before
        // done moves on, otherwise the next read would skip bytes and leave a gap.
        for (ssize_t written = 0; written < n;) {
            const ssize_t w =
                ::pwrite(out, buffer_.get() + written, size_t(n - written), off_t(offset + done) + written);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return platform::setError(error, platform::Error::posix(errno, desPath_));
            written += w;
        }
        done += size_t(n);
    }
    return true;
}

bool FilePropertyCopyFile::execute(platform::Error* error) {
    PZ_LOG(kLogClass, __func__, "start");
    caller_ = platform::Thread::current();
    platform::Error err;
    auto source = platform::FileDescriptor::openFile(sourcePath_, 0, &err);
    if (!source) return platform::setError(error, err);
    struct stat st;
    if (::fstat(source.get(), &st) != 0) return platform::setError(error, platform::Error::posix(errno, sourcePath_));
    // Refuses before any byte is copied. The destination may still appear during the copy, which
    // is why the end uses commitIfAbsent in this mode.
    if (!isOverWrite_ && platform::FileStatus::exists(desPath_))
        return platform::setError(error, platform::Error::posix(EEXIST, desPath_));
    // The size is fixed here: bytes appended to the source later are not copied, and a source that
    // shrinks ends in EIO.
    totalSize_ = uint64_t(st.st_size);
    ::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // Everything goes to a temporary file beside the destination, which takes its name only when
    // complete: the destination is never emptied before the source has been read.
    platform::AtomicFile out(desPath_, st.st_mode & 07777, platform::AtomicFile::Durability::Copy);
    if (!out.open(&err)) return platform::setError(error, err);

    bool failed = false;
    // For 2,621,440 bytes (2.5 MiB) the offsets are 0, 1,048,576 and 2,097,152, and the last chunk
    // is 524,288 bytes. An empty source skips the loop and is still committed, as an empty file.
    for (uint64_t offset = 0; offset < totalSize_; offset += kChunkSize) {
        if (shouldStop()) {
            err = platform::Error::posix(ECANCELED, desPath_);
            failed = true;
            break;
        }
        const size_t size = size_t(std::min<uint64_t>(kChunkSize, totalSize_ - offset));
        ++readOperations_;
        if (!copyChunk(source.get(), out.descriptor().get(), offset, size, &err)) {
            failed = true;
            break;
        }
        // The delegate receives the size of this chunk, not a running total. It is a raw pointer,
        // so it must outlive the run.
        if (delegate_) delegate_->progressFinished(size);
    }
    // A cancel during the last chunk's progress report still counts.
    if (!failed && shouldStop()) {
        err = platform::Error::posix(ECANCELED, desPath_);
        failed = true;
    }
    if (failed) {
        out.abandon();
        PZ_LOG(kLogClass, __func__, "stopped: {}", err.localizedDescription());
        return platform::setError(error, err);
    }
    const bool ok = isOverWrite_ ? out.commit(&err) : out.commitIfAbsent(&err);
    if (!ok) return platform::setError(error, err);
    PZ_LOG(kLogClass, __func__, "end {} bytes", totalSize_);
    return true;
}
