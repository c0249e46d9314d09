#include "platform/http/ResolvedPath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace platform::http {

namespace {
constexpr size_t kMaxComponent = 255;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

int openBeneath(int dirfd, const std::string& relative, uint64_t flags) {
    open_how how{};
    how.flags = flags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd;
    do {
        fd = ::syscall(SYS_openat2, dirfd, relative.c_str(), &how, sizeof how);
    } while (fd < 0 && errno == EAGAIN);
    return static_cast<int>(fd);
}

std::optional<std::string> realPathOf(int fd) {
    char buffer[PATH_MAX + 1];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, PATH_MAX);
    if (n <= 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
}

// The components of `relative`, or none when the text is refused.
std::optional<std::vector<std::string>> componentsOf(const std::string& relative) {
    if (relative.find('\0') != std::string::npos || relative.size() > PATH_MAX) return std::nullopt;
    std::string_view text = relative;
    if (text.starts_with('/')) text.remove_prefix(1);
    if (text.starts_with('/')) return std::nullopt;  // absolute after the URL's own slash
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view part = text.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (part.size() > kMaxComponent) return std::nullopt;
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}
}  // namespace

bool isSafeComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= kMaxComponent &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::optional<ResolvedPath> resolveUnder(const std::string& root, const std::string& relative, LastComponent last) {
    if (root.empty()) return std::nullopt;
    auto parts = componentsOf(relative);
    if (!parts) return std::nullopt;
    Fd rootFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.get() < 0) return std::nullopt;
    auto rootReal = realPathOf(rootFd.get());
    if (!rootReal) return std::nullopt;

    std::string joined;
    for (const auto& p : *parts) joined += (joined.empty() ? "" : "/") + p;
    ResolvedPath out;
    const std::string base = root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1) : root;
    if (joined.empty()) {
        out.path = base;
        out.exists = out.isDirectory = true;
        return out;
    }
    uint64_t flags = O_PATH | O_CLOEXEC;
    if (last == LastComponent::NoFollow) flags |= O_NOFOLLOW;
    Fd fd(openBeneath(rootFd.get(), joined, flags));
    if (fd.get() < 0) {
        if (errno != ENOENT) return std::nullopt;
        // Missing: the place it would have stands when the nearest part of the way that exists
        // resolves inside and is a folder; the names after it are plain names (checked above).
        const size_t slash = joined.rfind('/');
        std::string parentRelative;
        if (slash != std::string::npos) {
            auto parent = resolveUnder(root, joined.substr(0, slash), LastComponent::Follow);
            if (!parent || (parent->exists && !parent->isDirectory)) return std::nullopt;
            parentRelative = parent->relative;
        }
        out.relative = parentRelative + "/" + (slash == std::string::npos ? joined : joined.substr(slash + 1));
        out.path = base + out.relative;
        return out;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::nullopt;
    auto real = realPathOf(fd.get());
    if (!real) return std::nullopt;
    if (*rootReal == "/") {
        out.relative = *real == "/" ? "" : *real;
    } else if (*real == *rootReal) {
        out.relative = "";
    } else if (real->starts_with(*rootReal + "/")) {
        out.relative = real->substr(rootReal->size());
    } else {
        return std::nullopt;  // moved away while we looked
    }
    out.path = base + out.relative;
    out.exists = true;
    out.isDirectory = S_ISDIR(st.st_mode);
    out.isRegularFile = S_ISREG(st.st_mode);
    out.isSymbolicLink = S_ISLNK(st.st_mode);
    return out;
}

int openResolvedFile(const std::string& root, const ResolvedPath& resolved) {
    if (!resolved.exists || !resolved.isRegularFile) return -1;
    Fd rootFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.get() < 0) return -1;
    std::string relative = resolved.relative.starts_with('/') ? resolved.relative.substr(1) : resolved.relative;
    // The real place has no links left on its way: refuse any that appeared since.
    open_how how{};
    how.flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    long fd;
    do {
        fd = ::syscall(SYS_openat2, rootFd.get(), relative.c_str(), &how, sizeof how);
    } while (fd < 0 && errno == EAGAIN);
    if (fd < 0) return -1;
    Fd file(static_cast<int>(fd));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const int fl = ::fcntl(file.get(), F_GETFL);
    if (fl >= 0) ::fcntl(file.get(), F_SETFL, fl & ~O_NONBLOCK);
    return file.release();
}

}  // namespace platform::http
