// KilledWriters.h — what a writer killed mid-way leaves among the user's files, for tests of the
// clean-up at launch: its unfinished item, and the record it made of the item before it began,
// which nobody holds any more (a file of StagingRecord's folder: the item's path and a NUL byte, then
// the device number of its folder's file system and a NUL byte). Either made as a killed writer leaves
// it, or by a real writer in a process of its own that the test kills while it writes; or held by a
// writer of an older kind that never lets go while the test lasts.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/StagingRecord.h"

namespace fixtures {

// Leaves the record of `item` as a killed writer leaves it, in the open container: as an older
// writer made it (the item's path alone) or, given `device`, as a writer now makes it, naming the
// file system (its device number) that held the item's folder.
inline void leaveKilledWritersRecord(const std::filesystem::path& item, std::optional<uint64_t> device = {}) {
    static int records = 0;
    const std::filesystem::path folder = platform::StagingRecord::folder();
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / ("killed-" + std::to_string(++records) + ".record"), std::ios::binary);
    out << item.string() << '\0';
    if (device) out << *device << '\0';
}

// The items the records of the open container name, whoever holds them.
inline std::vector<std::filesystem::path> recordedItems() {
    std::vector<std::filesystem::path> items;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(platform::StagingRecord::folder(), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::ifstream in(it->path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        items.emplace_back(bytes.substr(0, bytes.find('\0')));
    }
    return items;
}

// A writer of an older kind that still holds the item it left (its lock on it, as such writers
// took): no clean-up takes an item a writer holds, so the item stays, recorded, until the writer lets
// go. The item is a folder or a file made by the test.
class ItemHeldByAnOlderWriter {
public:
    explicit ItemHeldByAnOlderWriter(const std::filesystem::path& item)
        : fd_(::open(item.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~ItemHeldByAnOlderWriter() { letGo(); }
    ItemHeldByAnOlderWriter(const ItemHeldByAnOlderWriter&) = delete;
    ItemHeldByAnOlderWriter& operator=(const ItemHeldByAnOlderWriter&) = delete;

    bool held() const { return held_; }
    void letGo() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        held_ = false;
    }

private:
    int fd_ = -1;
    bool held_ = false;
};

// A writer in a process of its own: this test program run again on one disabled test of its own,
// with one variable in its environment. That test writes, calls writerIsUnderWay() in the middle
// of its write, and is killed there.
class WriterProcess {
public:
    static constexpr int kStartedFd = 98;  // the writer says its write is under way
    static constexpr int kGateFd = 99;     // ...and waits on this pipe, which nobody writes

    WriterProcess(const std::string& test, const std::string& environment) {
        int started[2], gate[2];
        if (::pipe2(started, O_CLOEXEC) != 0) return;
        if (::pipe2(gate, O_CLOEXEC) != 0) {
            ::close(started[0]), ::close(started[1]);
            return;
        }
        // Everything the child needs is made before the fork: only dup2 and exec follow it.
        const std::string filter = "--gtest_filter=" + test;
        char* const argv[] = {const_cast<char*>("writer"), const_cast<char*>(filter.c_str()),
                              const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
        char* const envp[] = {const_cast<char*>(environment.c_str()), nullptr};
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::dup2(started[1], kStartedFd) < 0 || ::dup2(gate[0], kGateFd) < 0) ::_exit(126);
            ::execve("/proc/self/exe", argv, envp);
            ::_exit(127);
        }
        ::close(started[1]);
        ::close(gate[0]);
        started_ = started[0];
        gate_ = gate[1];
    }
    ~WriterProcess() { kill(); }
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    // Waits until the writer says its write is under way; false when it ended first.
    bool waitUntilUnderWay() {
        char c = 0;
        return started_ >= 0 && ::read(started_, &c, 1) == 1;
    }
    // Kills the writer and waits for its end.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
            pid_ = -1;
        }
        for (int* fd : {&started_, &gate_})
            if (*fd >= 0) ::close(std::exchange(*fd, -1));
    }

private:
    pid_t pid_ = -1;
    int started_ = -1;
    int gate_ = -1;
};

// In the writer's process: says its write is under way, then waits until it is killed.
[[noreturn]] inline void writerIsUnderWay() {
    char c = 1;
    if (::write(WriterProcess::kStartedFd, &c, 1) != 1) ::_exit(125);
    while (::read(WriterProcess::kGateFd, &c, 1) > 0) {}
    ::_exit(124);  // the gate never opens: only the kill ends the write
}

}  // namespace fixtures
