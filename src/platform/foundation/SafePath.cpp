/*
 * Checks relative paths by their text, then walks them against the file system one part at a time.
 * The operations that take a relative path to the disk first split it with components(), which
 * refuses ".." and leading slashes, so the later steps handle plain names. The descriptor forms
 * then open each folder relative to the one before it with O_NOFOLLOW, while resolveBeneath()
 * looks at each part with lstat and hands back text. Removal recurses between two helpers, one for
 * a folder's entries and one for a single entry. No state is kept between calls, and the caller
 * keeps ownership of rootFd.
 */
#include "platform/foundation/SafePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace platform {
namespace fs = std::filesystem;

namespace {

// Declared ahead because the two removal helpers call each other, one level of folders per round.
bool removeEntryAt(int dirFd, const std::string& name, Error* error);

// Removes every entry of the folder open as `dirFd`, going on past a failure and reporting the
// first. The names are read first: a folder is not changed while it is being read.
bool removeEntriesOf(int dirFd, Error* error) {
    Error readError;
    // Opening "." anew gives the reader its own read position, and leaves dirFd open for the
    // removals after closedir has closed the reader.
    FileDescriptor reader = FileDescriptor::openAt(dirFd, ".", O_RDONLY | O_DIRECTORY, 0, &readError);
    DIR* dir = reader ? ::fdopendir(reader.get()) : nullptr;
    if (!dir) return setError(error, reader ? Error::posix(errno) : readError);
    (void)reader.release();  // the DIR owns it now
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    bool removedAll = true;
    for (const auto& name : names) {
        Error entryError;
        if (!removeEntryAt(dirFd, name, &entryError)) {
            // Only the first failure is passed on: removedAll is still true then, and later ones
            // find it false.
            if (removedAll) (void)setError(error, entryError);
            removedAll = false;
        }
    }
    return removedAll;
}

// Removes one entry of the folder `dirFd` without following it: anything but a folder is unlinked
// (a link itself), a folder is opened without following a link, emptied, then removed. A folder
// that turns into a link in between is not opened, and stays.
bool removeEntryAt(int dirFd, const std::string& name, Error* error) {
    // An entry that is already gone counts as removed, so a concurrent removal is no failure.
    if (::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    // Linux answers EISDIR when a plain unlink meets a folder; any other error is final for this
    // entry.
    if (errno != EISDIR) return setError(error, Error::posix(errno, name));
    Error openError;
    FileDescriptor folder = FileDescriptor::openAt(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, &openError);
    if (!folder) return openError.code == ENOENT || setError(error, openError);
    bool removed = removeEntriesOf(folder.get(), error);
    folder.reset();
    if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        // When emptying already failed, its error is kept: the ENOTEMPTY seen here would merely
        // follow from it.
        if (removed) (void)setError(error, Error::posix(errno, name));
        removed = false;
    }
    return removed;
}

// The folder that holds the last part of `parts`, opened below `rootFd` without following a link.
FileDescriptor openParentBeneath(int rootFd, const std::vector<std::string>& parts, Error* error) {
    // With a single part the loop does not run, and the result is a fresh descriptor of the root
    // itself, which the caller can own and close like any other.
    FileDescriptor dir = FileDescriptor::openAt(rootFd, ".", O_RDONLY | O_DIRECTORY, 0, error);
    for (size_t i = 0; dir && i + 1 < parts.size(); ++i)
        dir = FileDescriptor::openAt(dir.get(), parts[i], O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, error);
    return dir;
}

}  // namespace

bool SafePath::isSafeName(std::string_view name) {
    // A NUL is refused because the system calls take C strings and would see the name cut short
    // there.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<std::string> SafePath::join(const std::string& folder, std::string_view name) {
    if (!isSafeName(name)) return std::nullopt;
    if (folder.empty()) return std::string(name);
    // A folder that already ends in a slash gets no second one: "/" and "a" give "/a".
    return folder.back() == '/' ? folder + std::string(name) : folder + "/" + std::string(name);
}

bool SafePath::isSafeRelativePath(std::string_view path) {
    if (path.empty()) return false;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        // Empty parts fail here too: "a//b" yields "" between the slashes, and "a/" yields ""
        // after the last one.
        if (!isSafeName(path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)))
            return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::optional<std::vector<std::string>> SafePath::components(std::string_view relative) {
    if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    // The last part sets end to the size, so start becomes size + 1 and the loop ends. "./a//b/"
    // gives "a" and "b".
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        std::string_view part = relative.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    // "." or "./" leaves no part, so the root itself cannot be named, and removeBeneath() cannot
    // be asked to remove it.
    if (parts.empty()) return std::nullopt;
    return parts;
}

