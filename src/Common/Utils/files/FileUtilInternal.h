// FileUtilInternal.h — what the files of FileUtil share: the modes of what it creates, the folder
// reader and the depth-first walk, and small path tests. For FileUtil*.cpp only. Thread-safe.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Common/Utils/files/StagingItems.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Thread.h"

namespace fileutil_internal {

constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;

inline bool cancelled() { return platform::Thread::current()->isCancelled(); }

inline std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return {};
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

inline bool lexists(const std::string& path) { return platform::FileStatus::exists(path); }

using Fd = platform::FileDescriptor;

// One entry of a folder with its own type (DT_DIR, DT_REG, DT_LNK, ...).
struct Entry {
    std::string name;
    unsigned char type;
};

// The entries of one folder in the file system's order, without "." and ".."; false when the folder
// cannot be read. The folder is closed before the caller descends, so deep trees hold no descriptors.
inline bool readFolder(const std::string& dir, std::vector<Entry>& out) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    const int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dfd, n, &st, AT_SYMLINK_NOFOLLOW) == 0) type = static_cast<unsigned char>(IFTODT(st.st_mode));
        }
        out.push_back({n, type});
    }
    ::closedir(d);
    return true;
}

// Visits every entry below `dir` depth first, each folder before its contents and its subtree
// complete before its next sibling. `visit(relative, full, type)` answers false to stop the walk;
// with `honourCancel` the walk also stops when the thread is cancelled. Answers false when stopped.
// A copy on its way to its place, or one left behind, is no content of its folder: the walk, and
// so every copy, list and hand-out made by it, passes it by, as the listings do.
template <typename Visit>
bool walk(const std::string& dir, const std::string& rel, bool honourCancel, Visit& visit) {
    std::vector<Entry> entries;
    if (!readFolder(dir, entries)) return true;
    for (auto& e : entries) {
        if (honourCancel && cancelled()) return false;
        std::string full = join(dir, e.name);
        if (StagingItems::isStagingItem(full)) continue;
        std::string relative = rel.empty() ? e.name : rel + "/" + e.name;
        if (!visit(relative, full, e.type)) return false;
        if (e.type == DT_DIR && !walk(full, relative, honourCancel, visit)) return false;
    }
    return true;
}

inline bool isFolderFollowing(const std::string& path) { return platform::FileStatus::leadsToFolder(path); }

}  // namespace fileutil_internal
