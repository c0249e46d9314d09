#include "platform/photos/values/PhotoLibraryService.h"

#include "platform/foundation/Mutex.h"

namespace platform::photos {

namespace {
// Made on first use: a program may install its service while its statics are still being made.
struct InstalledService {
    Mutex mutex;
    std::shared_ptr<PhotoLibraryService> service PZ_GUARDED_BY(mutex);
};
InstalledService& installed() {
    static InstalledService slot;
    return slot;
}
}  // namespace

void PhotoLibraryService::install(std::shared_ptr<PhotoLibraryService> service) {
    auto& slot = installed();
    MutexLock lock(slot.mutex);
    slot.service = std::move(service);
}

std::shared_ptr<PhotoLibraryService> PhotoLibraryService::shared() {
    {
        auto& slot = installed();
        MutexLock lock(slot.mutex);
        if (slot.service) return slot.service;
    }
    // Nothing installed: the base answers every question as "not available".
    static const auto none = std::make_shared<PhotoLibraryService>();
    return none;
}

}  // namespace platform::photos
