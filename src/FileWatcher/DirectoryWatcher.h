// DirectoryWatcher.h — tells a delegate when the entries of one folder change (an entry added,
// removed or renamed), on the run loop of the thread that started the watch.
//
// Built on inotify. Several quick changes may arrive as one call: every event waiting when the loop
// turns is read at once and reported as a single directoryDidChange. Changes inside sub-folders and
// writes into existing files are not reported. When the watched folder itself is deleted, that is
// not reported either: the watch ends (isWatching() turns false) and the owner may start another.
#pragma once
#include <any>
#include <memory>
#include <string>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/RunLoop.h"

class DirectoryWatcher;

class DirectoryWatcherDelegate {
public:
    virtual ~DirectoryWatcherDelegate() = default;
    virtual void directoryDidChange(DirectoryWatcher& watcher) = 0;
};

class DirectoryWatcher {
public:
    // A watcher of `path` for `delegate` (not owned), started on the calling thread's run loop;
    // null when the path or the delegate is empty, or the folder cannot be watched.
    static std::shared_ptr<DirectoryWatcher> watchFolderWithPath(const std::string& path,
                                                                 std::weak_ptr<DirectoryWatcherDelegate> delegate);
    // Stops watching; releasing the last reference does the same.
    ~DirectoryWatcher();
    DirectoryWatcher(const DirectoryWatcher&) = delete;
    DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

    // Stops watching and closes the descriptor. Safe to call more than once; call it on the thread
    // that started the watch.
    void invalidate();
    bool isWatching() const { return fd_.valid(); }

    const std::string& folderPath() const { return folderPath_; }
    // Free for the owner's use; the watcher never reads it.
    std::any& tag() { return tag_; }

private:
    DirectoryWatcher() = default;
    // False (holding nothing) when the watch cannot be set up, or when already started.
    bool startMonitoringDirectory(const std::string& path);
    void eventsReady();

    std::weak_ptr<DirectoryWatcherDelegate> delegate_;
    std::string folderPath_;
    std::any tag_;
    platform::FileDescriptor fd_;
    int wd_ = -1;
    platform::RunLoop* loop_ = nullptr;
    platform::RunLoop::SourceId source_ = 0;
};
