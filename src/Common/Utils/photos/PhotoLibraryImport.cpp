/*
 * Saves files into the photo library on the calling thread and reports the outcome as counts. The
 * run has two passes: the given paths are first flattened into importFiles_, then that list is
 * worked through, with progress told to the target after each file. Cancelling the current thread
 * ends either pass. The static shortcuts build a job, set its album, run it and hand it back
 * already ended, so its result can be read at once.
 */
#include "Common/Utils/photos/PhotoLibraryImport.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Thread.h"

namespace {
constexpr const char* kLogClass = "PhotoLibraryImport";

bool cancelled() { return platform::Thread::current()->isCancelled(); }

}  // namespace

PhotoLibraryImport::PhotoLibraryImport(std::shared_ptr<IActionProgress> target, bool isCopy)
    : target_(std::move(target)), isCopy_(isCopy) {}

std::shared_ptr<PhotoLibraryImport> PhotoLibraryImport::instanse(std::shared_ptr<IActionProgress> target, bool isCopy) {
    return std::make_shared<PhotoLibraryImport>(std::move(target), isCopy);
}

void PhotoLibraryImport::importFilesToLibrary(const std::vector<std::string>& paths) {
    RunningFileJobs::Scope job;
    // A job may be run again, so the list and the success flag of the former run are cleared
    // first.
    importFiles_.clear();
    isSearching_ = true;
    isSuccess_ = false;
    for (const auto& path : paths) {
        if (cancelled()) break;
        // Folder contents are filtered by type here, while paths given directly go in unchecked;
        // that is why the saving loop tests the type again.
        if (FileUtil::isDirectoryFilePath(path))
            FileUtil::filesInFolder(path, importFiles_, false, &UAudioCommonUtil::supportFileTypes());
        else importFiles_.push_back(path);
    }
    // With nothing to save, the run ends without a notification and isSuccess_ stays false.
    if (importFiles_.empty()) return;
    if (target_) target_->setProgressTotal(double(importFiles_.size()));

    // Points into assetGroup_, so the album must not be set while the loop runs.
    const LibraryAlbum* album = assetGroup_ ? &*assetGroup_ : nullptr;
    int64_t saved = 0, failed = 0, skipped = 0;
    bool stopped = false;
    for (const auto& file : importFiles_) {
        // Tested between files, so a file already begun is finished and counted.
        if (cancelled()) {
            stopped = true;
            break;
        }
        if (UAudioCommonUtil::isSupportPhotoOrVideo(file)) {
            // A file the library refuses is a failure, not a file done.
            if (UPickPhotoUtil::addAssetToGroupWithURL(file, album)) ++saved;
            else ++failed;
        } else {
            ++skipped;
        }
        if (target_) target_->progressFinished(1);
    }
    // Skipped files do not spoil success: 5 files with 3 saved, 2 skipped and 0 failed still give
    // true.
    isSuccess_ = failed == 0 && !stopped;
    // "total" is the size of the whole list, so after a cancel the counts add up to less: stopped
    // after 4 of 10 files, saved, failed and skipped make 4.
    importResult_ = platform::Value(platform::Value::Dictionary{{"total", int64_t(importFiles_.size())},
                                                                {"saved", saved},
                                                                {"failed", failed},
                                                                {"skipped", skipped},
                                                                {"cancelled", stopped}});
    PZ_LOG(kLogClass, __func__, "saved={} failed={} skipped={} cancelled={}", saved, failed, skipped, stopped);
    platform::NotificationCenter::defaultCenter().postNotification(kPhotoImportFinishedNotification, int64_t{0},
                                                                   importResult_);
}

std::shared_ptr<PhotoLibraryImport> PhotoLibraryImport::importFilesToLibrary(const std::vector<std::string>& paths,
                                                                             std::shared_ptr<IActionProgress> target) {
    return importFilesToLibrary(paths, std::move(target), std::nullopt);
}

std::shared_ptr<PhotoLibraryImport> PhotoLibraryImport::importFilesToLibrary(
    const std::vector<std::string>& paths, std::shared_ptr<IActionProgress> target,
    const std::optional<LibraryAlbum>& assetGroup) {
    auto job = instanse(std::move(target), false);
    job->setAssetGroup(assetGroup);
    job->importFilesToLibrary(paths);
    return job;
}
