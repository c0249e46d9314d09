// DLFPhotosLibrary.h — relays changes of the photo library to the photo picker's screens: while
// observing, every change is kept as the last change and announced under the picker's own
// notification name. Thread-safe: changes arrive on the thread that made them.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"

class DLFPhotosLibrary {
public:
    // Posted (no object) on the changing thread; the user information holds the change's number
    // under kChangeKey.
    static constexpr const char* kDidChangeNotification = "DLFPhotosLibraryDidChangeNotification";
    static constexpr const char* kChangeKey = "DLFPhotosLibraryChange";

    static DLFPhotosLibrary& sharedLibrary();

    void startObserving();
    void stopObserving();
    bool isObserving() const;
    // The number of the last change seen (0: none yet); screens compare it with the one they
    // applied.
    uint64_t changeInstance() const;
    void photoLibraryDidChange();

private:
    DLFPhotosLibrary() = default;
    mutable platform::Mutex mutex_;
    std::optional<platform::NotificationCenter::Token> token_ PZ_GUARDED_BY(mutex_);
    uint64_t changeInstance_ PZ_GUARDED_BY(mutex_) = 0;
};
