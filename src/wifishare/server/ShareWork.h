// ShareWork.h — the work of the share server's requests whose answers are deferred
// (HTTPDeferredResponse): what would hold a serving thread runs here instead, and the request is
// answered when it is done.
//
// Three queues: a small pool for work that takes long (a photo-library item exported for a
// browser, converted as the settings ask); the listings of large folders (an album of a hundred
// thousand pictures takes seconds to read), each made once for every request that waits for it
// (a request for a folder whose listing is queued or being made waits for that one), at most
// kListers at once and kMaxListings queued or being made (a request for another folder past that
// is refused: the browser is told to try again); and, one at a time, the changes that wait for the
// person at the device to answer a question (a deletion from the photo library): at most
// kMaxQuestions of those are queued or being asked at once, and one past that is refused (the
// browser is told the device is busy), so that browsers can neither pile questions up on the
// device nor hold its connections without end.
//
// Stopped with the server, before it (WiFiShare::stopHttpServer): nothing new is taken, a question
// being asked is withdrawn (its job is abandoned: the change is refused) and the queued ones are
// dropped, and the long work and the listings are cancelled without being waited for (the server
// answers 503 what it has not completed; a listing being made stops at its next item). Each task
// owes its request its answer however it ends, through what it holds (a deferred answer dropped
// unanswered is answered 503). Started again with the server. Ends its jobs when it goes.
// Thread-safe.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/JobPool.h"
#include "platform/foundation/Mutex.h"
#include "wifishare/server/ShareListingCache.h"

class ShareWork {
public:
    static constexpr size_t kWorkers = 2;
    static constexpr size_t kListers = 2;
    static constexpr size_t kMaxListings = 8;
    static constexpr size_t kMaxQuestions = 4;

    using Task = std::function<void()>;
    enum class Queued { Yes, Busy, Stopped };
    using Listing = std::shared_ptr<const ShareListingCache::Listing>;
    // Makes a listing, on a lister; it must use nothing of a connection being served.
    using MakeListing = std::function<Listing()>;
    // Told, once, the listing made for a request that waits for it, on the lister that made it;
    // none when its making was dropped or stopped by the server's stop. It may work (write a
    // large listing's entries for its browser), never wait.
    using ListingReady = std::function<void(const Listing&)>;

    ShareWork() = default;
    ShareWork(const ShareWork&) = delete;
    ShareWork& operator=(const ShareWork&) = delete;

    // Queues long work. Stopped (the task is dropped) while the server is stopped.
    [[nodiscard]] Queued run(Task task);
    // Queues work that asks the person at the device, behind the others that do. Busy (the task is
    // dropped) when kMaxQuestions are queued or being asked.
    [[nodiscard]] Queued ask(Task task);
    size_t questionCount() const;
    // Has the listing of `key` made by `make` unless one is queued or being made already, and
    // tells `ready` of it. Busy (`ready` dropped) when kMaxListings other listings are queued or
    // being made.
    [[nodiscard]] Queued list(const std::string& key, MakeListing make, ListingReady ready);

    // The server serves (again).
    void start();
    // The server stops: see above. On the main thread, which a question's job may be waiting for.
    void stop();

private:
    Task unlessStoppedSince(uint64_t serving, Task task);
    // A listing queued or being made, and the requests that wait for it.
    struct Making {
        uint64_t id = 0;
        std::vector<ListingReady> waiters;
    };
    class Listed;

    mutable platform::Mutex mutex_;
    bool stopped_ PZ_GUARDED_BY(mutex_) = false;
    // Counts the starts: a task runs only in the serving it was queued in.
    uint64_t serving_ PZ_GUARDED_BY(mutex_) = 0;
    size_t questions_ PZ_GUARDED_BY(mutex_) = 0;
    std::map<std::string, Making> makings_ PZ_GUARDED_BY(mutex_);
    uint64_t nextMaking_ PZ_GUARDED_BY(mutex_) = 0;
    // Last: their tasks end before the counts go.
    platform::JobPool work_{"ShareWork", kWorkers, platform::JobPool::Order::OldestFirst};
    platform::JobPool listers_{"ShareListings", kListers, platform::JobPool::Order::OldestFirst};
    platform::JobPool questionPool_{"ShareQuestions", 1, platform::JobPool::Order::OldestFirst};
};
