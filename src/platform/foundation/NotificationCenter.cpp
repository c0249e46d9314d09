/*
 * Keeps the registrations in one list under a mutex and runs the handlers on the posting thread. A
 * post drops the entries whose owner is gone, copies the matching ones, releases the mutex and
 * then calls from the copy, so a handler may itself post, add or remove observers. The copies
 * share the handler and the active flag with the list, which is how a removal reaches a post
 * already under way.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>

#include "platform/foundation/Mutex.h"

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter;  // used by threads ending at exit
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Handler handler,
                                                          std::weak_ptr<const void> owner) {
    MutexLock lock(mutex_);
    Token token = next_++;
    // owner_before tells an empty weak pointer from one that was given (even if already expired).
    bool hasOwner = owner.owner_before(std::weak_ptr<const void>{}) || std::weak_ptr<const void>{}.owner_before(owner);
    auto locked = owner.lock();
    // The raw address is kept beside the weak pointer because an owner removing itself in its
    // destructor has already expired there, and lock() would give null.
    entries_.push_back(Entry{token, name, std::make_shared<Handler>(std::move(handler)), owner, locked.get(), hasOwner,
                             std::make_shared<std::atomic<bool>>(true)});
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    MutexLock lock(mutex_);
    std::erase_if(entries_, [&](Entry& e) {
        if (e.token != token) return false;
        *e.active = false;
        return true;
    });
}

void NotificationCenter::removeObserver(const void* owner) {
    if (!owner) return;
    MutexLock lock(mutex_);
    std::erase_if(entries_, [&](Entry& e) {
        if (!e.hasOwner || e.ownerAddress != owner) return false;
        *e.active = false;
        return true;
    });
}

void NotificationCenter::postNotification(const std::string& name, std::any object, Value userInfo) {
    postNotification(Notification{name, std::move(object), std::move(userInfo)});
}

void NotificationCenter::postNotification(const Notification& notification) {
    std::vector<Entry> matching;
    {
        MutexLock lock(mutex_);
        // Drop the entries of observers that are gone.
        std::erase_if(entries_, [](Entry& e) {
            // A registration without an owner holds an empty weak pointer, which also reports
            // expired; hasOwner keeps it from being dropped here.
            if (!e.hasOwner || !e.owner.expired()) return false;
            *e.active = false;
            return true;
        });
        for (const auto& e : entries_)
            if (e.name.empty() || e.name == notification.name) matching.push_back(e);
    }
    for (const auto& e : matching) {
        // A handler may remove others (or itself) while this post runs: skip what was removed.
        if (!*e.active) continue;
        std::shared_ptr<const void> keepAlive;
        if (e.hasOwner) {
            // The owner may have died since the copy was made, so it is locked again and held for
            // the whole call. If this becomes the last reference, the owner is destroyed here, on
            // the posting thread.
            keepAlive = e.owner.lock();
            if (!keepAlive) continue;
        }
        (*e.handler)(notification);
    }
}

size_t NotificationCenter::observerCount() const {
    MutexLock lock(mutex_);
    return entries_.size();
}

}  // namespace platform
