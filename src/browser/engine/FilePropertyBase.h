// FilePropertyBase.h — the base of the folder-measuring jobs: each walks the trees of a list of
// items on a pool of its own (one task per folder, in the order they were found, a subfolder's
// walk before the walks of the items given) and answers one question,
// blocking the calling thread until the walk is complete or cancelled.
//
// Walks never follow symbolic links: a link is one item (counted with its own size) and is never
// entered, so a walk cannot leave the trees it was given nor run in a cycle.
//
// A job is cancelled by cancel(), by any "FilePropertyCancelNotification", or by a cancel of the
// thread that runs execute(). A cancelled job's answer is partial: its result says so in
// `wasCancelled`, and callers treat the numbers as unknown, never as a total.
//
// Thread-safe: the shared results change only under the job's lock; execute() runs once, on the
// caller's thread (never the main thread: it blocks).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/engine/FilePropertyOptions.h"
#include "platform/foundation/JobPool.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"

namespace platform {
class Thread;
}

class FilePropertyBase : public std::enable_shared_from_this<FilePropertyBase> {
public:
    static constexpr const char* kCancelNotification = "FilePropertyCancelNotification";
    // The size jobs also hear this one (no component posts it).
    static constexpr const char* kTotalSizeCancelNotification = "FilePropertyTotalSizeCancelNotification";
    // Folders walked at once.
    static constexpr int kConcurrentOperations = 3;

    virtual ~FilePropertyBase();
    FilePropertyBase(const FilePropertyBase&) = delete;
    FilePropertyBase& operator=(const FilePropertyBase&) = delete;

    // Cancels the walk: tasks not started never run, running ones stop at their next entry.
    void cancel();
    bool isCancelled() const;

    const std::vector<std::string>& URLs() const { return urls_; }
    // A folder that is never descended into ("" for none).
    const std::string& sytemDirectory() const { return systemDirectory_; }
    void setSytemDirectory(std::string path) { systemDirectory_ = std::move(path); }
    // Whether a single folder given to the job counts itself (true when made from one item).
    bool isContainsSelf() const { return containsSelf_; }
    void setIsContainsSelf(bool on) { containsSelf_ = on; }
    const std::shared_ptr<FilePropertyOptions>& propertyOptions() const { return options_; }
    void setPropertyOptions(std::shared_ptr<FilePropertyOptions> o) { options_ = std::move(o); }

    // Whether the walk may enter the folder at `path`; the base refuses only sytemDirectory.
    virtual bool isDirectoryAndExecute(const std::string& path) const;

    // ---- For the job's tasks (thread-safe) ----
    // A subfolder's walk goes before the walks still queued of the items given, so that the walk
    // goes deep before it goes wide and no folder starves.
    static constexpr int kNestedPriority = 1;
    platform::JobPool& pool() { return pool_; }
    // Whether the walk should stop now: cancelled, or the thread running execute() was.
    bool shouldStop() const;
    bool isIgnoringHidden() const { return options_ && options_->isIgnoreHiddenFile(); }
    struct Entry {
        std::string name;
        std::string path;
        bool isFolder = false;  // a folder itself, never a link to one
        uint64_t size = 0;      // the entry's own size (with `withSizes`)
    };
    // Calls `visit` for each direct entry of the folder in reading order until it answers false;
    // an unreadable folder has none.
    static void forEachEntry(const std::string& folder, bool withSizes, const std::function<bool(const Entry&)>& visit);

    // For tests: `hook` runs on the walking thread before each folder a path walk (a name search,
    // a delete's list) reads, with that folder. A test holds a walk there to see what waits for
    // it, however quick the walk. Empty: none.
    static void setFolderHookForTesting(std::function<void(const std::string& folder)> hook);
    // Runs the test's hook, when one is set.
    static void reachedFolder(const std::string& folder);

protected:
    // At most `concurrent` folders walked at once.
    FilePropertyBase(std::vector<std::string> paths, bool containsSelf, int concurrent = kConcurrentOperations);
    // Registers for the cancel notifications; called once the job is owned by a shared pointer.
    virtual void initQueue();
    // Marks the start of execute() on the calling thread.
    void beginExecute();
    // Waits for every task, and answers whether the walk was cut short.
    bool waitForWalk();
    // The item is a folder in its own right (not a link to one).
    static bool isRealDirectory(const std::string& path);
    // The folder's direct entries as full paths, in reading order (hidden ones included).
    static std::vector<std::string> contentsOf(const std::string& folder);

    template <class Job, class... Args>
    static std::shared_ptr<Job> make(Args&&... args) {
        std::shared_ptr<Job> job(new Job(std::forward<Args>(args)...));
        job->initQueue();
        return job;
    }

    std::vector<std::string> urls_;
    mutable platform::Mutex mutex_;  // the job's lock: its shared results and cancel

private:
    std::string systemDirectory_;
    bool containsSelf_;
    std::shared_ptr<FilePropertyOptions> options_;
    std::atomic<bool> cancelled_{false};
    std::shared_ptr<platform::Thread> caller_;
    std::vector<platform::NotificationCenter::Token> observers_;
    platform::JobPool pool_;  // last: ends (waiting for its tasks) first
};
