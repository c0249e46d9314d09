#include "FileSystemFaults.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace testfaults {
namespace fs = std::filesystem;

namespace {

struct Namespace {
    bool own = false;          // a mount namespace of this program's own
    bool privateRoot = false;  // nothing mounted in it shows anywhere else
};

Namespace takeNamespace() {
    Namespace ns;
    if (::unshare(CLONE_NEWNS) != 0) return ns;  // not root, or no CAP_SYS_ADMIN
    ns.own = true;
    // A copy of a shared mount would pass our mounts on to its peers outside. Inside a chroot "/"
    // is no mount and this fails; the mount holding each fault's folder is made private instead.
    ns.privateRoot = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ns;
}

const Namespace& ownNamespace() {
    static const Namespace ns = takeNamespace();
    return ns;
}

// Taken while the program starts, when it has a single thread: every thread started later is in
// the namespace too, and so sees the faults mounted in it.
[[maybe_unused]] const bool takenAtStart = ownNamespace().own;

// A mount point as /proc/self/mountinfo writes it: blanks and backslashes as \ooo.
std::string unescapeMountPoint(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The mount point of the mount that holds `path` as this program sees it; empty when that mount
// lies outside the program's root (the root of a chroot, which is no mount).
fs::path holdingMount(const fs::path& path) {
    const std::string p = path.string();
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    std::string best;
    bool found = false;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (!(fields >> id >> parent >> device >> root >> point)) continue;
        point = unescapeMountPoint(point);
        const bool holds =
            point == "/" || p == point ||
            (p.size() > point.size() && p.compare(0, point.size(), point) == 0 && p[point.size()] == '/');
        if (holds && (!found || point.size() >= best.size())) {
            best = point;
            found = true;
        }
    }
    return found ? fs::path(best) : fs::path();
}

// Makes what will be mounted at `path` private to this program where it can.
void keepPrivate(const fs::path& path) {
    if (ownNamespace().privateRoot) return;
    std::error_code ec;
    const fs::path holder = holdingMount(fs::canonical(path, ec));
    if (!holder.empty()) ::mount(nullptr, holder.c_str(), nullptr, MS_REC | MS_PRIVATE, nullptr);
}

}  // namespace

bool canMount() { return ownNamespace().own; }

FullFolder::FullFolder(const fs::path& path, uint64_t capacity) : path_(path), capacity_(capacity) {
    fs::create_directories(path_);
    if (canMount()) {
        keepPrivate(path_);
        const std::string options = "size=" + std::to_string(capacity_);
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    if (!mounted_) {
        // A write past the limit raises SIGXFSZ before it fails with EFBIG; the failure is what counts.
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        struct rlimit limit = saved_;
        limit.rlim_cur = capacity_;
        limited_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        if (!limited_) whyNot_ = "neither a small file system can be mounted nor the file-size limit lowered here";
    }
}

FullFolder::~FullFolder() {
    if (limited_) ::setrlimit(RLIMIT_FSIZE, &saved_);
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

ReadOnlyFolder::ReadOnlyFolder(const fs::path& path) : path_(path) {
    fs::create_directories(path_);
    if (canMount()) {
        keepPrivate(path_);
        // The folder bound read-only onto itself keeps what it holds; else an empty read-only tmpfs.
        if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            mounted_ = true;
            if (::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                ::umount2(path_.c_str(), MNT_DETACH);
                mounted_ = false;
            }
        }
        if (!mounted_)
            mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") == 0;
    }
    if (!mounted_) ::chmod(path_.c_str(), 0555);
    // Whether it holds is checked, not assumed: root ignores the mode.
    const fs::path probe = path_ / ".probe";
    if (::mkdir(probe.c_str(), 0755) == 0) ::rmdir(probe.c_str());
    else effective_ = true;
    if (!effective_)
        whyNot_ = ::geteuid() == 0
                      ? "this program runs as root, which writes through a folder's mode, and may not mount"
                      : "this file system lets a read-only folder be written";
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    else ::chmod(path_.c_str(), 0755);
}

AwayStore::AwayStore(const fs::path& disk, const fs::path& mountPoint) : disk_(disk), mountPoint_(mountPoint) {
    fs::create_directories(disk_);
    fs::create_directories(mountPoint_);
    if (!canMount()) {
        whyNot_ = "a store that goes away needs mounts of its own, which this program may not make here";
        return;
    }
    comeBack();
}

AwayStore::~AwayStore() { goAway(); }

void AwayStore::goAway() {
    if (at_.empty()) return;
    ::umount2(at_.c_str(), MNT_DETACH);
    at_.clear();
}

bool AwayStore::comeBack(const fs::path& at) {
    goAway();
    const fs::path place = at.empty() ? mountPoint_ : at;
    fs::create_directories(place);
    keepPrivate(place);
    if (::mount(disk_.c_str(), place.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        whyNot_ = "cannot bind " + disk_.string() + " at " + place.string() + ": " + std::strerror(errno);
        return false;
    }
    at_ = place;
    return true;
}

}  // namespace testfaults
