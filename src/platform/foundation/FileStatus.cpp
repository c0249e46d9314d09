/*
 * Answers questions about a path from a fresh system call each time, with nothing cached. The type
 * tests build on entry() when a link should count as itself and on target() when it should be
 * followed, so choosing between those two decides how links are treated.
 */
#include "platform/foundation/FileStatus.h"

#include <fcntl.h>

#include <cerrno>

namespace platform {

std::optional<struct stat> FileStatus::entry(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

std::optional<struct stat> FileStatus::target(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

bool FileStatus::isFolder(const std::string& path) {
    const auto st = entry(path);
    return st && S_ISDIR(st->st_mode);
}

bool FileStatus::isFile(const std::string& path) {
    const auto st = entry(path);
    return st && S_ISREG(st->st_mode);
}

bool FileStatus::leadsToFolder(const std::string& path) {
    const auto st = target(path);
    return st && S_ISDIR(st->st_mode);
}

bool FileStatus::leadsToFile(const std::string& path) {
    const auto st = target(path);
    return st && S_ISREG(st->st_mode);
}

std::optional<uint64_t> FileStatus::fileSize(const std::string& path) {
    const auto st = target(path);
    // Only a regular file's st_size is taken as a size; a folder or a pipe gives none.
    if (!st || !S_ISREG(st->st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st->st_size);
}

std::optional<uint64_t> FileStatus::mountId(const std::string& path) {
    struct statx st {};
    if (path.empty() || ::statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &st) != 0) return std::nullopt;
    // statx can succeed without filling this field, and the returned mask tells. The call then
    // left no error of its own, so errno is set here for the caller.
    if (!(st.stx_mask & STATX_MNT_ID)) {
        errno = ENOSYS;
        return std::nullopt;
    }
    return st.stx_mnt_id;
}

}  // namespace platform
