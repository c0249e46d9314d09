// The folder watcher: entries added, removed or renamed are reported, bursts come as few calls,
// contents' writes and sub-folders stay quiet, and nothing is reported after invalidate().
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "FileWatcher/DirectoryWatcher.h"
#include "TestContainer.h"
#include "platform/foundation/RunLoop.h"

namespace {

namespace fs = std::filesystem;
using platform::RunLoop;

// Watches real folders inside a test container through a delegate that counts its calls and keeps
// the thread and path of the last one. A test starts a watch, changes the folder on disk, then
// turns the run loop, since calls are delivered while the loop of the watching thread runs.
// Several tests that expect silence use a second watcher with its own delegate, or one more
// change, to obtain a real event to wait for, so a zero count is not just a look taken too early.
// The counter is atomic because one test has a worker thread increase it.
class CountingDelegate : public DirectoryWatcherDelegate {
public:
    void directoryDidChange(DirectoryWatcher& watcher) override {
        lastThread = std::this_thread::get_id();
        lastPath = watcher.folderPath();
        // Raised after the thread and path are written, so whoever sees the new count finds both
        // filled in, and before onChange, so a callback that drops the watcher has already been
        // counted.
        ++calls;
        // Stays the last step: the callback may release the watcher, so the reference must not be
        // used after it.
        if (onChange) onChange(watcher);
    }
    std::atomic<int> calls{0};
    std::thread::id lastThread;
    std::string lastPath;
    std::function<void(DirectoryWatcher&)> onChange;
};

// The temporary stream is closed at the end of the statement, so the file is complete on return. A
// file already there is overwritten.
void touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p) << text; }

class DirectoryWatcherTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = container_.home() / "Documents" / "watched";
        fs::create_directories(folder_);
    }
    // Runs work still queued on the main loop while container_ exists, so that it does not carry
    // over into the next test.
    void TearDown() override { RunLoop::main().pump(); }

    // Turns the main loop until the delegate has been called at least once.
    static bool waitForCall(const CountingDelegate& d) {
        // The 30 bounds the wait, and a timeout gives false. A count already above zero ends it at
        // once, so waiting for a later call takes a fresh delegate.
        return RunLoop::main().runUntil([&] { return d.calls > 0; }, 30);
    }

    TestContainer container_;
    fs::path folder_;
};

TEST_F(DirectoryWatcherTest, BurstOfNewFilesIsReportedAndThenGoesQuiet) {
    auto delegate = std::make_shared<CountingDelegate>();
    auto watcher = DirectoryWatcher::watchFolderWithPath(folder_.string(), delegate);
    ASSERT_NE(watcher, nullptr);
    EXPECT_TRUE(watcher->isWatching());
    EXPECT_EQ(watcher->folderPath(), folder_.string());

    constexpr int kFiles = 50;
    for (int i = 0; i < kFiles; ++i) touch(folder_ / ("photo" + std::to_string(i) + ".jpg"));
    ASSERT_TRUE(waitForCall(*delegate));
    // All 50 files exist before the wait began, but the first call may cover only some of them;
    // the rest is drained before the count is noted.
    RunLoop::main().pump();
    const int calls = delegate->calls;
    // How many events share a call depends on timing, so only the bounds hold: at least one call,
    // and no more than one per file.
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, kFiles);
    EXPECT_EQ(delegate->lastThread, std::this_thread::get_id());
    EXPECT_EQ(delegate->lastPath, folder_.string());

    // Every waiting event was consumed: with no further change, no further call.
    RunLoop::main().runUntil([] { return false; }, 0.05);
    RunLoop::main().pump();
    EXPECT_EQ(delegate->calls.load(), calls);
}

