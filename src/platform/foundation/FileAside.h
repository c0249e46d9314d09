// FileAside.h — a file the program cannot use, moved out of the way under a name of its own beside
// it and kept for inspection (a damaged settings file, a damaged cipher key), and the claim of a
// new name that every such move, and every move of the user's items, makes. Thread-safe (no
// shared state).
//
// rename(2) silently replaces what is at the new name, and a name seen free can be taken a moment
// later (another launch keeping its own damaged copy). A name is therefore claimed with
// renameat2(RENAME_NOREPLACE): when anything is there at that instant the rename fails with
// EEXIST and both stay as they were.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"

namespace platform {

class FileAside {
public:
    FileAside() = delete;

    // Moves `file` to `<file><tag>-<seconds of when>`, or, when that is taken (a copy kept in the
    // same second), to the first free of `...-2`, `...-3`, ...: a kept copy never replaces
    // another. `keptAs` gets the new name. False, with the file left where it was, when it could
    // not be moved (every name taken, the folder not writable).
    [[nodiscard]] static bool keep(const std::filesystem::path& file, std::string_view tag, Date when,
                                   std::filesystem::path* keptAs = nullptr, Error* error = nullptr);

    // rename(2) that never replaces: fails with EEXIST when anything is at `to`. Where the file
    // system does not know the flag (EINVAL), a file is claimed with link(2), which never replaces
    // either, and a folder falls back to a test just before the rename. Errors are errno errors
    // (Error::posix) naming `to` for EEXIST, else `from`.
    [[nodiscard]] static bool renameNoReplace(const std::string& from, const std::string& to, Error* error = nullptr);
};

}  // namespace platform
