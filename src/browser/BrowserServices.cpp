/*
 * Keeps one replaceable service per feature area behind a single mutex and hands out a default
 * object wherever none is registered. Getters and setters are thin wrappers that pass a pointer to
 * the slot's member to the read and write templates, which do the locking. The archive defaults
 * defined here log the request, then end the job and show the notice through the screen they were
 * given.
 */
#include "browser/BrowserServices.h"

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/NotAvailableText.h"
#include "browser/FileManagerController.h"
#include "browser/FileManagerJob.h"
#include "browser/IArchiveScreen.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"

namespace {
constexpr const char* kLogClass = "BrowserServices";

// The stand-in archive service when no archive library gave its own.
constexpr const char* kArchiveServiceLogClass = "IBrowserArchiveService";

// An empty pointer in a slot means "use the default"; the defaults themselves are not stored here
// but in read().
struct Slots {
    platform::Mutex mutex;
    std::shared_ptr<IBrowserArchiveService> archive PZ_GUARDED_BY(mutex);
    std::shared_ptr<IBrowserEditorService> editor PZ_GUARDED_BY(mutex);
    std::shared_ptr<IBrowserViewerService> viewers PZ_GUARDED_BY(mutex);
    std::shared_ptr<IBrowserMediaService> media PZ_GUARDED_BY(mutex);
};

Slots& slots() {
    // Built on first use, so a service may be registered even during static initialization,
    // whatever the order of the source files.
    static Slots s;
    return s;
}

template <class T>
std::shared_ptr<T> read(std::shared_ptr<T> Slots::*slot) {
    // One default per interface type, since each instantiation of the template has its own static;
    // callers that find a slot empty share that object.
    static const auto fallback = std::make_shared<T>();
    auto& s = slots();
    platform::MutexLock lock(s.mutex);
    // Returns an owning copy made under the lock, so a caller can go on using its service after
    // another thread has replaced the slot.
    return s.*slot ? s.*slot : fallback;
}

template <class T>
void write(std::shared_ptr<T> Slots::*slot, std::shared_ptr<T> service) {
    auto& s = slots();
    platform::MutexLock lock(s.mutex);
    // Moving in null empties the slot, and the next read() answers with the default again.
    s.*slot = std::move(service);
}

}  // namespace

void IBrowserArchiveService::loadArchiveFileURL(IArchiveScreen& screen, FileManagerJob& job, const std::string& path) {
    (void)job;
    PZ_LOG(kArchiveServiceLogClass, __func__, "no archive reader for {}", path);
    screen.archiveJobStopped();
    screen.notAvailable("Archives");
}

// Ignores the requested name and password, and stops the job before the notice as
// loadArchiveFileURL does.
void IBrowserArchiveService::zipFiles(IArchiveScreen& screen, FileManagerJob& job,
                                      const std::vector<std::string>& items, const std::optional<ZipRequest>&) {
    (void)job;
    PZ_LOG(kArchiveServiceLogClass, __func__, "no zip writer for {} items", items.size());
    screen.archiveJobStopped();
    screen.notAvailable("Archives");
}

std::shared_ptr<IBrowserArchiveService> BrowserServices::archive() { return read(&Slots::archive); }
std::shared_ptr<IBrowserEditorService> BrowserServices::editor() { return read(&Slots::editor); }
std::shared_ptr<IBrowserViewerService> BrowserServices::viewers() { return read(&Slots::viewers); }
std::shared_ptr<IBrowserMediaService> BrowserServices::media() { return read(&Slots::media); }

void BrowserServices::setArchive(std::shared_ptr<IBrowserArchiveService> s) { write(&Slots::archive, std::move(s)); }
void BrowserServices::setEditor(std::shared_ptr<IBrowserEditorService> s) { write(&Slots::editor, std::move(s)); }
void BrowserServices::setViewers(std::shared_ptr<IBrowserViewerService> s) { write(&Slots::viewers, std::move(s)); }
void BrowserServices::setMedia(std::shared_ptr<IBrowserMediaService> s) { write(&Slots::media, std::move(s)); }

// Each setter takes the lock on its own, so a concurrent reader may find some slots reset and
// others not yet.
void BrowserServices::reset() {
    setArchive(nullptr);
    setEditor(nullptr);
    setViewers(nullptr);
    setMedia(nullptr);
}

void BrowserServices::notAvailable(FileManagerController& screen, const std::string& featureKey) {
    PZ_LOG(kLogClass, __func__, "{}", featureKey);
    // The log gets the raw key, while the user sees the notice built around the localized feature
    // name.
    screen.showMessage(NotAvailableYetText(FileBundleLocalizedString(featureKey)));
}
