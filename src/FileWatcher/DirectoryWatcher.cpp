#include "FileWatcher/DirectoryWatcher.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "DirectoryWatcher";
}  // namespace

std::shared_ptr<DirectoryWatcher> DirectoryWatcher::watchFolderWithPath(
    const std::string& path, std::weak_ptr<DirectoryWatcherDelegate> delegate) {
    if (path.empty() || delegate.expired()) return nullptr;
    std::shared_ptr<DirectoryWatcher> watcher(new DirectoryWatcher);
    watcher->delegate_ = std::move(delegate);
    watcher->folderPath_ = path;
    if (!watcher->startMonitoringDirectory(path)) return nullptr;
    return watcher;
}

DirectoryWatcher::~DirectoryWatcher() { invalidate(); }

bool DirectoryWatcher::startMonitoringDirectory(const std::string& path) {
    if (fd_ || source_ != 0) return false;
    platform::FileDescriptor fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd) {
        PZ_LOG_WARN(kLogClass, __func__, "inotify_init1 errno={}", errno);
        return false;
    }
    // Entries added, removed or renamed; the folder itself only, not its contents' writes.
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
    int wd = ::inotify_add_watch(fd.get(), path.c_str(), mask);
    if (wd < 0) return false;
    fd_ = std::move(fd);
    wd_ = wd;
    loop_ = &platform::RunLoop::current();
    // The source holds the watcher's address only: invalidate() removes it before the watcher goes.
    source_ = loop_->addSource(fd_.get(), [this] { eventsReady(); });
    return true;
}

void DirectoryWatcher::eventsReady() {
    if (!fd_) return;
    // Read every waiting event, so that a burst of changes becomes one call.
    alignas(inotify_event) char buffer[16384];
    bool changed = false, gone = false;
    for (;;) {
        ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EAGAIN: nothing more waiting
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The kernel drops the watch when the folder itself is deleted (or its file system
            // unmounted): that is the end of the watch, not a change of its entries.
            if (event->mask & (IN_IGNORED | IN_UNMOUNT)) gone = true;
            else changed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (gone) {
        PZ_LOG(kLogClass, __func__, "the watched folder is gone: {}", folderPath_);
        invalidate();
    }
    // Last: the delegate may let go of this watcher.
    if (!changed || gone) return;
    if (auto delegate = delegate_.lock()) delegate->directoryDidChange(*this);
}

void DirectoryWatcher::invalidate() {
    if (source_ != 0 && loop_) loop_->removeSource(source_);
    source_ = 0;
    loop_ = nullptr;
    fd_.reset();  // closing the descriptor removes the watch
    wd_ = -1;
}
