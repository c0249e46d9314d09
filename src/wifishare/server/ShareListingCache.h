// ShareListingCache.h — what the share server's listings of a folder say alike to every browser,
// kept until the folder changes. Thread-safe (the server's threads share one).
//
// A kept listing holds, for each item of the folder, only what is the same for every browser: its
// name (as listed and as it goes into an address), whether it is a folder, its size, its
// modification date, whether a password locks it and, for a folder, how many items it holds, the
// whole ready to be written. What depends on the browser (the address of the folder it asked for,
// its guid, the locked folders it has opened and so whether it may see their counts, the icons
// made for it) is added to it for each request.
//
// A listing is kept only while the server's own inotify watch covers it: the folder, and each
// folder in it, is watched before it is read, and the watch's events are read (without waiting)
// before every listing is answered (whether any are queued is asked without the lock), so that any change made by this
// server, by the application or by another process is seen by the next listing. An overflow of the watch's queue or any
// failure of the watch drops every kept listing; a folder that cannot be watched is answered but not kept. Passwords
// are stored in the settings, not in the folder: a listing is kept only while the settings are unchanged since it was
// made. A listing is also dropped when the path now leads to another folder than the one read (an ancestor renamed and
// replaced).
//
// At most kMaxListings listings, kMaxItems items and kMaxWatches watched folders are kept (the
// least recently used listings go first): an album of a quarter of a million pictures is listed once
// and then answered from here, however many browsers ask. A listing larger than that, or one whose
// making was stopped before its end (Listing::whole), is answered and not kept. The watch's
// descriptor is opened on first use and closed by stop(), which the server calls once its
// connections are gone; the next use opens it again.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Mutex.h"

class ShareListingCache {
public:
    static constexpr size_t kMaxListings = 64;
    static constexpr size_t kMaxItems = 256 * 1024;
    // A small share of what the system grants a user (8192 watches on some), so that the
    // application's own folder watchers keep theirs.
    static constexpr size_t kMaxWatches = 1024;

    // An item as the listing writes it, in the fragments that are the same for every browser.
    struct Item {
        std::string name;  // the name in the folder
        bool isdir = false;
        // A folder's Documents-relative place ("" for an item outside Documents, or no folder).
        std::string relative;
        uint64_t count = 0;  // a folder's items, whoever may see them
        // "{'name':'…','url':'", before the address of the folder shown.
        std::string head;
        // The item's part of its address ("name?type=file"), and of its download address.
        std::string urlTail;
        std::string downloadTail;
        // Whether its icon is asked for each browser; when not, it is written in `tail`.
        bool iconPerBrowser = false;
        // "','iconurl':'…" (unless asked for each browser), then "','isdir':…,'id':…,'filesize':…,
        // 'modDate':'…','ispass':…,'count':", before the count.
        std::string tail;
    };
    // The entries as last written for one request (its address, its browser and what that browser
    // may see), kept as long as the listing: the page asks again and again for the folder it
    // shows, and gets the bytes written for the request before it.
    struct Written {
        platform::Mutex mutex;
        std::string key PZ_GUARDED_BY(mutex);
        std::shared_ptr<const std::string> text PZ_GUARDED_BY(mutex);
        // The whole body last answered with `text`: the head and the tail it went out between, and
        // the three joined, which a request asking for the same three is answered from where they are.
        std::string head PZ_GUARDED_BY(mutex);
        std::string tail PZ_GUARDED_BY(mutex);
        std::shared_ptr<const std::string> whole PZ_GUARDED_BY(mutex);
    };
    struct Listing {
        std::vector<Item> items;
        // The places in `items` of its folders, in order, and whether any item's icon is asked for
        // each browser: what a request looks at of every item, found once.
        std::vector<size_t> folders;
        bool iconPerBrowser = false;
        // The folder that was read (st_dev, st_ino).
        uint64_t device = 0;
        uint64_t inode = 0;
        // Whether every item is in it: false when its making was stopped (cancelled, or handed
        // over to be made apart), and it is then never kept.
        bool whole = true;
        std::shared_ptr<Written> written = std::make_shared<Written>();
    };

