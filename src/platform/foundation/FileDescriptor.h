// FileDescriptor.h — an owned file descriptor, closed when the object goes. Thread-safe as a
// value: one object belongs to one thread at a time; the descriptor itself is the kernel's.
//
// Every descriptor this tree opens is opened here (with O_CLOEXEC added), so that none leaks on an
// early return and none is inherited by a child process.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"

namespace platform {

class [[nodiscard]] FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes ownership of `fd` (negative: none).
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    // open(2) with O_CLOEXEC added; an invalid object (and `error` filled) on failure.
    [[nodiscard]] static FileDescriptor open(const std::string& path, int flags, mode_t mode = 0,
                                             Error* error = nullptr);
    // openat(2) relative to the folder `dirFd`, with O_CLOEXEC added.
    [[nodiscard]] static FileDescriptor openAt(int dirFd, const std::string& name, int flags, mode_t mode = 0,
                                               Error* error = nullptr);
    // The folder itself, for fsync() after a rename in it or as the root of SafePath::openBeneath.
    [[nodiscard]] static FileDescriptor openDirectory(const std::string& path, Error* error = nullptr);

    // Opens `path` to read it as a file, and never waits in the open: every file of the user's is
    // read through here. The open is non-blocking (a pipe without a writer, a terminal or a device
    // would otherwise hold it for as long as nobody writes), what the descriptor then shows is no
    // regular file is refused before a byte is read (EISDIR for a folder, EINVAL for a pipe, a
    // socket or a device), and the descriptor blocks again as usual. `flags` adds to O_RDONLY
    // (O_NOFOLLOW where a link must not be followed).
    [[nodiscard]] static FileDescriptor openFile(const std::string& path, int flags = 0, Error* error = nullptr);
    // The same relative to the folder `dirFd`.
    [[nodiscard]] static FileDescriptor openFileAt(int dirFd, const std::string& name, int flags = 0,
                                                   Error* error = nullptr);
    // `fd`, opened non-blocking by another way (SafePath::openBeneath), kept only when it is a
    // regular file, as openFile keeps it; `name` goes into the error.
    [[nodiscard]] static FileDescriptor regularFileOnly(FileDescriptor fd, const std::string& name,
                                                        Error* error = nullptr);
    // Whether `path` opens as openFile opens it, for a library that opens the file by its path
    // itself: asked just before the library opens it, so that a pipe never reaches it.
    [[nodiscard]] static bool opensAsFile(const std::string& path, int flags = 0, Error* error = nullptr);

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    // Gives the descriptor up without closing it.
    int release() noexcept;
    // Closes the current descriptor (its close error is lost: use close() to see it) and owns `fd`.
    void reset(int fd = -1) noexcept;
    // Closes and reports whether close(2) succeeded; a write error the kernel reports late shows
    // here, so writers of files that matter call this rather than let the destructor close.
    [[nodiscard]] bool close(Error* error = nullptr);

    // Writes every byte, retrying short writes and EINTR.
    [[nodiscard]] bool writeAll(const void* data, size_t size, Error* error = nullptr) const;
    [[nodiscard]] bool writeAll(std::string_view bytes, Error* error = nullptr) const {
        return writeAll(bytes.data(), bytes.size(), error);
    }
    // Reads up to `size` bytes, retrying EINTR; fewer only at the end of the file. -1 on failure.
    [[nodiscard]] ssize_t readFully(void* data, size_t size, Error* error = nullptr) const;
    // Reads to the end of the file; none on failure or when the file holds more than `limit` bytes.
    [[nodiscard]] std::optional<std::string> readToEnd(size_t limit = SIZE_MAX, Error* error = nullptr) const;
    // Reads from the current offset to the end of the file or until `max` bytes are in `out`
    // (replacing what it held); false on a read error. A regular file's size sizes the buffer once,
    // so a large file is not copied over and over as it grows in memory; a file that grows while it
    // is read is read on to its end, one that shrinks ends where it ends.
    [[nodiscard]] bool readUpTo(std::string& out, size_t max, Error* error = nullptr) const;
    [[nodiscard]] bool readUpTo(std::vector<uint8_t>& out, size_t max, Error* error = nullptr) const;
    // The same, calling `received` with everything read so far after each piece (64 KiB), so
    // that the caller can look at the bytes while they are still in the cache. The
    // bytes may move between calls; the last call sees them all.
    [[nodiscard]] bool readUpTo(std::string& out, size_t max, const std::function<void(std::string_view)>& received,
                                Error* error = nullptr) const;
    // fsync(2).
    [[nodiscard]] bool sync(Error* error = nullptr) const;
    // fdatasync(2): the data and what is needed to read it back, not the times.
    [[nodiscard]] bool syncData(Error* error = nullptr) const;

private:
    int fd_ = -1;
};

}  // namespace platform
