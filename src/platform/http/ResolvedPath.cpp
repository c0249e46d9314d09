#include "platform/http/ResolvedPath.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/SafePath.h"

namespace platform::http {

namespace {
constexpr size_t kMaxName = 255;

// The parts of a place and the place as "/a/b" ("" and no parts for the root); none when refused.
struct Place {
    std::vector<std::string> parts;
    std::string relative;
};

std::optional<Place> placeOf(std::string_view text) {
    if (text.starts_with('/')) text.remove_prefix(1);
    Place place;
    auto parts = SafePath::components(text);
    if (!parts) {
        // Nothing but "/" and "." names the root; anything else refused is refused.
        if (text.find_first_not_of("./") != std::string_view::npos || text.find("..") != std::string_view::npos ||
            text.starts_with('/'))
            return std::nullopt;
        return place;
    }
    size_t length = 0;
    for (const auto& p : *parts) {
        if (p.size() > kMaxName) return std::nullopt;
        length += 1 + p.size();
    }
    place.relative.reserve(length);
    for (const auto& p : *parts) place.relative.append("/").append(p);
    place.parts = std::move(*parts);
    return place;
}
}  // namespace

std::optional<std::string> placeUnderRoot(std::string_view relative) {
    auto place = placeOf(relative);
    if (!place) return std::nullopt;
    return std::move(place->relative);
}

std::optional<ResolvedPath> resolveUnder(const std::string& root, const std::string& relative, LastComponent last) {
    if (root.empty()) return std::nullopt;
    const std::string base = root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1) : root;
    auto place = placeOf(relative);
    if (!place) return std::nullopt;
    ResolvedPath out;
    if (place->parts.empty()) {
        out.path = base;
        out.exists = out.isDirectory = true;
        return out;
    }
    const std::vector<std::string>& parts = place->parts;
    out.path = base + place->relative;
    out.relative = std::move(place->relative);
    // Every folder on the way opened without following a link; the item itself only looked at
    // (a request resolves a path on every call: the fewer calls into the system, the better).
    // The walk from `at`, its first name prefixed by `first`; 0, or the errno of the step that failed.
    struct stat st {};
    auto walk = [&](int at, const std::string& first) {
        FileDescriptor dir;
        for (size_t i = 0; i < parts.size(); ++i) {
            const std::string& name = i == 0 && !first.empty() ? first + parts[0] : parts[i];
            if (i + 1 == parts.size()) return ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
            Error error;
            dir = FileDescriptor::openAt(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0, &error);
            if (!dir) return static_cast<int>(error.code);
            at = dir.get();
        }
        return 0;
    };
    // The first step is taken from the root's own path rather than from the root opened: the root's
    // names are followed and the first name is not, as from the root opened, for one call less. A
    // failure is looked at again from the root opened, which tells a root that is not there (none)
    // from an item that is not there.
    int failure = walk(AT_FDCWD, base + "/");
    if (failure != 0) {
        auto rootFd = FileDescriptor::open(root, O_PATH | O_DIRECTORY);
        if (!rootFd) return std::nullopt;
        failure = walk(rootFd.get(), {});
    }
    if (failure != 0) {
        // Missing. Every part before the one missing was opened as a folder without following a
        // link (a part that is a file or a link fails otherwise than ENOENT), so the nearest folder
        // that exists is a folder inside: nothing is left to look at, however deep the place.
        if (failure != ENOENT) return std::nullopt;
        return out;
    }
    if (S_ISLNK(st.st_mode) && last == LastComponent::Follow) return std::nullopt;
    out.exists = true;
    out.isDirectory = S_ISDIR(st.st_mode);
    out.isRegularFile = S_ISREG(st.st_mode);
    out.isSymbolicLink = S_ISLNK(st.st_mode);
    out.device = static_cast<uint64_t>(st.st_dev);
    out.inode = static_cast<uint64_t>(st.st_ino);
    return out;
}

int openResolvedFile(const std::string& root, const ResolvedPath& resolved) {
    if (!resolved.exists || !resolved.isRegularFile || resolved.relative.empty()) return -1;
    auto rootFd = FileDescriptor::openDirectory(root);
    if (!rootFd) return -1;
    // Non-blocking, so that a FIFO put in its place meanwhile cannot hold the open.
    auto fd = SafePath::openBeneath(rootFd.get(), resolved.relative.substr(1), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!fd) return -1;
    return FileDescriptor::regularFileOnly(std::move(fd), resolved.path).release();
}

}  // namespace platform::http