    // Handed to whatever makes a listing: it calls add for the folder before reading it and for
    // each folder in it before counting that one.
    class Watch {
    public:
        virtual ~Watch() = default;
        // Watches the folder at `path` from now on; false when it cannot be (the listing is then
        // answered but not kept). Here, where nothing is kept: always true.
        virtual bool add(const std::string&) { return true; }
    };
    using Make = std::function<Listing(Watch&)>;

    ShareListingCache() = default;
    ~ShareListingCache();
    ShareListingCache(const ShareListingCache&) = delete;
    ShareListingCache& operator=(const ShareListingCache&) = delete;

    // The listing kept under `key` when nothing changed since it was made and it was made of the
    // folder (device, inode); else one made now by `make` (called without any lock held), and kept
    // when it is whole and its folders could be watched throughout.
    std::shared_ptr<const Listing> listing(const std::string& key, uint64_t device, uint64_t inode, const Make& make)
        PZ_EXCLUDES(mutex_);
    // The listing kept under `key` as listing() would answer it; none when it would make one.
    std::shared_ptr<const Listing> kept(const std::string& key, uint64_t device, uint64_t inode) PZ_EXCLUDES(mutex_);

    // Drops every listing and closes the watch.
    void stop() PZ_EXCLUDES(mutex_);
    // Listings kept now (after the changes seen so far).
    size_t count() PZ_EXCLUDES(mutex_);

private:
    class Pending;
    struct Kept {
        std::string key;
        std::shared_ptr<const Listing> listing;
        uint64_t settings = 0;
        std::vector<int> watches;
    };
    struct Watched {
        size_t holders = 0;             // kept listings and listings being made that use it
        uint64_t lastEvent = 0;         // the event count when it last saw a change
        std::vector<std::string> keys;  // kept listings that use it
    };

    void drainLocked() PZ_REQUIRES(mutex_);
    // Drains the watch's events when any are queued, then answers the listing kept under `key`
    // when it is still good (dropping it when it is not).
    std::shared_ptr<const Listing> keptLocked(const std::string& key, uint64_t device, uint64_t inode,
                                              uint64_t settings, bool quiet, uint64_t epochSeen, int fdSeen)
        PZ_REQUIRES(mutex_);
    // Whether the watch's queue held nothing when asked without the lock (see listing()).
    bool quietBeforeLock(uint64_t& epochSeen, int& fdSeen) const;
    [[nodiscard]] bool openLocked() PZ_REQUIRES(mutex_);
    void clearLocked() PZ_REQUIRES(mutex_);
    void dropLocked(std::list<Kept>::iterator kept) PZ_REQUIRES(mutex_);
    void releaseLocked(int wd, const std::string* key) PZ_REQUIRES(mutex_);
    [[nodiscard]] bool addWatch(Pending& pending, const std::string& path) PZ_EXCLUDES(mutex_);

    platform::Mutex mutex_;
    int fd_ PZ_GUARDED_BY(mutex_) = -1;
    // Grows whenever everything is dropped: watches of an older descriptor are no longer valid.
    uint64_t epoch_ PZ_GUARDED_BY(mutex_) = 0;
    // Events read so far.
    uint64_t events_ PZ_GUARDED_BY(mutex_) = 0;
    size_t items_ PZ_GUARDED_BY(mutex_) = 0;
    std::list<Kept> kept_ PZ_GUARDED_BY(mutex_);  // most recently used first
    std::unordered_map<std::string, std::list<Kept>::iterator> byKey_ PZ_GUARDED_BY(mutex_);
    std::unordered_map<int, Watched> watched_ PZ_GUARDED_BY(mutex_);
    // fd_ and epoch_ as last set, for the look at the watch's queue made before the lock.
    std::atomic<int> fdSeen_{-1};
    std::atomic<uint64_t> epochSeen_{0};
};
