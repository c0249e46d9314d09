#include "wifishare/server/ShareListingCache.h"

#include <errno.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace {
constexpr const char* kLogClass = "ShareListingCache";

// Everything that changes what a listing says: items coming, going, renamed, written, touched,
// and the watched folder itself going or moving.
constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                             IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

uint64_t settingsNow() { return platform::UserDefaults::standard().changeCount(); }
}  // namespace

// The watches a listing being made has taken so far; given back unless the listing is kept.
class ShareListingCache::Pending : public ShareListingCache::Watch {
public:
    Pending(ShareListingCache& cache, uint64_t epoch, uint64_t events) : cache_(cache), epoch(epoch), events(events) {}
    bool add(const std::string& path) override { return ok && cache_.addWatch(*this, path); }

    ShareListingCache& cache_;
    const uint64_t epoch;
    const uint64_t events;
    bool ok = true;
    std::vector<int> watches;
};

ShareListingCache::~ShareListingCache() { stop(); }

bool ShareListingCache::quietBeforeLock(uint64_t& epochSeen, int& fdSeen) const {
    // Whether the watch holds events not read yet, asked before the lock: every request of every
    // serving thread asks, and asking under the lock made them wait on each other for a call into
    // the system that almost always finds nothing. Events are read only under the lock, and
    // applied in the same hold, so an empty queue seen here means that whatever was read before is
    // applied by the time the lock is taken. A descriptor closed or replaced meanwhile (the epoch
    // moved) is read under the lock whatever was seen.
    epochSeen = epochSeen_.load(std::memory_order_acquire);
    fdSeen = fdSeen_.load(std::memory_order_acquire);
    int queued = 0;
    return fdSeen >= 0 && ::ioctl(fdSeen, FIONREAD, &queued) == 0 && queued == 0;
}

std::shared_ptr<const ShareListingCache::Listing> ShareListingCache::keptLocked(const std::string& key, uint64_t device,
                                                                                uint64_t inode, uint64_t settings,
                                                                                bool quiet, uint64_t epochSeen,
                                                                                int fdSeen) {
    if (!quiet || epoch_ != epochSeen || fd_ != fdSeen) drainLocked();
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return nullptr;
    const auto& kept = *it->second;
    if (kept.settings == settings && kept.listing->device == device && kept.listing->inode == inode) {
        kept_.splice(kept_.begin(), kept_, it->second);
        return kept.listing;
    }
    dropLocked(it->second);
    return nullptr;
}

std::shared_ptr<const ShareListingCache::Listing> ShareListingCache::kept(const std::string& key, uint64_t device,
                                                                          uint64_t inode) {
    const uint64_t settings = settingsNow();
    uint64_t epochSeen = 0;
    int fdSeen = -1;
    const bool quiet = quietBeforeLock(epochSeen, fdSeen);
    platform::MutexLock lock(mutex_);
    return keptLocked(key, device, inode, settings, quiet, epochSeen, fdSeen);
}

std::shared_ptr<const ShareListingCache::Listing> ShareListingCache::listing(const std::string& key, uint64_t device,
                                                                             uint64_t inode, const Make& make) {
    const uint64_t settings = settingsNow();
    uint64_t epoch = 0, events = 0;
    bool watching = false;
    uint64_t epochSeen = 0;
    int fdSeen = -1;
    const bool quiet = quietBeforeLock(epochSeen, fdSeen);
    {
        platform::MutexLock lock(mutex_);
        if (auto kept = keptLocked(key, device, inode, settings, quiet, epochSeen, fdSeen)) return kept;
        watching = openLocked();
        epoch = epoch_;
        events = events_;
    }
    Pending pending(*this, epoch, events);
    pending.ok = watching;
    auto made = std::make_shared<const Listing>(make(pending));

    platform::MutexLock lock(mutex_);
    drainLocked();
    if (epoch_ != epoch) return made;  // every watch it took went with the old descriptor
    bool keep = made->whole && pending.ok && fd_ >= 0 && made->device == device && made->inode == inode &&
                settingsNow() == settings && made->items.size() <= kMaxItems;
    for (int wd : pending.watches) {
        auto w = watched_.find(wd);
        // A folder changed while it was read, or its watch went: the listing may be out of date.
        if (w == watched_.end() || w->second.lastEvent > events) keep = false;
    }
    if (!keep) {
        for (int wd : pending.watches) releaseLocked(wd, nullptr);
        return made;
    }
    if (auto it = byKey_.find(key); it != byKey_.end()) dropLocked(it->second);  // made meanwhile by another thread
    kept_.push_front(Kept{key, made, settings, pending.watches});
    byKey_[key] = kept_.begin();
    for (int wd : pending.watches) watched_[wd].keys.push_back(key);
    items_ += made->items.size();
    while (kept_.size() > 1 && (kept_.size() > kMaxListings || items_ > kMaxItems)) dropLocked(std::prev(kept_.end()));
    return made;
}

