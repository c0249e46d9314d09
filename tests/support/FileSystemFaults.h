// FileSystemFaults.h — folders where writing fails the way a real disk fails, for tests of what a
// failed write leaves behind.
//
// Where the test process may mount (root with CAP_SYS_ADMIN), the folder gets a small tmpfs of its
// own in a mount namespace private to this process, so nothing outside the test ever sees it and
// it goes with the process. Only threads started after the first fault see it: make one before
// starting the job threads of a test. Where the process may not mount, the fault is injected
// instead, as each class says. Not thread-safe; one fault of each kind at a time.
#pragma once
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>

namespace testfaults {

// Whether this process got a private mount namespace it may mount tmpfs in (tried once).
bool canMount();

// `path` (created when missing) holds at most `capacity` bytes. Without a mount, the process's
// file-size limit is lowered to `capacity` instead, so writes past it fail (EFBIG for ENOSPC).
class FullFolder {
public:
    FullFolder(const std::filesystem::path& path, uint64_t capacity);
    ~FullFolder();
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::filesystem::path path_;
    uint64_t capacity_;
    bool mounted_ = false;
    bool limited_ = false;
    struct rlimit saved_ {};
};

// Nothing can be created in `path` (created when missing) and what it holds cannot be changed: the
// folder bound read-only onto itself where the process may mount (its files stay readable), else
// mode 0555, which stops everyone but root. `effective()` says whether it holds.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::filesystem::path& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool effective() const { return effective_; }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    bool effective_ = false;
};

}  // namespace testfaults
