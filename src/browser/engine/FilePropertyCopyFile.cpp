#include "browser/engine/FilePropertyCopyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "Common/Utils/files/IActionProgress.h"
#include "browser/engine/FilePropertyBase.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "FilePropertyCopyFile";
}

FilePropertyCopyFile::FilePropertyCopyFile(std::string sourcePath, std::string desPath, bool isOverWrite,
                                           bool isAppend, IActionProgress* delegate)
    : sourcePath_(std::move(sourcePath)),
      desPath_(std::move(desPath)),
      isOverWrite_(isOverWrite),
      isAppend_(isAppend),
      delegate_(delegate) {}

FilePropertyCopyFile::~FilePropertyCopyFile() {
    if (observer_) platform::NotificationCenter::defaultCenter().removeObserver(observer_);
}

std::shared_ptr<FilePropertyCopyFile> FilePropertyCopyFile::instance(const std::string& sourcePath,
                                                                     const std::string& desPath, bool isOverWrite,
                                                                     bool isAppend, IActionProgress* delegate) {
    std::shared_ptr<FilePropertyCopyFile> copy(
        new FilePropertyCopyFile(sourcePath, desPath, isOverWrite, isAppend, delegate));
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

void FilePropertyCopyFile::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    chunkReady_.notify_all();
    roomFree_.notify_all();
}

bool FilePropertyCopyFile::shouldStop() const {
    return failed_ || cancelled_.load() || (caller_ && caller_->isCancelled()) || (stopCheck_ && stopCheck_());
}

void FilePropertyCopyFile::fail(platform::Error error) {
    std::lock_guard lock(mutex_);
    if (!failed_) error_ = std::move(error);
    failed_ = true;
    chunkReady_.notify_all();
    roomFree_.notify_all();
}

void FilePropertyCopyFile::readerLoop(int sourceFd) {
    const uint64_t chunks = (totalSize_ + kChunkSize - 1) / kChunkSize;
    for (;;) {
        uint64_t index;
        {
            std::unique_lock lock(mutex_);
            // A chunk is claimed only within the window ahead of the writer: memory stays bounded.
            roomFree_.wait(lock, [&] {
                return shouldStop() || currentReadPosition_ >= chunks ||
                       currentReadPosition_ - currentWritePosition_ < kMaxChunksInFlight;
            });
            if (shouldStop() || currentReadPosition_ >= chunks) return;
            index = currentReadPosition_++;
            ++readOperations_;
            ++held_;
            if (held_ > peakChunks_) peakChunks_ = held_;
        }
        const uint64_t offset = index * kChunkSize;
        const size_t want = size_t(std::min<uint64_t>(kChunkSize, totalSize_ - offset));
        std::vector<char> buffer(want);
        size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(sourceFd, buffer.data() + got, want - got, off_t(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(platform::Error::posix(errno, sourcePath_));
            // The source ended before its measured size: it shrank during the copy.
            if (n == 0) return fail(platform::Error::posix(EIO, sourcePath_));
            got += size_t(n);
        }
        std::lock_guard lock(mutex_);
        cacheDatas_.emplace(index, std::move(buffer));
        if (index == currentWritePosition_) chunkReady_.notify_all();
    }
}

bool FilePropertyCopyFile::execute(platform::Error* error) {
    PZ_LOG(kLogClass, __func__, "start");
    caller_ = platform::Thread::current();
    platform::Error err;
    auto source = platform::FileDescriptor::open(sourcePath_, O_RDONLY | O_CLOEXEC, 0, &err);
    if (!source) return platform::setError(error, err);
    struct stat st;
    if (::fstat(source.get(), &st) != 0) return platform::setError(error, platform::Error::posix(errno, sourcePath_));
    if (S_ISDIR(st.st_mode)) return platform::setError(error, platform::Error::posix(EISDIR, sourcePath_));
    struct stat dst;
    if (!isOverWrite_ && ::lstat(desPath_.c_str(), &dst) == 0)
        return platform::setError(error, platform::Error::posix(EEXIST, desPath_));
    totalSize_ = uint64_t(st.st_size);
    ::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // Everything goes to a temporary file beside the destination, which takes its name only when
    // complete: the destination is never emptied before the source has been read.
    platform::AtomicFile out(desPath_, st.st_mode & 07777);
    if (!out.open(&err)) return platform::setError(error, err);

    const uint64_t chunks = (totalSize_ + kChunkSize - 1) / kChunkSize;
    platform::JobOwner readers("FilePropertyCopyFile.reader");  // ends the readers before the copy's state goes
    for (int i = 0; i < kReaders && uint64_t(i) < chunks; ++i)
        readers.start([this, fd = source.get()] { readerLoop(fd); });

    for (uint64_t index = 0; index < chunks; ++index) {
        std::vector<char> chunk;
        {
            std::unique_lock lock(mutex_);
            // The calling thread's cancel flag is not a condition of ours: it is looked at on a
            // short interval while waiting.
            while (!shouldStop() && !cacheDatas_.count(index))
                chunkReady_.wait_for(lock, std::chrono::milliseconds(50));
            if (shouldStop()) break;
            auto it = cacheDatas_.find(index);
            chunk = std::move(it->second);
            cacheDatas_.erase(it);
        }
        if (!out.write(chunk.data(), chunk.size(), &err)) {
            fail(err);
            break;
        }
        {
            std::lock_guard lock(mutex_);
            --held_;
            currentWritePosition_ = index + 1;
            roomFree_.notify_all();
        }
        if (delegate_) delegate_->progressFinished(chunk.size());
    }
    {
        std::lock_guard lock(mutex_);
        if (!failed_ && shouldStop()) failed_ = true;
        if (failed_ && error_.code == 0 && error_.domain.empty()) error_ = platform::Error::posix(ECANCELED, desPath_);
        roomFree_.notify_all();
    }
    readers.waitAll();
    cacheDatas_.clear();
    if (failed_) {
        out.abandon();
        PZ_LOG(kLogClass, __func__, "stopped: {}", error_.localizedDescription());
        return platform::setError(error, error_);
    }
    const bool ok = isOverWrite_ ? out.commit(&err) : out.commitIfAbsent(&err);
    if (!ok) return platform::setError(error, err);
    PZ_LOG(kLogClass, __func__, "end {} bytes", totalSize_);
    return true;
}
