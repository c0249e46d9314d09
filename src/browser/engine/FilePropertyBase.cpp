/*
 * Gives folder-walking jobs their stop signal, folder readers and final wait. After construction,
 * initQueue registers for cancel notifications, beginExecute records the calling thread, the job
 * queues its tasks, and waitForWalk blocks until the pool is idle. Tasks learn of a stop through
 * shouldStop, which joins the job's own flag with the cancel state of the recorded thread. The
 * folder readers keep no state between calls, while the test hook is shared by the whole process.
 */
#include "browser/engine/FilePropertyBase.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Thread.h"

namespace {
// A test's hook on every folder a path walk reads (setFolderHookForTesting); the flag spares the
// lock without one.
struct FolderHook {
    platform::Mutex mutex;
    std::function<void(const std::string&)> hook PZ_GUARDED_BY(mutex);
    std::atomic<bool> set{false};
};

FolderHook& folderHook() {
    static FolderHook h;
    return h;
}
}  // namespace

void FilePropertyBase::setFolderHookForTesting(std::function<void(const std::string& folder)> hook) {
    auto& h = folderHook();
    platform::MutexLock lock(h.mutex);
    // The flag is read from the hook before the move below empties it. Both change under one lock,
    // so they agree for whoever holds it.
    h.set.store(static_cast<bool>(hook), std::memory_order_release);
    h.hook = std::move(hook);
}

void FilePropertyBase::reachedFolder(const std::string& folder) {
    auto& h = folderHook();
    if (!h.set.load(std::memory_order_acquire)) return;
    std::function<void(const std::string&)> hook;
    {
        // Copied under the lock but called outside it, so a hook that holds one walk does not
        // block the others. It may have been cleared since the flag was read, hence the test
        // before the call.
        platform::MutexLock lock(h.mutex);
        hook = h.hook;
    }
    if (hook) hook(folder);
}

FilePropertyBase::FilePropertyBase(std::vector<std::string> paths, bool containsSelf, int concurrent)
    : urls_(std::move(paths)),
      containsSelf_(containsSelf),
      pool_("FileProperty", size_t(concurrent), platform::JobPool::Order::OldestFirst) {}

FilePropertyBase::~FilePropertyBase() {
    for (auto token : observers_) platform::NotificationCenter::defaultCenter().removeObserver(token);
    pool_.cancelAll();
}

void FilePropertyBase::initQueue() {
    // shared_from_this needs an owning shared pointer, so this cannot run from the constructor.
    // The observer holds the job weakly and does not keep it alive.
    std::weak_ptr<FilePropertyBase> weak = shared_from_this();
    observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        kCancelNotification,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->cancel();
        },
        std::weak_ptr<const void>(weak)));
}

void FilePropertyBase::cancel() {
    platform::MutexLock lock(mutex_);
    // The flag reaches tasks already running, through shouldStop; cancelAll deals with the queue.
    cancelled_ = true;
    pool_.cancelAll();
}

bool FilePropertyBase::isCancelled() const { return cancelled_.load(); }

bool FilePropertyBase::shouldStop() const {
    if (cancelled_.load()) return true;
    auto caller = caller_;  // set before the first task is queued, never changed after
    return caller && caller->isCancelled();
}

void FilePropertyBase::beginExecute() { caller_ = platform::Thread::current(); }

bool FilePropertyBase::waitForWalk() {
    // The stop is asked only once the pool is idle, so a cancel during the last task still marks
    // the answer as partial.
    pool_.waitUntilIdle();
    return shouldStop();
}

bool FilePropertyBase::isDirectoryAndExecute(const std::string& path) const {
    return systemDirectory_.empty() || !NSStringCategory::isSameDirectory(path, systemDirectory_);
}

bool FilePropertyBase::isRealDirectory(const std::string& path) { return FileUtil::isDirectoryFileType(path); }

void FilePropertyBase::forEachEntry(const std::string& folder, bool withSizes,
                                    const std::function<bool(const Entry&)>& visit) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    const std::string base = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
    // One Entry serves the whole loop: a visitor must copy what it keeps beyond its call.
    Entry entry;
    while (auto* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        entry.name = e->d_name;
        entry.path = base + entry.name;
        entry.size = 0;
        unsigned char type = e->d_type;
        // The type from readdir spares a stat for each entry, but some file systems leave it
        // unknown.
        if (withSizes || type == DT_UNKNOWN) {
            // Never through a link: a link is an item of its own size.
            struct stat st;
            if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
                entry.size = uint64_t(st.st_size);
            }  // an entry that cannot be read counts as a file of size 0
        }
        entry.isFolder = type == DT_DIR;
        if (!visit(entry)) break;
    }
    ::closedir(d);
}

std::vector<std::string> FilePropertyBase::contentsOf(const std::string& folder) {
    std::vector<std::string> out;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return out;
    const std::string base = !folder.empty() && folder.back() == '/' ? folder : folder + "/";
    while (auto* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        out.push_back(base + e->d_name);
    }
    ::closedir(d);
    return out;
}
