/*
 * Moves a file to a name nobody else holds. keep() builds candidate names from the tag and the
 * second, and hands each to renameNoReplace(), whose EEXIST means "try the next" and whose other
 * errors end the search.
 */
#include "platform/foundation/FileAside.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>

#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "FileAside";

// How many names of one second a kept copy tries: far more than launches a person can make in it.
constexpr int kNamesPerSecond = 1000;
}  // namespace

namespace platform {
namespace fs = std::filesystem;

bool FileAside::renameNoReplace(const std::string& from, const std::string& to, Error* error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Saved at once, because later calls may overwrite errno.
    const int err = errno;
    // Only EINVAL and ENOSYS mean the flag itself is unsupported and lead to the fallbacks below;
    // other errors are final.
    if (err != EINVAL && err != ENOSYS) return setError(error, Error::posix(err, err == EEXIST ? to : from));
    const auto source = FileStatus::entry(from);
    if (!source) return setError(error, Error::posix(errno, from));
    if (!S_ISDIR(source->st_mode)) {
        // link(2) adds the second name before the first is removed, so the file has a name
        // throughout.
        if (::link(from.c_str(), to.c_str()) != 0) {
            const int linkErr = errno;
            return setError(error, Error::posix(linkErr, linkErr == EEXIST ? to : from));
        }
        ::unlink(from.c_str());
        return true;
    }
    // Folders cannot be hard-linked, so they take this test and a plain rename instead.
    if (FileStatus::exists(to)) return setError(error, Error::posix(EEXIST, to));
    if (::rename(from.c_str(), to.c_str()) != 0) return setError(error, Error::posix(errno, from));
    return true;
}

bool FileAside::keep(const fs::path& file, std::string_view tag, Date when, fs::path* keptAs, Error* error) {
    // Floor rounds down on both sides of 1970: -0.5 becomes -1, where a bare cast would give 0.
    const auto seconds = static_cast<int64_t>(std::floor(when.timeIntervalSince1970()));
    fs::path base = file;
    base += std::string(tag) + "-" + std::to_string(seconds);
    Error failure;
    for (int n = 1; n <= kNamesPerSecond; ++n) {
        fs::path aside = base;
        // The first try has no number, so the second is "-2" and the last "-1000".
        if (n > 1) aside += "-" + std::to_string(n);
        if (renameNoReplace(file.string(), aside.string(), &failure)) {
            if (keptAs) *keptAs = aside;
            return true;
        }
        // Another name would not cure a missing source or a read-only folder.
        if (failure.code != EEXIST) break;
    }
    PZ_LOG_WARN(kLogClass, __func__, "{} not kept aside: {}", file.string(), failure.localizedDescription());
    return setError(error, std::move(failure));
}

}  // namespace platform
