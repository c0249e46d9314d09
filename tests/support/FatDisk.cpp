/*
 * Formats an image file as FAT, has a fusefat child process serve it at a folder, and undoes the
 * mount on destruction. The constructor checks that the host can mount, makes the image, starts
 * the server and waits until the folder lies on another device. A step that fails there leaves the
 * disk unmounted with the reason in whyNot_. server_ holds the child's process id only while it
 * has yet to be waited for, which tells the destructor whether there is one to end.
 */
#include "FatDisk.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "FileSystemFaults.h"
#include "TestTime.h"
#include "platform/foundation/FileStatus.h"

// POSIX leaves this declaration to the program; the tools started here inherit the test program's
// environment through it.
extern char** environ;

namespace testfaults {
namespace fs = std::filesystem;

namespace {

// Starts `args` with its output thrown away; -1 when it cannot start.
pid_t start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must stay alive until the spawn returns.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // Looks the program up in PATH, and returns an error number instead of setting errno.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

int waitFor(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait, so it is repeated. The status is the raw one, to be read
    // with WIFEXITED and its kin.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

// Whether something is mounted at `folder`: it lies on another device than its parent.
bool isMountPoint(const fs::path& folder) {
    const auto here = platform::FileStatus::target(folder.string());
    const auto parent = platform::FileStatus::target(folder.parent_path().string());
    // A folder or parent whose status cannot be read counts as not mounted.
    return here && parent && here->st_dev != parent->st_dev;
}

int milliseconds(std::chrono::steady_clock::duration d) {
    // Never negative, since poll takes a negative timeout as no limit.
    return int(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
}

}  // namespace

FatDisk::FatDisk(const fs::path& image, const fs::path& folder, uint64_t bytes) : folder_(folder) {
    fs::create_directories(folder_);
    if (!canMount()) {
        // Set only for the two host conditions, so that the test is skipped; the failures further
        // down leave it false.
        hostMayNotMount_ = true;
        whyNot_ = "this program may not mount here (it is not root, or has no mount namespace of its own)";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        hostMayNotMount_ = true;
        whyNot_ = "this host has no /dev/fuse to mount a FUSE file system through";
        return;
    }
    fs::create_directories(image.parent_path());
    {
        std::error_code ec;
        fs::remove(image, ec);
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        // Gives the file its full length without writing the data, 16777216 bytes by default.
        const bool sized = fd >= 0 && ::ftruncate(fd, off_t(bytes)) == 0;
        if (fd >= 0) ::close(fd);
        if (!sized) {
            whyNot_ = "the disk's image could not be made at " + image.string();
            return;
        }
    }
    const pid_t mkfs = start({"mkfs.vfat", "-n", "PZTEST", image.string()});
    // A tool that did not start gives -1, tested before the macros, which only make sense on a
    // real wait status.
    if (const int status = mkfs < 0 ? -1 : waitFor(mkfs);
        status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        whyNot_ = "mkfs.vfat (dosfstools) cannot run";
        return;
    }
    // Told of every change of the mount table from here on: the mount is waited for as it happens.
    const int table = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    // Over what the folder holds, if anything: hidden while the disk is in, as a mount hides it.
    server_ = start({"fusefat", "-f", "-o", "rw+", "-o", "nonempty", image.string(), folder_.string()});
    if (server_ < 0) {
        if (table >= 0) ::close(table);
        whyNot_ = "fusefat cannot run";
        return;
    }
    // This descriptor becomes readable when the process ends, so one poll can watch both the
    // server and the mount table.
    const int ended = int(::syscall(SYS_pidfd_open, server_, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(testSeconds(30) * 1000));
    // The folder is checked before each wait, so a mount made before the first poll is noticed; a
    // change elsewhere in the table only causes another check.
    while (!(mounted_ = isMountPoint(folder_))) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            whyNot_ = "fusefat did not mount the disk within its deadline";
            break;
        }
        // The kernel reports a changed mount table as POLLPRI. poll ignores a negative descriptor,
        // so a failed open of either just leaves that one unwatched.
        pollfd looks[2] = {{table, POLLPRI, 0}, {ended, POLLIN, 0}};
        if (::poll(looks, 2, milliseconds(left)) < 0 && errno != EINTR) {
            whyNot_ = "the mount table cannot be watched";
            break;
        }
        if (looks[1].revents != 0 && !isMountPoint(folder_)) {
            const int status = waitFor(server_);
            // The process has been waited for and its id may be reused, so neither the code below
            // nor the destructor may signal it.
            server_ = -1;
            whyNot_ = "fusefat ended before it mounted the disk (status " + std::to_string(status) + ")";
            break;
        }
    }
    if (table >= 0) ::close(table);
    if (ended >= 0) ::close(ended);
    // Reached with a live server after the deadline or a failed poll; it is stopped here so that
    // none outlives a failed mount.
    if (!mounted_ && server_ > 0) {
        ::kill(server_, SIGTERM);
        waitFor(server_);
        server_ = -1;
    }
}

FatDisk::~FatDisk() {
    // A plain unmount fails while something still uses the disk; MNT_DETACH then takes it out of
    // the folder at once and finishes when the last use ends.
    if (mounted_ && ::umount2(folder_.c_str(), 0) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
    if (server_ <= 0) return;
    // fusefat ends once its disk is unmounted; one that does not within the deadline is ended.
    const int ended = int(::syscall(SYS_pidfd_open, server_, 0));
    pollfd look{ended, POLLIN, 0};
    // The child has not been waited for yet, so its id still belongs to it even if it has just
    // ended.
    if (ended < 0 || ::poll(&look, 1, int(testSeconds(30) * 1000)) <= 0) ::kill(server_, SIGTERM);
    if (ended >= 0) ::close(ended);
    waitFor(server_);
}

}  // namespace testfaults
