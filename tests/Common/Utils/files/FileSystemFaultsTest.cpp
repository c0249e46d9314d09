// FileSystemFaultsTest.cpp — the faults the file tests make hold for every thread of the program,
// one started before the fault included (a long-lived worker), and are gone again with the fault,
// whatever this machine lets the program do (mount, or only lower its file-size limit).
#include "FileSystemFaults.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "TestContainer.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Writes `bytes` bytes to a new file at `path`: 0 when all were written, else the errno.
int writeBytes(const fs::path& path, size_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    const std::string chunk(65536, 'x');
    int error = 0;
    for (size_t done = 0; done < bytes && error == 0;) {
        const ssize_t n = ::write(fd, chunk.data(), std::min(chunk.size(), bytes - done));
        if (n < 0) error = errno;
        else done += static_cast<size_t>(n);
    }
    ::close(fd);
    return error;
}

// A thread started before a fault, running what it is handed: a worker that outlives many jobs.
class EarlyThread {
public:
    EarlyThread() : thread_([this] { serve(); }) {}
    ~EarlyThread() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    // The task's answer, run on this thread; -1 when it did not answer within a generous deadline.
    int run(std::function<int()> task) {
        std::unique_lock lock(mutex_);
        task_ = std::move(task);
        answered_ = false;
        cv_.notify_all();
        if (!cv_.wait_for(lock, std::chrono::seconds(60), [&] { return answered_; })) return -1;
        return answer_;
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            cv_.wait(lock, [&] { return stop_ || task_; });
            if (stop_) return;
            auto task = std::move(task_);
            task_ = nullptr;
            lock.unlock();
            const int answer = task();
            lock.lock();
            answer_ = answer;
            answered_ = true;
            cv_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::function<int()> task_;
    bool answered_ = false;
    int answer_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace

TEST(FileSystemFaults, AFullFolderFailsWritesPastItsCapacityInEveryThreadAndGoesAway) {
    TestContainer box;
    const fs::path folder = box.home() / "full";
    fs::create_directories(folder);
    std::ofstream(folder / "before.txt") << "there before";
    EarlyThread early;
    {
        testfaults::FullFolder full(folder, 256 * 1024);
        ASSERT_TRUE(full.effective()) << full.whyNot();
        // A real small file system answers as a full disk does; a file-size limit answers EFBIG.
        const int expected = full.mounted() ? ENOSPC : EFBIG;
        EXPECT_EQ(writeBytes(folder / "small.bin", 4096), 0) << "what fits is written";
        EXPECT_EQ(early.run([&] { return writeBytes(folder / "big.bin", 1 << 20); }), expected)
            << "a thread started before the fault meets it too";
        int later = 0;
        std::thread([&] { later = writeBytes(folder / "big2.bin", 1 << 20); }).join();
        EXPECT_EQ(later, expected) << "a thread started during the fault";
    }
    EXPECT_EQ(early.run([&] { return writeBytes(folder / "big.bin", 1 << 20); }), 0) << "the fault is gone";
    EXPECT_EQ(fixtures::readText(folder / "before.txt"), "there before") << "what the folder held is there again";
}

TEST(FileSystemFaults, AReadOnlyFolderRefusesEveryThreadKeepsItsFilesReadableAndGoesAway) {
    TestContainer box;
    const fs::path folder = box.home() / "locked";
    fs::create_directories(folder);
    std::ofstream(folder / "keep.txt") << "kept";
    EarlyThread early;
    {
        testfaults::ReadOnlyFolder readOnly(folder);
        if (!readOnly.effective()) GTEST_SKIP() << readOnly.whyNot();
        EXPECT_EQ(fixtures::readText(folder / "keep.txt"), "kept");
        EXPECT_NE(early.run([&] { return writeBytes(folder / "new.txt", 10); }), 0)
            << "a thread started before the fault meets it too";
        EXPECT_FALSE(fs::exists(folder / "new.txt"));
        EXPECT_NE(early.run([&] { return ::mkdir((folder / "sub").c_str(), 0755) == 0 ? 0 : errno; }), 0);
        EXPECT_EQ(fixtures::readText(folder / "keep.txt"), "kept");
    }
    EXPECT_EQ(early.run([&] { return writeBytes(folder / "new.txt", 10); }), 0) << "the fault is gone";
    EXPECT_EQ(fixtures::readText(folder / "keep.txt"), "kept");
}
