// FileSystemFaults.h — folders where writing fails the way a real disk fails, for tests of what a
// failed write leaves behind. Every test that needs a full disk or an unwritable place makes it
// here, so that it holds on every machine, as root or not: never with the folder's mode alone
// (root writes through any mode), never by counting on what the host's file system does.
//
// Where the test program may mount (root with CAP_SYS_ADMIN), the fault is a real file system: a
// small tmpfs, or the folder bound read-only onto itself. The program takes a mount namespace of
// its own as it starts, before any thread, so that every thread sees the fault (a namespace taken
// later would hold only for the thread that took it), and its mounts are private to it wherever
// the mount that holds the folder can be named. Inside a plain chroot the root is no mount: there a
// fault's mount may show outside the program while it lasts. Each fault unmounts what it mounted
// when it goes, whether the test passed or failed.
//
// Where the program may not mount, each class says what stands in and whether it holds; a test
// skips with `whyNot()` when nothing does. Not thread-safe; one fault of each kind at a time.
#pragma once
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace testfaults {

// Whether this program has a mount namespace of its own that it may mount tmpfs in.
bool canMount();

// `path` (created when missing) holds at most `capacity` bytes: a tmpfs of that size where the
// program may mount (writes past it fail with ENOSPC, in every thread). Elsewhere the program's
// file-size limit is lowered to `capacity` while the fault lasts: a write that takes any file of
// this program past it fails with EFBIG, wherever the file is. So make the fault after the test has
// written its own files, and only around the step that should fail.
class FullFolder {
public:
    FullFolder(const std::filesystem::path& path, uint64_t capacity);
    ~FullFolder();
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    // A real small file system: the writer meets ENOSPC there, as on a full disk.
    bool mounted() const { return mounted_; }
    // Whether writing past the capacity fails at all (the tmpfs, or the file-size limit).
    bool effective() const { return mounted_ || limited_; }
    // Why the fault does not hold, for GTEST_SKIP; empty when it does.
    const std::string& whyNot() const { return whyNot_; }

private:
    std::filesystem::path path_;
    uint64_t capacity_;
    bool mounted_ = false;
    bool limited_ = false;
    struct rlimit saved_ {};
    std::string whyNot_;
};

// Nothing can be created in `path` (created when missing) and what it holds cannot be changed: the
// folder bound read-only onto itself where the program may mount (its files stay readable), else
// mode 0555, which stops everyone but root. `effective()` says whether it holds (checked, not
// assumed); `whyNot()` says why not.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::filesystem::path& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool effective() const { return effective_; }
    const std::string& whyNot() const { return whyNot_; }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    bool effective_ = false;
    std::string whyNot_;
};

// A store of its own at `mountPoint` (created when missing), as a second disk, a bind mount or a
// network share is: the folder `disk` (created when missing; the store's contents) bound there where
// the program may mount. It goes away (unmounted: `mountPoint` is then the empty folder below it, of
// the same disk when `disk` lies on the file system that holds `mountPoint`) and comes back, where it
// was or at another folder. Several may stand at once, each at a place of its own. What it mounted is
// unmounted when it goes, whether the test passed or not.
class AwayStore {
public:
    AwayStore(const std::filesystem::path& disk, const std::filesystem::path& mountPoint);
    ~AwayStore();
    AwayStore(const AwayStore&) = delete;
    AwayStore& operator=(const AwayStore&) = delete;

    // Whether the store stands mounted (somewhere); false from the start where the program may not
    // mount, and then whyNot() says why.
    bool mounted() const { return !at_.empty(); }
    const std::string& whyNot() const { return whyNot_; }
    // Unmounts the store.
    void goAway();
    // Mounts the store at `at` (its first mount point when empty); false, with whyNot(), when it
    // cannot be mounted.
    bool comeBack(const std::filesystem::path& at = {});

private:
    std::filesystem::path disk_, mountPoint_, at_;
    std::string whyNot_;
};

}  // namespace testfaults
