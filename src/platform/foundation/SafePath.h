// SafePath.h — names and relative paths that come from outside (a user, an archive, an upload, a
// URL) checked before they touch the file system, and paths resolved under a root without ever
// leaving it, not even through a link. Thread-safe.
//
//     auto dest = SafePath::join(folder, uploadedName);          // none for "..", "a/b", ""
//     if (!dest) return setError(error, ...);
//
//     auto root = FileDescriptor::openDirectory(extractTo);
//     SafePath::makeDirectoriesBeneath(root.get(), "docs/img");  // never through a link
//     auto out = SafePath::openBeneath(root.get(), "docs/img/a.png", O_WRONLY | O_CREAT | O_EXCL, 0644, &error);
//
// Prefer the descriptor forms (openBeneath, makeDirectoriesBeneath) wherever the file is then
// opened: they check and open in one step, so a link put in place in between cannot redirect them.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/FileDescriptor.h"

namespace platform {

class SafePath {
public:
    SafePath() = delete;

    // A name that may be joined to a folder: not empty, not "." or "..", no "/", no NUL.
    static bool isSafeName(std::string_view name);
    // `folder` + "/" + `name` when the name is safe; none otherwise.
    [[nodiscard]] static std::optional<std::string> join(const std::string& folder, std::string_view name);

    // A relative path every "/"-separated part of which is a safe name: not empty, not absolute,
    // no empty, "." or ".." part, no NUL ("icons/a.png" yes; "a//b", "./a", "a/" no).
    static bool isSafeRelativePath(std::string_view path);
    // The parts of a relative path: "/"-separated, empty and "." parts dropped; none for a path
    // that starts with "/", has a ".." part or a NUL, or has no part at all.
    static std::optional<std::vector<std::string>> components(std::string_view relative);
    // `root` + "/" + the components of `relative`: a path that stays under `root` by its text.
    // Also none when an existing part of it below `root` is a link, or a part but the last is not
    // a folder, so that no link leads the path out. For a path that is opened afterwards prefer
    // openBeneath.
    [[nodiscard]] static std::optional<std::string> resolveBeneath(const std::string& root, std::string_view relative,
                                                                   Error* error = nullptr);
    // Whether `path` is `root` or lies below it, by their texts after "." and ".." are resolved
    // (no file system access).
    static bool isWithin(const std::string& root, const std::string& path);

    // Opens `relative` below the folder `rootFd` with `flags` (O_CLOEXEC and O_NOFOLLOW added),
    // walking it part by part: every folder on the way is opened without following a link, so
    // neither ".." nor a link can lead out of the root. ELOOP (or ENOTDIR) when a part is a link.
    [[nodiscard]] static FileDescriptor openBeneath(int rootFd, std::string_view relative, int flags, mode_t mode = 0,
                                                    Error* error = nullptr);
    // Makes every missing folder of `relative` below `rootFd` (with `mode`); fails with ENOTDIR
    // when a part exists and is not a folder (a link to a folder included).
    [[nodiscard]] static bool makeDirectoriesBeneath(int rootFd, std::string_view relative, mode_t mode = 0755,
                                                     Error* error = nullptr);

    // Removes the item at `relative` below `rootFd`: a folder with everything in it, anything else
    // (a link too) itself. No link is followed, on the way to it or inside it: a link found inside
    // is removed as a link, and what it leads to stays. ELOOP (or ENOTDIR), and nothing removed, when
    // a part before the last is a link. True when nothing is left at `relative` (nothing was there
    // included); after a failure what could be removed is gone and the first failure is reported.
    [[nodiscard]] static bool removeBeneath(int rootFd, std::string_view relative, Error* error = nullptr);
    // Removes every entry of the folder at `relative` below `rootFd` as removeBeneath removes an
    // item, and keeps the folder. ELOOP (or ENOTDIR), and nothing removed, when the folder or a part
    // on the way to it is a link: what a link leads to is never emptied.
    [[nodiscard]] static bool removeContentsBeneath(int rootFd, std::string_view relative, Error* error = nullptr);
};

}  // namespace platform
