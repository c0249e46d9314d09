// The device album screen's jobs: their frame (one at a time, cancel, progress) and the add, zip,
// mail and delete jobs.
#include <cstdio>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/photos/PhotoZeltoUtils.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "Common/Utils/ui/UEmail.h"
#include "photolibrary/PhotoFileManagerController.h"
#include "photolibrary/PhotoZeltoViewSysImages.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafePath.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/photos/PhotoLibrary.h"

namespace {

// Runs the screen's long work on worker threads: adding to an album, zipping, mailing and
// deleting. Each entry method copies the selection on the main thread and gives startThread a
// body, which works on that copy and touches the screen only through Job::onMain or the progress
// calls. jobs_ tracks the newest job by generation: progress from a replaced job is dropped, while
// its end steps still run. Each body must therefore stop the overlay itself on every way out,
// cancelled and empty runs included.
constexpr const char* kLogClass = "PhotoZeltoViewSysImages";

void postImportFinished(const std::string& albumName) {
    platform::performOnMain(
        [albumName] {
            platform::NotificationCenter::defaultCenter().postNotification(
                PhotoZeltoViewSysImages::kImportFinishedNotification, albumName);
        },
        true);
}

}  // namespace

// ---- The frame ----

bool PhotoZeltoViewSysImages::Job::onMain(const std::function<void(PhotoZeltoViewSysImages&)>& task) {
    // The screen is held only on the main thread: it is never destroyed on the worker.
    return ScreenJob::onMain([&] {
        // If the screen is gone the task is skipped, so bodies must not rely on it for work that
        // has to happen anyway. Tasks may capture the body's locals by reference because the
        // worker waits here.
        if (auto s = screen_.lock()) task(*s);
    });
}

void PhotoZeltoViewSysImages::Job::setProgressTotal(double total) {
    // Zero and negative totals become 0, since converting a negative double to an unsigned integer
    // is undefined; progressFinished then shows 0%.
    total_ = total > 0 ? uint64_t(total) : 0;
    current_ = 0;
    platform::performOnMain(
        [weak = screen_, gen = generation(), total] {
            // The generation is checked when the closure runs, not when it is queued, so an update
            // still waiting when a newer job takes over is dropped.
            if (auto s = weak.lock(); s && s->jobs_.isCurrent(gen)) {
                s->setCurrentSize(0);
                s->BaseUIViewController::setProgressTotal(float(total));
            }
        },
        false);
}

void PhotoZeltoViewSysImages::Job::progressFinished(uint64_t amount) {
    // The atomic += returns the new sum, so each call reports its own count. With a total of 7,
    // the third single step gives 3 / 7 × 100 = 42.857 and the text "Loading... 42.9%...". The cap
    // keeps the text at 100.0 when the amounts add up to more than the total.
    const uint64_t current = current_ += amount;
    const uint64_t total = total_.load();
    double percent = total == 0 ? 0 : double(current) / double(total) * 100;
    if (percent > 100) percent = 100;
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", percent);
    const std::string text = FileBundleLocalizedString("Loading...") + " " + number + "%...";
    platform::performOnMain(
        [weak = screen_, gen = generation(), current, text] {
            if (auto s = weak.lock(); s && s->jobs_.isCurrent(gen)) {
                s->setCurrentSize(current);
                s->setProgress(float(current), text);
            }
        },
        false);
}

std::shared_ptr<PhotoZeltoViewSysImages::Job> PhotoZeltoViewSysImages::startThread(JobBody body, bool animating,
                                                                                   const std::string& name,
                                                                                   bool cancelTracked) {
    // The cancel comes first because jobs_.start makes the new job the tracked one, after which
    // cancelThread would hit that instead. It only marks the old job, which goes on until its next
    // check.
    if (cancelTracked) cancelThread();
    if (animating) startAnimating(FileBundleLocalizedString("Loading..."), true);
    // A job replaced here still runs to its end on its own thread; the new one does not wait for it.
    auto job = jobs_.start<Job>(
        std::make_shared<Job>(platform::weakSelf(this)), platform::weakSelf(this),
        [body](Job& job) {
            // The scope lasts exactly as long as the body, so it also ends on an early return.
            RunningFileJobs::Scope scope;
            body(job);
        },
        name, false);
    PZ_LOG(kLogClass, __func__, "job={} generation={} cancelTracked={}", name, job->generation(), cancelTracked);
    return job;
}

