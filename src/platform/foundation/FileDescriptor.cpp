#include "platform/foundation/FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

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
    char buffer[65536];
    for (;;) {
        ssize_t n = readFully(buffer, sizeof buffer, error);
        if (n < 0) return std::nullopt;
        if (static_cast<size_t>(n) > limit - out.size()) {
            setError(error, Error::posix(EFBIG));
            return std::nullopt;
        }
        out.append(buffer, static_cast<size_t>(n));
        if (static_cast<size_t>(n) < sizeof buffer) return out;
    }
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