TEST_F(DirectoryWatcherTest, RemovalsAndRenamesAreReported) {
    // A sibling of the watched folder in the same container, so fs::rename can move entries across
    // and changes made there are not the watcher's concern.
    const fs::path outside = container_.home() / "Documents" / "elsewhere";
    fs::create_directories(outside);
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> change;
    };
    const Case cases[] = {
        {"file deleted", [](const fs::path& f) { fs::remove(f / "a.txt"); }},
        {"folder deleted", [](const fs::path& f) { fs::remove(f / "sub"); }},
        {"renamed inside", [](const fs::path& f) { fs::rename(f / "a.txt", f / "b.txt"); }},
        {"moved out", [&](const fs::path& f) { fs::rename(f / "a.txt", outside / "a.txt"); }},
        {"moved in",
         [&](const fs::path& f) {
             touch(outside / "in.txt");
             fs::rename(outside / "in.txt", f / "in.txt");
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a folder of its own, case0 to case4, so what one change leaves behind
        // does not alter the next.
        const fs::path folder = folder_ / ("case" + std::to_string(n++));
        fs::create_directories(folder / "sub");
        touch(folder / "a.txt");
        // Clears the file that "moved out" leaves here; fs::remove simply returns false when there
        // is none.
        fs::remove(outside / "a.txt");

        auto delegate = std::make_shared<CountingDelegate>();
        auto watcher = DirectoryWatcher::watchFolderWithPath(folder.string(), delegate);
        ASSERT_NE(watcher, nullptr) << c.what;
        // Shows that entries made before the watch are not reported, so the call awaited below can
        // only come from the change itself.
        RunLoop::main().pump();
        ASSERT_EQ(delegate->calls.load(), 0) << c.what;

        c.change(folder);
        EXPECT_TRUE(waitForCall(*delegate)) << c.what;
    }
}

TEST_F(DirectoryWatcherTest, WritesIntoFilesAndChangesInSubfoldersAreNotReported) {
    // The file and the sub-folder must exist before the watch starts, as creating either one later
    // would itself be a reportable change.
    touch(folder_ / "notes.txt", "first");
    fs::create_directories(folder_ / "sub");
    auto delegate = std::make_shared<CountingDelegate>();
    auto watcher = DirectoryWatcher::watchFolderWithPath(folder_.string(), delegate);
    ASSERT_NE(watcher, nullptr);

    { std::ofstream(folder_ / "notes.txt", std::ios::app) << " and more"; }
    { std::ofstream(folder_ / "notes.txt", std::ios::trunc) << "rewritten"; }
    // Alters the file's attributes but not the set of names in the folder.
    fs::permissions(folder_ / "notes.txt", fs::perms::owner_read, fs::perm_options::remove);
    touch(folder_ / "sub" / "inner.txt");
    fs::remove(folder_ / "sub" / "inner.txt");
    RunLoop::main().pump();
    EXPECT_EQ(delegate->calls.load(), 0);

    // Events are queued in order: had any of the above been reported, it would be read before
    // this one, and the count would not be exactly one.
    touch(folder_ / "new.txt");
    ASSERT_TRUE(waitForCall(*delegate));
    RunLoop::main().pump();
    EXPECT_EQ(delegate->calls.load(), 1);
}

TEST_F(DirectoryWatcherTest, NothingIsReportedAfterInvalidateOrRelease) {
    auto delegate = std::make_shared<CountingDelegate>();
    auto invalidated = DirectoryWatcher::watchFolderWithPath(folder_.string(), delegate);
    // Shares its delegate with the watcher above, so the single zero count at the end covers both
    // ways of stopping.
    auto released = DirectoryWatcher::watchFolderWithPath(folder_.string(), delegate);
    auto control = std::make_shared<CountingDelegate>();
    auto controlWatcher = DirectoryWatcher::watchFolderWithPath(folder_.string(), control);
    ASSERT_NE(invalidated, nullptr);
    ASSERT_NE(released, nullptr);
    ASSERT_NE(controlWatcher, nullptr);

    invalidated->invalidate();
    EXPECT_FALSE(invalidated->isWatching());
    // A repeated invalidate() must do no harm.
    invalidated->invalidate();
    EXPECT_FALSE(invalidated->isWatching());
    // Dropped without invalidate(): letting go of the watcher has to end the watch by itself.
    released.reset();

    touch(folder_ / "after.txt");
    // Once the control has been told of the file, the change is known to have been delivered, and
    // the silence of the other two means something.
    ASSERT_TRUE(waitForCall(*control));
    RunLoop::main().pump();
    EXPECT_EQ(delegate->calls.load(), 0);
}

TEST_F(DirectoryWatcherTest, DelegateMayStopTheWatchFromItsCallback) {
    auto delegate = std::make_shared<CountingDelegate>();
    auto watcher = DirectoryWatcher::watchFolderWithPath(folder_.string(), delegate);
    ASSERT_NE(watcher, nullptr);
    // Captures the local pointer by reference, so the callback can empty it while the watcher is
    // still in the middle of its delivery.
    delegate->onChange = [&](DirectoryWatcher& w) {
        w.invalidate();
        watcher.reset();  // the owner lets go of the watcher while it is reporting
    };
    touch(folder_ / "one.txt");
    ASSERT_TRUE(waitForCall(*delegate));
    EXPECT_EQ(watcher, nullptr);

    // The stopped watcher can give no sign of its own, so a new one reports the second file, and
    // the old count must stay at one.
    auto control = std::make_shared<CountingDelegate>();
    auto controlWatcher = DirectoryWatcher::watchFolderWithPath(folder_.string(), control);
    ASSERT_NE(controlWatcher, nullptr);
    touch(folder_ / "two.txt");
    ASSERT_TRUE(waitForCall(*control));
    RunLoop::main().pump();
    EXPECT_EQ(delegate->calls.load(), 1);
}

TEST_F(DirectoryWatcherTest, GoneDelegateIsNotCalled) {
    auto delegate = std::make_shared<CountingDelegate>();
    std::weak_ptr<CountingDelegate> weak = delegate;
    auto watcher = DirectoryWatcher::watchFolderWithPath(folder_.string(), delegate);
    ASSERT_NE(watcher, nullptr);
    delegate.reset();
    // Holds only if the watcher keeps no owning reference to its delegate.
    EXPECT_TRUE(weak.expired());

    auto control = std::make_shared<CountingDelegate>();
    auto controlWatcher = DirectoryWatcher::watchFolderWithPath(folder_.string(), control);
    touch(folder_ / "x.txt");
    ASSERT_TRUE(waitForCall(*control));  // the watcher with no delegate left reads its events quietly
    RunLoop::main().pump();
}

TEST_F(DirectoryWatcherTest, UnwatchableRequestsGiveNoWatcher) {
    auto delegate = std::make_shared<CountingDelegate>();
    std::weak_ptr<CountingDelegate> expired;
    {
        // Dies with this block, leaving a weak pointer that once had an object. That is a
        // different case from the weak pointer that never had one, tested beside it.
        auto gone = std::make_shared<CountingDelegate>();
        expired = gone;
    }
    touch(folder_ / "plain.txt");
    struct Case {
        const char* what;
        std::string path;
        std::weak_ptr<DirectoryWatcherDelegate> delegate;
    };
    const Case cases[] = {
        {"empty path", "", delegate},
        {"empty delegate", folder_.string(), {}},
        {"expired delegate", folder_.string(), expired},
        {"missing folder", (folder_ / "missing").string(), delegate},
        {"regular file", (folder_ / "plain.txt").string(), delegate},
    };
    for (const auto& c : cases) EXPECT_EQ(DirectoryWatcher::watchFolderWithPath(c.path, c.delegate), nullptr) << c.what;
}

TEST_F(DirectoryWatcherTest, TheWatchedFolderGoingAwayIsNotReportedAndEndsTheWatch) {
    const fs::path documents = container_.home() / "Documents";
    const struct {
        const char* what;
        std::function<void(const fs::path&)> remove;
    } cases[] = {
        {"removed", [](const fs::path& p) { fs::remove(p); }},
        {"moved away, then removed",
         [&](const fs::path& p) {
             // The folder leaves its watched path first and is deleted under its new name, so the
             // watch meets the two events apart.
             fs::rename(p, container_.home() / "moved");
             fs::remove(container_.home() / "moved");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = documents / "going";
        fs::create_directories(folder);
        auto delegate = std::make_shared<CountingDelegate>();
        auto watcher = DirectoryWatcher::watchFolderWithPath(folder.string(), delegate);
        ASSERT_NE(watcher, nullptr);
        // The parent's watcher sees the folder go: a real event to wait for.
        auto parent = std::make_shared<CountingDelegate>();
        auto parentWatcher = DirectoryWatcher::watchFolderWithPath(documents.string(), parent);
        ASSERT_NE(parentWatcher, nullptr);

        c.remove(folder);
        ASSERT_TRUE(waitForCall(*parent));
        // The parent's call does not tell that the folder's own watcher has handled its event yet,
        // so the end of the watch is awaited separately.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return !watcher->isWatching(); }, 30)) << "a dead watch";
        RunLoop::main().pump();
        EXPECT_EQ(delegate->calls.load(), 0);
        watcher->invalidate();  // still safe
    }
}

TEST_F(DirectoryWatcherTest, WatcherStartedOnAWorkerReportsOnThatWorkersLoop) {
    auto delegate = std::make_shared<CountingDelegate>();
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    bool watching = false;
    std::thread::id workerId;

    std::thread worker([&] {
        auto watcher = DirectoryWatcher::watchFolderWithPath(folder_.string(), delegate);
        {
            // The three results are published together under the mutex, so the main thread never
            // sees started without the other two.
            std::lock_guard lock(mutex);
            started = true;
            watching = watcher != nullptr;
            workerId = std::this_thread::get_id();
        }
        cv.notify_all();
        // current() is this worker's own loop. The wait is skipped when no watcher was made, as
        // nothing could end it early.
        if (watcher) RunLoop::current().runUntil([&] { return delegate->calls > 0; }, 30);
        watcher.reset();  // on its own thread, before the thread's loop goes away
    });
    {
        std::unique_lock lock(mutex);
        // The predicate covers a notification sent before this wait begins, as well as a spurious
        // wake-up.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return started; }));
    }
    // Written only after the worker has said that it is watching, so the event cannot come before
    // the watch.
    if (watching) touch(folder_ / "from-main.txt");
    // The main loop turning must not be what delivers the call.
    RunLoop::main().pump();
    // lastThread is a plain field written by the worker; the join makes it readable here without a
    // race.
    worker.join();

    ASSERT_TRUE(watching);
    EXPECT_EQ(delegate->calls.load(), 1);
    EXPECT_EQ(delegate->lastThread, workerId);
}

}  // namespace