void PhotoZeltoViewSysImages::cancelThread() { jobs_.cancel(); }

bool PhotoZeltoViewSysImages::isExecuting() const { return jobs_.hasRunningJobs(); }

// ---- Add to an album ----

void PhotoZeltoViewSysImages::onSelectedDirectory(const std::string& folder, int, bool isSystem,
                                                  const std::optional<platform::photos::AssetCollection>& album) {
    // Reached on the opener after "Choose" in a destination album, so the selection added is this
    // screen's own and not the picker's. The other two cases only log.
    if (album) addAssetsToSysLibrary(*album);
    else if (isSystem) PZ_LOG(kLogClass, __func__, "All Photos: the assets are in the library already");
    else PZ_LOG(kLogClass, __func__, "folder={}: the album grid imports the selection", folder);
}

void PhotoZeltoViewSysImages::addAssetsToSysLibrary(const Album& album) {
    auto items = selectedRows();  // copied on the main thread
    startThread(
        [items, album](Job& job) {
            // Progress counts items, not bytes, and a failed item advances it too. With 5 items
            // and a cancel during the third, that one is finished, the bar stands at 60.0% and the
            // items already added stay in the album.
            job.setProgressTotal(double(items.size()));
            size_t failed = 0;
            for (const auto& asset : items) {
                if (job.isCancelled()) break;
                // The asset itself joins the album; nothing is copied.
                if (!UPickPhotoUtil::addAssetToCustomAlbum({asset}, &album)) ++failed;
                job.progressFinished(1);
            }
            PZ_LOG(kLogClass, "addAssetsToSysLibrary", "items={} failed={} cancelled={}", items.size(), failed,
                   job.isCancelled());
            job.onMain([failed](PhotoZeltoViewSysImages& s) {
                s.stopAnimating();
                if (failed > 0) MessageUtil::alertMsg(FileBundleLocalizedString("AddToAlbumFailed"));
            });
            // Posted before the picker closes, so a screen under it has set its reload mark by the
            // time it appears again. It is sent after a cancel or a failure as well, since some
            // items may have been added.
            postImportFinished(UPickPhotoUtil::getGroupName(album));
            job.onMain([](PhotoZeltoViewSysImages& s) { s.disMissModelController(); });
        },
        true, "add-to-album", true);
}

// ---- Zip ----

void PhotoZeltoViewSysImages::compressFile() {
    auto items = selectedRows();
    // Read here on the main thread, because the body must not touch the screen from its worker.
    const std::string albumName = groupName();
    startThread(
        [items, albumName](Job& job) {
            job.onMain([](PhotoZeltoViewSysImages& s) { s.updateTitle(FileBundleLocalizedString("Compressing")); });
            PhotoFileManagerController::ZipPlacement zip;
            if (!items.empty()) {
                std::vector<std::string> texts;
                for (const auto& a : items) texts.push_back(PhotoFileManagerController::libraryAssetItem(a));
                std::string name = FileUtil::getFileNameNoExtension(albumName);
                // An album name may hold characters that a file name cannot, so it is cleaned
                // before it becomes part of a path. The check for an empty name comes last because
                // cleaning may leave nothing.
                if (!platform::SafePath::isSafeName(name))
                    name = platform::photos::PhotoLibrary::sanitizedFileName(name);
                if (name.empty()) name = PhotoFileManagerController::kDefaultZipName;
                job.setProgressTotal(double(PhotoFileManagerController::getFilesSize(texts)));
                zip = PhotoFileManagerController::zipIntoDocuments(FileUtil::documentDirectory(), texts, name, &job);
            }
            PZ_LOG(kLogClass, "zipFiles", "items={} placed={} cancelled={} leftOut={}", items.size(), zip.placed,
                   zip.cancelled, zip.result.leftOut.size());
            // Leaving editing clears the selection, so the conditions here look at the copied
            // items. The overlay is stopped before the result is reported. With an empty selection
            // only the overlay is taken down.
            job.onMain([&](PhotoZeltoViewSysImages& s) {
                if (!items.empty()) s.setEditing(false, false);
                s.stopAnimating();
                if (!items.empty()) PhotoFileManagerController::reportZip(s, zip);
            });
        },
        true, "zip", false);
}

