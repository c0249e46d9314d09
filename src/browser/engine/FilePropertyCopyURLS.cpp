/*
 * Copies a list of items into a folder by way of a private staging folder. execute runs stageItem
 * on each item: files and links are rebuilt at once on the thread that meets them, while each
 * folder becomes a pool task that stages its own children the same way. The first failure is kept
 * by failWith and, like a cancel, makes the other tasks stop early. After waitForWalk, execute
 * either discards the staging folder or moves the staged items out of it in order, undoing the
 * moves if one fails.
 */
#include "browser/engine/FilePropertyCopyURLS.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/StagingItems.h"
#include "Common/Utils/text/StringUtil.h"
#include "browser/engine/FilePropertyCopyFile.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/URL.h"

namespace {
constexpr const char* kLogClass = "FilePropertyCopyURLS";

// A URL that yields no path becomes an empty string instead of being dropped, so urls_ keeps its
// length and order.
std::string pathOf(const std::string& entry) {
    if (entry.rfind("file:", 0) != 0) return entry;
    return platform::URL::filePathOf(entry).value_or("");
}

// Trailing slashes go first, so "/a/docs/" is staged as "docs"; the size test keeps a lone "/"
// from becoming empty.
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return FileUtil::getFileName(path);
}
}  // namespace

FilePropertyCopyURLS::FilePropertyCopyURLS(std::vector<std::string> urls, std::string desFolder,
                                           IActionProgress* delegate)
    : FilePropertyBase(std::move(urls), false, kConcurrentFolders),
      desFolder_(std::move(desFolder)),
      progressDelegate_(delegate) {
    for (auto& u : urls_) u = pathOf(u);
}

FilePropertyCopyURLS::~FilePropertyCopyURLS() {
    // Every task ends before the staging folder goes.
    pool().endJobs();
    // Needed here too, since initQueue makes the folder even for a job that is never executed, and
    // execute can return before its own clean-up.
    removeTempFile();
}

std::shared_ptr<FilePropertyCopyURLS> FilePropertyCopyURLS::instanceWithURLS(const std::vector<std::string>& urls,
                                                                             const std::string& desFolder,
                                                                             IActionProgress* delegate) {
    return make<FilePropertyCopyURLS>(urls, desFolder, delegate);
}

bool FilePropertyCopyURLS::executeWithURLs(const std::vector<std::string>& urls, const std::string& desFolder,
                                           IActionProgress* delegate, platform::Error* error) {
    return instanceWithURLS(urls, desFolder, delegate)->execute(error);
}

void FilePropertyCopyURLS::initQueue() {
    FilePropertyBase::initQueue();
    // The fresh UUID keeps jobs that run together out of each other's staging. An error in making
    // the folder is ignored here: createFolder makes missing parents of each slot again and
    // reports what fails.
    tempFolder_ = FileUtil::tempBundleIdDirectory() + "/" + StringUtil::stringWithUUID();
    std::error_code ec;
    std::filesystem::create_directories(tempFolder_, ec);
}

void FilePropertyCopyURLS::removeTempFile() {
    if (tempFolder_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(tempFolder_, ec);
}

void FilePropertyCopyURLS::failWith(platform::Error error) {
    {
        platform::MutexLock lock(mutex_);
        // Only the first error is kept, so failures that follow from it do not hide the cause. The
        // lock is released before the pool is cancelled.
        if (failed_) return;
        failed_ = true;
        error_ = std::move(error);
        PZ_LOG(kLogClass, __func__, "{}", error_.localizedDescription());
    }
    pool().cancelAll();
}

bool FilePropertyCopyURLS::hasFailed() const {
    platform::MutexLock lock(mutex_);
    return failed_;
}

bool FilePropertyCopyURLS::createFolder(const std::string& path) {
    // failWith takes mutex_ while this lock is held, so the order is folderMutex_, then mutex_.
    // Calling createFolder with mutex_ held could deadlock.
    platform::MutexLock lock(folderMutex_);
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        failWith(platform::Error::posix(ec.value(), path));
        return false;
    }
    return true;
}

bool FilePropertyCopyURLS::createFile(const std::string& source, const std::string& destPath) {
    if (!createFolder(FileUtil::getFileDirectory(destPath))) return false;
    // Pool tasks and the thread in execute can copy at the same time, so the delegate may be
    // called from several threads at once.
    auto copy = FilePropertyCopyFile::instance(source, destPath, true, false, progressDelegate_);
    std::weak_ptr<FilePropertyBase> weak = shared_from_this();
    // Lets a large copy end at its next chunk when the job is cancelled or another task has
    // failed, instead of running to its last byte.
    copy->setStopCheck([weak] {
        auto self = weak.lock();
        return !self || self->shouldStop() || static_cast<FilePropertyCopyURLS&>(*self).hasFailed();
    });
    platform::Error err;
    if (copy->execute(&err)) return true;
    // A cancelled job is not recorded as failed, so execute answers ECANCELED for it rather than
    // an error of this file.
    if (!shouldStop()) failWith(err);
    return false;
}

