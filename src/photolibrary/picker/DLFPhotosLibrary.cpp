/*
 * Puts a number on each change of the photo library and passes it on to the picker.
 * startObserving() hooks the one shared instance to the platform's notification, whose handler
 * counts up and posts the picker's own notification with that count. The mutex covers the token
 * and the counter and is released before a notification is posted.
 */
#include "photolibrary/picker/DLFPhotosLibrary.h"

#include "platform/foundation/Mutex.h"
#include "platform/photos/PhotoLibrary.h"

DLFPhotosLibrary& DLFPhotosLibrary::sharedLibrary() {
    static DLFPhotosLibrary* shared = new DLFPhotosLibrary;  // made once, never torn down
    return *shared;
}

void DLFPhotosLibrary::startObserving() {
    platform::MutexLock lock(mutex_);
    if (token_) return;
    // Registering under the lock means two threads that start at once still leave one observer.
    // The handler may capture `this` because the shared instance is never destroyed.
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        platform::photos::PhotoLibrary::kDidChangeNotification,
        [this](const platform::Notification&) { photoLibraryDidChange(); });
}

void DLFPhotosLibrary::stopObserving() {
    std::optional<platform::NotificationCenter::Token> token;
    {
        platform::MutexLock lock(mutex_);
        token.swap(token_);
    }
    if (token) platform::NotificationCenter::defaultCenter().removeObserver(*token);
}

bool DLFPhotosLibrary::isObserving() const {
    platform::MutexLock lock(mutex_);
    return token_.has_value();
}

uint64_t DLFPhotosLibrary::changeInstance() const {
    platform::MutexLock lock(mutex_);
    return changeInstance_;
}

void DLFPhotosLibrary::photoLibraryDidChange() {
    uint64_t change = 0;
    {
        platform::MutexLock lock(mutex_);
        change = ++changeInstance_;
    }
    // Posted after the lock is released, so a handler can call changeInstance() without meeting a
    // mutex this thread holds.
    platform::NotificationCenter::defaultCenter().postNotification(
        kDidChangeNotification, std::any{},
        platform::Value(platform::Value::Dictionary{{kChangeKey, platform::Value(change)}}));
}