// ---- Mail ----

void PhotoZeltoViewSysImages::emailFile() {
    auto items = selectedRows();
    startThread(
        [items](Job& job) {
            const uint64_t total = PhotoLibraryUtil::getPhotosFileSize(items);
            // Too large a selection is turned away before anything is exported. This way out skips
            // the end step below, so it stops the overlay itself.
            if (total >= kMaxMailBytes) {
                job.onMain([](PhotoZeltoViewSysImages& s) {
                    s.stopAnimating();
                    MessageUtil::alertMsg(FileBundleLocalizedString("EmailMaxFilesize"));
                });
                return;
            }
            job.setProgressTotal(double(total));
            const std::string scratch = TempDirectoryUtil::tempDirectoryGUID();
            UEmail::Attachments attachments;
            size_t exported = 0;
            // An empty path means there is no scratch directory: nothing is exported and the end
            // step reports the failure.
            if (!scratch.empty()) {
                const auto files = UPickPhotoUtil::exportAssetsFromLibrary(items, scratch, &job);
                exported = files.size();
                if (!job.isCancelled())
                    attachments = UEmail::readAttachments(files, [&job] { return job.isCancelled(); });
                FileUtil::removeScratch(scratch);  // the composer holds the bytes it read
            }
            // Read once, so the log and the end step agree even if a cancel arrives between them.
            const bool cancelled = job.isCancelled();
            PZ_LOG(kLogClass, "sendEmail", "items={} exported={} cancelled={}", items.size(), exported, cancelled);
            job.onMain([&](PhotoZeltoViewSysImages& s) {
                s.stopAnimating();
                // Tested before the failure case, because a cancel before the first export also
                // leaves exported at 0 and would otherwise raise the alert. If only some items
                // were exported, the composer still opens.
                if (cancelled) return;
                if (scratch.empty() || exported == 0) {
                    MessageUtil::alertMsg(FileBundleLocalizedString("ExportFailed"));
                    return;
                }
                // Kept in a member so that the mail object outlives this closure.
                s.email_ = UEmail::create(std::static_pointer_cast<platform::ui::ViewController>(s.shared_from_this()));
                s.email_->displayComposerSheet(attachments);
            });
        },
        true, "mail", true);
}

// ---- Delete ----

void PhotoZeltoViewSysImages::deleteItems() {
    auto items = selectedRows();  // copied on the main thread; emptied there when the job ends
    const std::string albumName = groupName();
    auto job = startThread(
        [items, albumName](Job& job) {
            // Sets only the overlay's maximum. The job's own counters stay untouched, because the
            // whole list is deleted in one call and there are no steps in between to report or to
            // cancel at.
            job.onMain([n = items.size()](PhotoZeltoViewSysImages& s) {
                s.updateTitle(FileBundleLocalizedString("Deleting"));
                s.BaseUIViewController::setProgressTotal(float(n));
            });
            std::vector<LibraryItem> list(items.begin(), items.end());
            const bool deleted = PhotoZeltoUtils::deletePhotos(nullptr, std::move(list));
            PZ_LOG(kLogClass, "deleteThread", "items={} deleted={}", items.size(), deleted);
            // The library's change notice goes round before the album is fetched again.
            platform::Thread::sleepForTimeInterval(kDeleteReloadDelay);
            job.onMain([](PhotoZeltoViewSysImages& s) {
                // The selection is emptied before the refetch, because configeReload refreshes the
                // toolbar and would otherwise pick the selection items for assets that may be
                // gone. It runs in place here, being on the main thread already.
                s.selectedRows().clear();
                s.stopAnimating();
                s.configeReload();
                // The selection the job was for is gone, deleted or kept by the user's refusal:
                // the grid leaves editing, so that its navigation bar and its toolbar agree.
                if (s.isEditing()) s.setEditing(false, false);
            });
            postImportFinished(albumName);
        },
        true, "delete", false);
    // Given back when the job ends, however it ends (the screen may be gone by then).
    job->holdIdleTimer();
}
