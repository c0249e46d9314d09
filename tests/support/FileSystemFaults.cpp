#include "FileSystemFaults.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace testfaults {
namespace fs = std::filesystem;

bool canMount() {
    static const bool able = [] {
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return false;
        // Mounts made from now on stay in this process's namespace.
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return able;
}

FullFolder::FullFolder(const fs::path& path, uint64_t capacity) : path_(path), capacity_(capacity) {
    fs::create_directories(path_);
    if (canMount()) {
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
    }
}

FullFolder::~FullFolder() {
    if (limited_) ::setrlimit(RLIMIT_FSIZE, &saved_);
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

ReadOnlyFolder::ReadOnlyFolder(const fs::path& path) : path_(path) {
    fs::create_directories(path_);
    if (canMount()) {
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
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    else ::chmod(path_.c_str(), 0755);
}

}  // namespace testfaults
