#include "browser/engine/FilePropertyTotalFiles.h"

#include <algorithm>

#include "platform/foundation/Mutex.h"
#include "platform/foundation/Thread.h"

namespace {

// Walks one folder: collects the entries the job wants and queues the walk of each subfolder it
// may enter. Hands its batch over at the end, also after a cancel. `job` outlives the task:
// execute() waits for the pool.
void walkFolder(FilePropertyTotalFiles* job, const std::string& folder) {
    FilePropertyBase::reachedFolder(folder);
    std::vector<std::string> collected;
    const auto worker = platform::Thread::current();
    FilePropertyBase::forEachEntry(folder, false, [&](const FilePropertyBase::Entry& e) {
        if (worker->isCancelled() || job->shouldStop()) return false;
        if (job->isCollected(e.name)) collected.push_back(e.path);
        if (e.isFolder && job->isDirectoryAndExecute(e.path)) job->startURL(e.path, true);
        return true;
    });
    if (!collected.empty()) job->addFiles(std::move(collected));
}

// Post-order with siblings in byte order: a path comes before its ancestors, and the subtree of a
// name before the next sibling name ("a/x", "a", "a b").
void sortPostOrder(std::vector<std::string>& files) {
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        std::string k = files[i];
        std::replace(k.begin(), k.end(), '/', '\x01');
        keys.emplace_back(std::move(k), i);
    }
    auto isBelow = [](const std::string& p, const std::string& q) {  // p lies inside q
        return p.size() > q.size() && p[q.size()] == '\x01' && p.compare(0, q.size(), q) == 0;
    };
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (isBelow(a.first, b.first)) return true;
        if (isBelow(b.first, a.first)) return false;
        return a.first < b.first;
    });
    std::vector<std::string> out;
    out.reserve(files.size());
    for (auto& [k, i] : keys) out.push_back(std::move(files[i]));
    files = std::move(out);
}

}  // namespace

FilePropertyFiles FilePropertyTotalFiles::filesizeWithURL(const std::string& path) {
    return instanceWithFileURL(path)->execute();
}

FilePropertyFiles FilePropertyTotalFiles::filesizeWithURLs(const std::vector<std::string>& paths) {
    return instanceWithURLs(paths)->execute();
}

FilePropertyFiles FilePropertyTotalFiles::execute() {
    beginExecute();
    if (urls_.size() == 1) {
        const std::string root = urls_.front();
        addFiles0({root});
        if (isRealDirectory(root)) urls_ = contentsOf(root);
    }
    loadURLS();
    FilePropertyFiles result;
    result.wasCancelled = waitForWalk();
    platform::MutexLock lock(mutex_);
    result.isTruncated = truncated_;
    if (result.isTruncated) result.wasCancelled = false;  // the job stopped itself at its limit
    result.files = std::move(files_);
    orderFiles(result.files);
    return result;
}

void FilePropertyTotalFiles::loadURLS() {
    for (const auto& item : urls_) {
        if (shouldStop()) return;
        const bool folder = isRealDirectory(item);
        if (!folder) {
            addFiles({item});
        } else if (isDirectoryAndExecute(item)) {
            addFiles({item});
            startURL(item, false);
        }
    }
}

bool FilePropertyTotalFiles::addFiles(std::vector<std::string> paths) {
    platform::MutexLock lock(mutex_);
    files_.insert(files_.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
    return true;
}

void FilePropertyTotalFiles::startURL(const std::string& folder, bool nested) {
    pool().add([this, folder] { walkFolder(this, folder); }, nested ? kNestedPriority : 0);
}

void FilePropertyTotalFiles::orderFiles(std::vector<std::string>& files) const { sortPostOrder(files); }
