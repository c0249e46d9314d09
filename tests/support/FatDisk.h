// FatDisk.h — a FAT disk mounted at a folder for one test, as a memory card or a USB stick a person
// keeps their albums on: a store that ignores case ("a.zip" finds "A.zip"). The disk is an image
// file made with mkfs.vfat and mounted with fusefat (the Debian packages dosfstools and fusefat,
// which scripts/setup-deps installs), in the test program's own mount namespace (FileSystemFaults.h)
// so that nothing of it shows outside the program and the programs it starts.
//
// The mount is waited for as the kernel tells of it, within a generous deadline. The disk is
// unmounted when the object goes, whether the test passed or failed, and fusefat waited for. Not
// thread-safe; one object per folder.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "ToolCannotRun.h"

namespace testfaults {

class FatDisk {
public:
    // Makes the image `image` of `bytes` bytes and mounts it at `folder` (created when missing; what
    // it holds is hidden while the disk is in).
    FatDisk(const std::filesystem::path& image, const std::filesystem::path& folder, uint64_t bytes = 16u << 20);
    ~FatDisk();
    FatDisk(const FatDisk&) = delete;
    FatDisk& operator=(const FatDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Why it is not mounted, for the test's skip or failure; empty when it is.
    const std::string& whyNot() const { return whyNot_; }
    // The host may not mount (not root, no namespace of the program's own, no /dev/fuse): the test
    // skips. Otherwise a disk that is not mounted is a tool that cannot run: the test fails.
    bool hostMayNotMount() const { return hostMayNotMount_; }

private:
    std::filesystem::path folder_;
    pid_t server_ = -1;  // fusefat, serving the disk in the foreground
    bool mounted_ = false;
    bool hostMayNotMount_ = false;
    std::string whyNot_;
};

}  // namespace testfaults

// Ends the test when `disk` is not mounted: a skip where the host may not mount, else a failure
// over the tool that could not run (a skip where PZ_ALLOW_SKIP asks for one).
#define PZ_REQUIRE_FAT_DISK(disk)                                                                               \
    do {                                                                                                        \
        if ((disk).mounted()) break;                                                                            \
        if ((disk).hostMayNotMount()) GTEST_SKIP() << "a FAT disk cannot be mounted here: " << (disk).whyNot(); \
        PZ_TOOL_CANNOT_RUN("a FAT disk could not be mounted: " + (disk).whyNot());                              \
    } while (0)