bool FilePropertyCopyURLS::createSymblink(const std::string& destPath, const std::string& targetPath) {
    platform::Error err;
    if (FileUtil::createAliasPath(destPath, targetPath, &err)) return true;
    failWith(err);
    return false;
}

void FilePropertyCopyURLS::stageItem(const std::string& source, const std::string& staged) {
    if (shouldStop() || hasFailed()) return;
    const auto found = platform::FileStatus::entry(source);
    if (!found) return failWith(platform::Error::posix(errno, source));
    const struct stat& st = *found;
    if (S_ISLNK(st.st_mode)) {
        // st_size normally gives the length of the link text; the 256 spare bytes allow for a
        // wrong or outdated one. readlink adds no terminating zero, so the string is built from n.
        std::vector<char> text(size_t(st.st_size) + 256);
        const ssize_t n = ::readlink(source.c_str(), text.data(), text.size());
        if (n < 0) return failWith(platform::Error::posix(errno, source));
        createSymblink(staged, std::string(text.data(), size_t(n)));
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        createFile(source, staged);
        return;
    }
    // Created before its task is queued, so the children have a place to go and an empty folder is
    // copied too.
    if (!createFolder(staged)) return;
    // One task per folder; it stages the folder's entries and queues its subfolders.
    std::weak_ptr<FilePropertyBase> weak = shared_from_this();
    // The task holds the job weakly, so a queued folder does not keep it alive. A subfolder only
    // queues another task, so deep trees do not deepen the call stack.
    pool().add([weak, source, staged] {
        auto self = std::static_pointer_cast<FilePropertyCopyURLS>(weak.lock());
        if (!self) return;
        for (auto& child : contentsOf(source)) {
            if (self->shouldStop() || self->hasFailed()) return;
            // A copy on its way, or one left behind, is no content of the folder.
            if (StagingItems::isStagingItem(child)) continue;
            self->stageItem(child, staged + "/" + FileUtil::getFileName(child));
        }
    });
}

bool FilePropertyCopyURLS::execute(platform::Error* error) {
    PZ_LOG(kLogClass, __func__, "Start");
    beginExecute();
    if (!platform::FileStatus::leadsToFolder(desFolder_))
        return platform::setError(error, platform::Error::posix(ENOTDIR, desFolder_));
    std::vector<std::string> staged;
    for (size_t i = 0; i < urls_.size() && !shouldStop() && !hasFailed(); ++i) {
        // Each item in a subfolder of its own: items of the same name do not meet in staging.
        const std::string slot = tempFolder_ + "/" + std::to_string(i);
        if (!createFolder(slot)) break;
        staged.push_back(slot + "/" + lastComponent(urls_[i]));
        stageItem(urls_[i], staged.back());
    }
    // Also needed when the loop above ended early: running tasks may still write into the staging
    // folder that is about to be removed.
    const bool stopped = waitForWalk();
    if (stopped || hasFailed()) {
        removeTempFile();
        platform::MutexLock lock(mutex_);
        PZ_LOG(kLogClass, __func__, "End: {}", stopped ? "cancelled" : "failed");
        // A recorded failure takes precedence over a cancel in the error given back.
        return platform::setError(error, failed_ ? error_ : platform::Error::posix(ECANCELED, desFolder_));
    }
    placed_.clear();
    for (auto& item : staged) {
        platform::Error err;
        // Cancels are no longer looked at from here on. Two items named "a.txt" wait in slots 0
        // and 1, and meet only now, where the second needs a free name.
        const std::string to = FileMoveUtil::moveItemToFreeName(item, desFolder_, FileUtil::getFileName(item), &err);
        // If the third move fails, placed_ holds two paths and k runs 1, then 0. placed_[k]
        // belongs to staged[k] because a path is added only after its move succeeded.
        if (to.empty()) {
            // All or nothing: what was already placed goes back to the staging folder.
            for (size_t k = placed_.size(); k-- > 0;) {
                // A copy that cannot go back stays where it was placed: nothing is lost by it.
                if (!FileMoveUtil::moveItem(placed_[k], staged[k]))
                    PZ_LOG_WARN(kLogClass, __func__, "a copy stays at {}", placed_[k]);
            }
            placed_.clear();
            removeTempFile();
            PZ_LOG(kLogClass, __func__, "End: a move failed");
            return platform::setError(error, err);
        }
        placed_.push_back(to);
    }
    removeTempFile();
    PZ_LOG(kLogClass, __func__, "End");
    return true;
}
