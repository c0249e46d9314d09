#include "platform/foundation/FileDescriptor.h"

#include "platform/foundation/Memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <type_traits>

namespace platform {

namespace {

// The step a buffer grows by when the size is unknown (a pipe, a file the kernel does not size).
constexpr size_t kReadStep = 64 * 1024;

// What is left of a regular file from the current offset, 0 when unknown.
size_t remainingSize(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return 0;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || at >= st.st_size) return 0;
    return static_cast<size_t>(st.st_size - at);
}

template <class Buffer, class Received>
bool readInto(const FileDescriptor& fd, Buffer& out, size_t max, Error* error, const Received& received) {
    // The kernel copies each piece into a small buffer, the same one each time and so in the cache,
    // and the piece is appended from there: the large buffer is written once, by us, never cleared
    // first and never written by the kernel. On a virtual machine a fresh page costs a trip to the
    // host for each side that first touches it, the kernel's copy and the program's look at it;
    // written by the program alone it costs one (10 MB into fresh memory: about 20 ms instead of 30).
    constexpr size_t kPiece = 64 * 1024;
    out.clear();
    // One byte past the known size, so that the read which finds the end needs no second buffer.
    const size_t known = remainingSize(fd.get());
    size_t room = std::min(max, known > 0 && known < SIZE_MAX ? known + 1 : kReadStep);
    const size_t pieceSize = std::min(max, kPiece);
    const auto piece = std::make_unique_for_overwrite<typename Buffer::value_type[]>(std::max<size_t>(pieceSize, 1));
    size_t got = 0;
    while (got < max) {
        // Full: the file grew while it was read, or its size was unknown.
        if (got == room) room = got + std::min(max - got, std::max(got, kReadStep));
        if (room > out.capacity()) {
            out.reserve(room);
            makePagesPresent(out.data() + got, room - got);
        }
        const size_t want = std::min(room - got, pieceSize);
        const ssize_t n = fd.readFully(piece.get(), want, error);
        if (n < 0) {
            out.clear();
            return false;
        }
        if constexpr (std::is_same_v<Buffer, std::string>) out.append(piece.get(), static_cast<size_t>(n));
        else out.insert(out.end(), piece.get(), piece.get() + n);
        got += static_cast<size_t>(n);
        received(out.data(), got);
        if (static_cast<size_t>(n) < want) break;  // the end of the file
    }
    return true;
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

FileDescriptor FileDescriptor::open(const std::string& path, int flags, mode_t mode, Error* error) {
    return openAt(AT_FDCWD, path, flags, mode, error);
}

FileDescriptor FileDescriptor::openAt(int dirFd, const std::string& name, int flags, mode_t mode, Error* error) {
    int fd;
    do {
        fd = ::openat(dirFd, name.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) setError(error, Error::posix(errno, name));
    return FileDescriptor(fd);
}

FileDescriptor FileDescriptor::openDirectory(const std::string& path, Error* error) {
    return open(path, O_RDONLY | O_DIRECTORY, 0, error);
}

FileDescriptor FileDescriptor::openFile(const std::string& path, int flags, Error* error) {
    return openFileAt(AT_FDCWD, path, flags, error);
}

FileDescriptor FileDescriptor::openFileAt(int dirFd, const std::string& name, int flags, Error* error) {
    FileDescriptor fd = openAt(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | flags, 0, error);
    return fd ? regularFileOnly(std::move(fd), name, error) : FileDescriptor();
}

FileDescriptor FileDescriptor::regularFileOnly(FileDescriptor fd, const std::string& name, Error* error) {
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        setError(error, Error::posix(errno, name));
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        setError(error, Error::posix(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, name));
        return {};
    }
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ((status & O_NONBLOCK) && ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0)) {
        setError(error, Error::posix(errno, name));
        return {};
    }
    return fd;
}

bool FileDescriptor::opensAsFile(const std::string& path, int flags, Error* error) {
    return openFile(path, flags, error).valid();
}

int FileDescriptor::release() noexcept {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileDescriptor::reset(int fd) noexcept {
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd;
}

bool FileDescriptor::close(Error* error) {
    if (fd_ < 0) return true;
    // Linux frees the descriptor even when close fails (EINTR included): never retry.
    const int rc = ::close(release());
    if (rc != 0 && errno != EINTR) return setError(error, Error::posix(errno));
    return true;
}

bool FileDescriptor::writeAll(const void* data, size_t size, Error* error) const {
    const auto* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd_, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return setError(error, Error::posix(errno));
        }
        if (n == 0) return setError(error, Error::posix(EIO));
        done += static_cast<size_t>(n);
    }
    return true;
}

ssize_t FileDescriptor::readFully(void* data, size_t size, Error* error) const {
    auto* p = static_cast<char*>(data);
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd_, p + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            setError(error, Error::posix(errno));
            return -1;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

std::optional<std::string> FileDescriptor::readToEnd(size_t limit, Error* error) const {
    std::string out;
    // One byte more than the limit tells a file of exactly `limit` bytes from a longer one.
    if (!readUpTo(out, limit == SIZE_MAX ? SIZE_MAX : limit + 1, error)) return std::nullopt;
    if (out.size() > limit) {
        setError(error, Error::posix(EFBIG));
        return std::nullopt;
    }
    return out;
}

bool FileDescriptor::readUpTo(std::string& out, size_t max, Error* error) const {
    return readInto(*this, out, max, error, [](const char*, size_t) {});
}

bool FileDescriptor::readUpTo(std::vector<uint8_t>& out, size_t max, Error* error) const {
    return readInto(*this, out, max, error, [](const uint8_t*, size_t) {});
}

bool FileDescriptor::readUpTo(std::string& out, size_t max, const std::function<void(std::string_view)>& received,
                              Error* error) const {
    return readInto(*this, out, max, error,
                    [&received](const char* data, size_t size) { received(std::string_view(data, size)); });
}

bool FileDescriptor::sync(Error* error) const {
    if (::fsync(fd_) != 0) return setError(error, Error::posix(errno));
    return true;
}

bool FileDescriptor::syncData(Error* error) const {
    if (::fdatasync(fd_) != 0) return setError(error, Error::posix(errno));
    return true;
}

}  // namespace platform
