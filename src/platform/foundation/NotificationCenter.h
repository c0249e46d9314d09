// NotificationCenter.h — named notifications with an object and user information, delivered
// synchronously on the posting thread. Thread-safe; an observer runs outside the center's lock.
#pragma once
#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Value.h"

namespace platform {

struct Notification {
    std::string name;
    std::any object;  // what the poster sends along: a path text, the sender, ...
    Value userInfo;

    // The object when it holds a T; nullptr otherwise.
    template <class T>
    const T* objectAs() const {
        return std::any_cast<T>(&object);
    }
};

class NotificationCenter {
public:
    using Token = uint64_t;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Calls `handler` for every notification named `name` (every notification when `name` is
    // empty). With an `owner`, the handler is called only while the owner lives: an observer that
    // has been destroyed is never called, and its entries are dropped.
    Token addObserver(const std::string& name, Handler handler, std::weak_ptr<const void> owner = {});
    template <class T>
    Token addObserver(const std::shared_ptr<T>& owner, const std::string& name,
                      void (T::*method)(const Notification&)) {
        std::weak_ptr<T> weak = owner;
        return addObserver(
            name,
            [weak, method](const Notification& n) {
                if (auto self = weak.lock()) ((*self).*method)(n);
            },
            std::weak_ptr<const void>(owner));
    }

    // Removes one registration. After this returns, the handler is not called again, except by a
    // post already running it on another thread.
    void removeObserver(Token token);
    // Removes every registration made with `owner` (an object may remove itself in its destructor).
    void removeObserver(const void* owner);

    void postNotification(const std::string& name, std::any object = {}, Value userInfo = {});
    void postNotification(const Notification& notification);

    size_t observerCount() const;

private:
    struct Entry {
        Token token;
        std::string name;
        std::shared_ptr<Handler> handler;
        std::weak_ptr<const void> owner;
        const void* ownerAddress;
        bool hasOwner;
        std::shared_ptr<std::atomic<bool>> active;
    };
    mutable Mutex mutex_;
    std::vector<Entry> entries_ PZ_GUARDED_BY(mutex_);
    Token next_ PZ_GUARDED_BY(mutex_) = 1;
};

}  // namespace platform