bool ShareListingCache::addWatch(Pending& pending, const std::string& path) {
    platform::MutexLock lock(mutex_);
    if (epoch_ != pending.epoch || fd_ < 0) return pending.ok = false;
    // Room for one more watch: the least recently used listings give theirs back.
    while (watched_.size() >= kMaxWatches && !kept_.empty()) dropLocked(std::prev(kept_.end()));
    if (watched_.size() >= kMaxWatches) return pending.ok = false;
    const int wd = ::inotify_add_watch(fd_, path.c_str(), kEvents);
    if (wd < 0) {
        // Whatever the reason (no watches left, no memory, no permission, gone), the watch can no
        // longer be trusted to cover what is kept.
        PZ_LOG_WARN(kLogClass, __func__, "a folder could not be watched (errno {}): every listing is dropped", errno);
        clearLocked();
        return pending.ok = false;
    }
    ++watched_[wd].holders;
    pending.watches.push_back(wd);
    return true;
}

void ShareListingCache::stop() {
    platform::MutexLock lock(mutex_);
    clearLocked();
}

size_t ShareListingCache::count() {
    platform::MutexLock lock(mutex_);
    drainLocked();
    return kept_.size();
}

bool ShareListingCache::openLocked() {
    if (fd_ >= 0) return true;
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        PZ_LOG_WARN(kLogClass, __func__, "no watch (errno {}): listings are not kept", errno);
        return false;
    }
    fdSeen_.store(fd_, std::memory_order_release);
    return true;
}

void ShareListingCache::clearLocked() {
    kept_.clear();
    byKey_.clear();
    watched_.clear();
    items_ = 0;
    ++epoch_;
    // Told before the descriptor goes: a thread that then asks the old number (or whatever takes
    // it next) reads under the lock anyway.
    epochSeen_.store(epoch_, std::memory_order_release);
    fdSeen_.store(-1, std::memory_order_release);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void ShareListingCache::drainLocked() {
    alignas(inotify_event) char buffer[16 * 1024];
    while (fd_ >= 0) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            PZ_LOG_WARN(kLogClass, __func__, "the watch failed (errno {}): every listing is dropped", errno);
            clearLocked();
            return;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Changes were lost: nothing kept can be trusted.
                clearLocked();
                return;
            }
            ++events_;
            auto w = watched_.find(event->wd);
            if (w == watched_.end()) continue;
            w->second.lastEvent = events_;
            const std::vector<std::string> keys = w->second.keys;
            for (const auto& key : keys)
                if (auto it = byKey_.find(key); it != byKey_.end()) dropLocked(it->second);
            // The kernel removed the watch (its folder is gone): it can no longer cover anything.
            if (event->mask & IN_IGNORED) watched_.erase(event->wd);
        }
    }
}

void ShareListingCache::dropLocked(std::list<Kept>::iterator kept) {
    for (int wd : kept->watches) releaseLocked(wd, &kept->key);
    items_ -= kept->listing->items.size();
    byKey_.erase(kept->key);
    kept_.erase(kept);
}

void ShareListingCache::releaseLocked(int wd, const std::string* key) {
    auto w = watched_.find(wd);
    if (w == watched_.end()) return;
    if (key) {
        auto& keys = w->second.keys;
        if (auto k = std::find(keys.begin(), keys.end(), *key); k != keys.end()) keys.erase(k);
    }
    if (--w->second.holders > 0) return;
    if (fd_ >= 0) ::inotify_rm_watch(fd_, wd);
    watched_.erase(w);
}