std::optional<std::string> SafePath::resolveBeneath(const std::string& root, std::string_view relative, Error* error) {
    auto parts = components(relative);
    if (!parts) {
        setError(error, Error::posix(EINVAL, std::string(relative)));
        return std::nullopt;
    }
    std::string path = root;
    for (size_t i = 0; i < parts->size(); ++i) {
        // The join cannot come back empty here, since components() lets through nothing that
        // isSafeName() refuses.
        path = *join(path, (*parts)[i]);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) {
                // The rest does not exist yet: nothing below can be a link.
                for (size_t k = i + 1; k < parts->size(); ++k) path = *join(path, (*parts)[k]);
                return path;
            }
            setError(error, Error::posix(errno, path));
            return std::nullopt;
        }
        const bool last = i + 1 == parts->size();
        // The last part may be a file, but one before it may not: with a file at "a", "a" resolves
        // and "a/b" fails with ENOTDIR.
        if (S_ISLNK(st.st_mode) || (!last && !S_ISDIR(st.st_mode))) {
            setError(error, Error::posix(S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR, path));
            return std::nullopt;
        }
    }
    return path;
}

bool SafePath::isWithin(const std::string& root, const std::string& path) {
    const fs::path r = fs::path(root).lexically_normal(), p = fs::path(path).lexically_normal();
    if (r.empty() || r.is_absolute() != p.is_absolute()) return false;
    auto rel = p.lexically_relative(r);
    // The relation is empty when the texts cannot settle it, as for root ".." and path "a"; that
    // counts as outside.
    if (rel.empty()) return false;
    // Whole parts are compared, not characters: for root "/a/b", "/a/b/c" gives "c" and is within,
    // while "/a/bc" gives "../bc" and is not.
    return rel == "." || *rel.begin() != "..";
}

FileDescriptor SafePath::openBeneath(int rootFd, std::string_view relative, int flags, mode_t mode, Error* error) {
    auto parts = components(relative);
    if (!parts) {
        setError(error, Error::posix(EINVAL, std::string(relative)));
        return {};
    }
    FileDescriptor dir;
    int at = rootFd;
    for (size_t i = 0; i + 1 < parts->size(); ++i) {
        // O_PATH is enough for a folder that only serves as the start of the next step, and needs
        // no read permission on it.
        dir = FileDescriptor::openAt(at, (*parts)[i], O_PATH | O_DIRECTORY | O_NOFOLLOW, 0, error);
        if (!dir) return {};
        // This borrows the number that dir owns, so dir must outlive its use in the next openAt.
        at = dir.get();
    }
    return FileDescriptor::openAt(at, parts->back(), flags | O_NOFOLLOW, mode, error);
}

bool SafePath::makeDirectoriesBeneath(int rootFd, std::string_view relative, mode_t mode, Error* error) {
    auto parts = components(relative);
    if (!parts) return setError(error, Error::posix(EINVAL, std::string(relative)));
    FileDescriptor dir;
    int at = rootFd;
    for (const auto& part : *parts) {
        // EEXIST says only that something has the name; the open below decides whether it is a
        // real folder. Folders made before a later failure stay.
        if (::mkdirat(at, part.c_str(), mode) != 0 && errno != EEXIST)
            return setError(error, Error::posix(errno, part));
        Error openError;
        dir = FileDescriptor::openAt(at, part, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0, &openError);
        if (!dir) {
            // A link may be reported as ELOOP; it is turned into ENOTDIR so that callers see one
            // code for any part that is not a folder.
            const int code = openError.code == ELOOP ? ENOTDIR : static_cast<int>(openError.code);
            return setError(error, Error::posix(code, part));
        }
        at = dir.get();
    }
    return true;
}

bool SafePath::removeBeneath(int rootFd, std::string_view relative, Error* error) {
    auto parts = components(relative);
    if (!parts) return setError(error, Error::posix(EINVAL, std::string(relative)));
    Error openError;
    FileDescriptor parent = openParentBeneath(rootFd, *parts, &openError);
    // A part of the way that is missing: nothing is there to remove.
    if (!parent) return openError.code == ENOENT || setError(error, openError);
    return removeEntryAt(parent.get(), parts->back(), error);
}

bool SafePath::removeContentsBeneath(int rootFd, std::string_view relative, Error* error) {
    // openBeneath() adds O_NOFOLLOW for the last part as well, so a link in the folder's place
    // fails before anything is removed. Unlike in removeBeneath(), a missing folder is a failure
    // here.
    FileDescriptor folder = openBeneath(rootFd, relative, O_RDONLY | O_DIRECTORY, 0, error);
    if (!folder) return false;
    return removeEntriesOf(folder.get(), error);
}

}  // namespace platform
