// FileStatus.h — what the file system records about one path: whether an entry is there, its own
// type, or the type of what it leads to. Every stat(2) and lstat(2) of the tree goes through here
// or through FileUtil, so that "an item is there" means one thing everywhere (the entry itself, a
// link not followed) and following a link is always a visible choice. Thread-safe.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class FileStatus {
public:
    FileStatus() = delete;

    // The entry itself (lstat: a link is not followed); none when nothing is there or the path is empty.
    static std::optional<struct stat> entry(const std::string& path);
    // What the path leads to (stat: links followed); none when it leads nowhere or the path is empty.
    static std::optional<struct stat> target(const std::string& path);

    // An entry of any kind is there (a dangling link included).
    static bool exists(const std::string& path) { return entry(path).has_value(); }
    // The entry's own type is a folder (a link to a folder is not).
    static bool isFolder(const std::string& path);
    // The entry's own type is a regular file (a link to one is not).
    static bool isFile(const std::string& path);
    // The path leads to a folder, following links.
    static bool leadsToFolder(const std::string& path);
    // The path leads to a regular file, following links.
    static bool leadsToFile(const std::string& path);
    // The size of the regular file the path leads to (links followed); none when it leads to none.
    static std::optional<uint64_t> fileSize(const std::string& path);
    // The mount that holds what the path leads to (links followed), as the system numbers its mounts
    // while they stand (a mount made again is another number); none when it leads nowhere or the
    // system does not say (errno tells which: ENOSYS for a system that does not).
    static std::optional<uint64_t> mountId(const std::string& path);
};

}  // namespace platform
