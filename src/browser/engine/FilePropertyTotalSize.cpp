#include "browser/engine/FilePropertyTotalSize.h"

#include <sys/stat.h>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/StagingItems.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Thread.h"

namespace {

// Measures one folder: the sizes of its entries that are not folders, and the walk of each
// subfolder. Hands its sum over at the end, also after a cancel. `job` outlives the task: execute()
// waits for the pool.
void measureFolder(FilePropertyTotalSize* job, const std::string& folder) {
    uint64_t sum = 0;
    const bool skipHidden = job->isIgnoringHidden();
    const auto worker = platform::Thread::current();
    FilePropertyBase::forEachEntry(folder, true, [&](const FilePropertyBase::Entry& e) {
        if (worker->isCancelled() || job->shouldStop()) return false;
        if (skipHidden && !e.name.empty() && e.name.front() == '.') return true;
        // A copy on its way, or one left behind, is no content of the folder: it counts for nothing.
        if (StagingItems::isStagingItem(e.path)) return true;
        if (e.isFolder) {
            if (!job->isDirectoryAndExecute(e.path)) return true;
            job->increaseFolderNumber();
            job->addOpeartion(e.path, true);
        } else {
            job->increaseFileNumber();
            sum += e.size;
        }
        return true;
    });
    job->increaseSize(sum);
}

}  // namespace

void FilePropertyTotalSize::initQueue() {
    FilePropertyBase::initQueue();
    std::weak_ptr<FilePropertyBase> weak = shared_from_this();
    // Registered with the job as owner: dropped when the job goes.
    platform::NotificationCenter::defaultCenter().addObserver(
        kTotalSizeCancelNotification,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->cancel();
        },
        std::weak_ptr<const void>(weak));
}

FilePropertySize FilePropertyTotalSize::filesizeWithURL(const std::string& path) {
    return instanceWithFileURL(path)->execute();
}

FilePropertySize FilePropertyTotalSize::filesizeWithURLs(const std::vector<std::string>& paths) {
    return instanceWithURLs(paths)->execute();
}

FilePropertySize FilePropertyTotalSize::execute() {
    beginExecute();
    if (urls_.size() == 1 && isRealDirectory(urls_.front())) {
        if (isContainsSelf()) increaseFolderNumber();
        urls_ = contentsOf(urls_.front());
    }
    const bool skipHidden = isIgnoringHidden();
    for (const auto& item : urls_) {
        if (shouldStop()) break;
        const std::string name = FileUtil::getFileName(item);
        if (skipHidden && !name.empty() && name.front() == '.') continue;
        if (StagingItems::isStagingItem(item)) continue;
        // One look at each item tells both what it is and its size: a selection of thousands of
        // files is measured with one call each.
        const auto status = platform::FileStatus::entry(item);
        if (!status || !S_ISDIR(status->st_mode)) {
            increaseFileNumber();
            increaseSize(status ? static_cast<uint64_t>(status->st_size) : 0);
        } else if (isDirectoryAndExecute(item)) {
            increaseFolderNumber();
            addOpeartion(item, false);
        }
    }
    FilePropertySize result;
    result.wasCancelled = waitForWalk();
    platform::MutexLock lock(mutex_);
    result.totalSize = totalSize_;
    result.folderNumber = folderNumber_;
    result.fileNumber = fileNumber_;
    return result;
}

void FilePropertyTotalSize::increaseSize(uint64_t bytes) {
    platform::MutexLock lock(mutex_);
    totalSize_ += bytes;
}

void FilePropertyTotalSize::addOpeartion(const std::string& folder, bool nested) {
    pool().add([this, folder] { measureFolder(this, folder); }, nested ? kNestedPriority : 0);
}

void FilePropertyFileNumAndSize::increaseFolderNumber() {
    platform::MutexLock lock(mutex_);
    ++folderNumber_;
}

void FilePropertyFileNumAndSize::increaseFileNumber() {
    platform::MutexLock lock(mutex_);
    ++fileNumber_;
}
