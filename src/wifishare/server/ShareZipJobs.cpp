/*
 * Runs each browser's zip work on a thread of its own and keeps two tables under one lock: the
 * jobs by id and the records by guid. start files an entry in both, the worker reports through its
 * Context, and run takes the job out and settles the record when the work ends. A job writes to a
 * record only while that record still carries its id, so a replaced job that is still ending
 * cannot disturb its successor. Folders to delete are gathered under the lock and removed once it
 * is released.
 */
#include "wifishare/server/ShareZipJobs.h"

#include <chrono>
#include <filesystem>
#include <set>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/services/GlobalUtil.h"
#include "Common/Utils/text/StringUtil.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {
constexpr const char* kLogClass = "ShareZipJobs";

// Gives the idle-timer hold back however the job ends.
struct IdleHold {
    IdleHold() { GlobalUtil::unLockScreen(); }
    ~IdleHold() { GlobalUtil::lockScreen(); }
};

}  // namespace

// ---- Context ----

bool ShareZipJobs::Context::isCancelled() const { return platform::Thread::current()->isCancelled(); }

void ShareZipJobs::Context::setArchive(const std::string& path, uint64_t totalSize) {
    platform::MutexLock lock(jobs_->mutex_);
    auto it = jobs_->records_.find(guid_);
    // A replaced job runs on until it notices its cancel flag; without the id check its path and
    // size would land in the record of the job that took its place.
    if (it == jobs_->records_.end() || it->second.jobId != id_) return;
    it->second.archivePath = path;
    it->second.totalSize = totalSize;
}

// Needs no lock: the reason stays in the Context, on the job's thread, until run copies it into
// the record.
void ShareZipJobs::Context::setError(const std::string& reason) { error_ = reason; }

void ShareZipJobs::Context::progressFinished(uint64_t bytes) {
    platform::MutexLock lock(jobs_->mutex_);
    auto it = jobs_->records_.find(guid_);
    if (it != jobs_->records_.end() && it->second.jobId == id_) it->second.addProgressSize(bytes);
}

// ---- Jobs ----

// The run loop's clock: steady, and under a test's virtual clock moved only by the test.
double ShareZipJobs::now() { return platform::RunLoop::now(); }

std::string ShareZipJobs::zipDirectory(bool create) {
    const std::string folder = FileOpertion::getSystemDirectory() + "/Tmp/WifiZip";
    if (create) FileOpertion::createDirectory(folder);
    return folder;
}

// The relative path is taken to begin with "/". For "/A/b.zip" the next slash is at 2, so the
// first component is "A" and the result is the root plus "/A"; "/A" alone gives the same. A path
// that names no component, or "." or "..", gives "", which keeps callers from deleting the zip
// folder itself or its parent.
std::string ShareZipJobs::jobFolderOf(const std::string& path) {
    const std::string root = zipDirectory(false);
    const std::string relative = FileUtil::getRelativePath(path, root);
    if (relative.empty()) return {};
    const size_t slash = relative.find('/', 1);
    const std::string first = relative.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    if (first.empty() || first == "." || first == "..") return {};
    return root + "/" + first;
}

// Called without the lock, since deleting a large archive takes time and would hold up progress
// reports and polls. A folder that cannot be removed is logged and the rest are still tried.
void ShareZipJobs::removeFolders(const std::vector<std::string>& folders) {
    for (const auto& folder : folders) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        if (ec) PZ_LOG_WARN(kLogClass, "removeFolders", "left: {}", ec.message());
    }
}

void ShareZipJobs::replaceLocked(const WifiDownloadItem& item, std::vector<std::string>& folders) {
    auto it = records_.find(item.guid);
    if (it != records_.end()) {
        // A running job's folder goes when that job ends (its record is gone by then).
        bool running = false;
        for (const auto& [id, job] : jobs_) running = running || id == it->second.jobId;
        // Ids start at 1, so a record whose jobId is 0 matches no job in the table.
        if (!running || it->second.jobId == 0) {
            if (auto folder = jobFolderOf(it->second.archivePath); !folder.empty()) folders.push_back(folder);
        }
    }
    records_[item.guid] = item;
    // Every new browser name leaves a record: past kMaxRecords, those of ended jobs go, the oldest
    // ending first, with their archives (a browser polling one that went reads it as ended, with
    // nothing to fetch).
    while (records_.size() > kMaxRecords) {
        auto oldest = records_.end();
        for (auto r = records_.begin(); r != records_.end(); ++r) {
            // Passed over are unfinished records, the one just stored, and those whose job is
            // still in the table, because its worker has yet to settle them.
            if (!r->second.isFinishedZip || r->first == item.guid || jobs_.count(r->second.jobId)) continue;
            if (oldest == records_.end() || r->second.finishedAt < oldest->second.finishedAt) oldest = r;
        }
        // With nothing that may go, the table stays above its limit until a later call.
        if (oldest == records_.end()) break;
        if (auto folder = jobFolderOf(oldest->second.archivePath); !folder.empty()) folders.push_back(folder);
        records_.erase(oldest);
    }
}

void ShareZipJobs::sweepLocked(std::vector<std::string>& folders) {
    const double at = now();
    for (auto it = records_.begin(); it != records_.end();) {
        const auto& r = it->second;
        // Strictly longer than the lifetime of 1800 seconds: a record finished at 100 is still
        // kept at 1900 and goes at the first sweep after that.
        if (r.isFinishedZip && at - r.finishedAt > kArchiveLifetime) {
            if (auto folder = jobFolderOf(r.archivePath); !folder.empty()) folders.push_back(folder);
            it = records_.erase(it);
        } else {
            ++it;
        }
    }
}

ShareZipJobs::Start ShareZipJobs::start(const std::string& guid, Work work) {
    std::vector<std::string> folders;
    Start result = Start::Started;
    {
        platform::MutexLock lock(mutex_);
        sweepLocked(folders);
        size_t others = 0;
        // Cancelled jobs that are still ending do not count, so more than kMaxRunning threads can
        // exist for a while. With A and B running, C counts 2 others and is refused, while A
        // asking again counts 1 and replaces its own job.
        for (const auto& [id, job] : jobs_) others += !job.cancelled && job.guid != guid;
        if (others >= kMaxRunning) {
            result = Start::Busy;
        } else {
            for (auto& [id, job] : jobs_) {
                if (job.guid != guid || job.cancelled) continue;
                job.cancelled = true;
                job.thread->cancel();
            }
            const uint64_t id = nextId_++;
            // A fresh folder for each job, so that the guid's previous job, deleting its own as it
            // ends, cannot touch this one's archive.
            const std::string folder = zipDirectory() + "/" + StringUtil::stringWithUUID();
            auto record = WifiDownloadItem::instanceWithPath(folder, guid, kPlaceholderTotal);
            record.jobId = id;
            // The guid's cancelled job is still in the table here, so replaceLocked leaves its
            // folder for that job's own thread to delete.
            replaceLocked(record, folders);
            // Started under the lock: the worker's first use of the table waits until it is filed.
            auto self = shared_from_this();
            auto thread = threads_.start(
                [self, id, guid, folder, work = std::move(work)] { self->run(id, guid, folder, work); }, "WifiZip");
            jobs_[id] = Job{guid, thread, false, folder};
        }
    }
    removeFolders(folders);
    return result;
}

void ShareZipJobs::run(uint64_t id, const std::string& guid, const std::string& folder, const Work& work) {
    bool ok = false;
    Context context(shared_from_this(), id, guid, folder);
    {
        RunningFileJobs::Scope scope;
        IdleHold hold;
        std::error_code ec;
        if (!context.isCancelled()) {
            // create_directories returns false for a folder that already exists, hence the second
            // test.
            if (std::filesystem::create_directories(folder, ec) || platform::FileStatus::leadsToFolder(folder)) {
                ok = work(context);
            } else {
                // An empty reason makes the status page show its general failure text.
                context.setError("");
            }
        }
    }
    const bool cancelled = platform::Thread::current()->isCancelled();
    bool keep = false;
    {
        platform::MutexLock lock(mutex_);
        jobs_.erase(id);
        auto it = records_.find(guid);
        // No record, or one with another id, means the job was stopped or replaced: keep stays
        // false and the archive is deleted even if the work succeeded.
        if (it != records_.end() && it->second.jobId == id) {
            WifiDownloadItem& r = it->second;
            r.isFinishedZip = true;
            r.finishedAt = now();
            // Cancellation is tested before success, so an archive completed despite a cancel is
            // not offered.
            if (cancelled) {
                r.state = WifiDownloadItem::State::Cancelled;
            } else if (ok) {
                r.state = WifiDownloadItem::State::Done;
                keep = true;
            } else {
                r.state = WifiDownloadItem::State::Failed;
                r.error = context.error();
            }
        }
    }
    PZ_LOG(kLogClass, "run", "job {} ended: {}", id, keep ? "done" : cancelled ? "cancelled" : "not kept");
    if (!keep) removeFolders({folder});
}

void ShareZipJobs::addEmpty(const std::string& guid) {
    if (guid.empty()) return;
    auto record = WifiDownloadItem::instanceWithPath("", guid, kPlaceholderTotal);
    record.isFinishedZip = true;
    record.state = WifiDownloadItem::State::Done;  // done, with no archive to give
    record.finishedAt = now();
    std::vector<std::string> folders;
    {
        platform::MutexLock lock(mutex_);
        // The guid's running job is cancelled as in start; the record stored below is given no job
        // id, so that job leaves it alone when it ends.
        for (auto& [id, job] : jobs_) {
            if (job.guid == guid && !job.cancelled) {
                job.cancelled = true;
                job.thread->cancel();
            }
        }
        replaceLocked(record, folders);
    }
    removeFolders(folders);
}

// Only raises the flag. The record turns to Cancelled when the worker ends, and a second call
// before then returns false.
bool ShareZipJobs::cancel(const std::string& guid) {
    platform::MutexLock lock(mutex_);
    bool any = false;
    for (auto& [id, job] : jobs_) {
        if (job.guid != guid || job.cancelled) continue;
        job.cancelled = true;
        job.thread->cancel();
        any = true;
    }
    return any;
}

bool ShareZipJobs::isRunning(const std::string& guid) const {
    platform::MutexLock lock(mutex_);
    // A cancelled job still counts as running until run has taken it out of the table.
    for (const auto& [id, job] : jobs_)
        if (job.guid == guid) return true;
    return false;
}

size_t ShareZipJobs::runningCount() const {
    platform::MutexLock lock(mutex_);
    return jobs_.size();
}

void ShareZipJobs::stopAll() {
    std::vector<std::string> folders;
    {
        platform::MutexLock lock(mutex_);
        std::set<std::string> running;
        for (auto& [id, job] : jobs_) {
            job.cancelled = true;
            job.thread->cancel();
            // Compared as text with the paths listed below, which works because start builds each
            // folder as the zip folder, "/" and a name, the form the iterator yields.
            running.insert(job.folder);
        }
        records_.clear();
        // Everything below the zip folder but the folders of jobs still ending: each of those
        // removes its own folder when it ends (it is not kept, its record gone).
        std::error_code ec;
        // If the zip folder does not exist, ec is set and the loop does not run.
        for (std::filesystem::directory_iterator it(zipDirectory(false), ec), end; !ec && it != end; it.increment(ec))
            if (!running.count(it->path().string())) folders.push_back(it->path().string());
    }
    removeFolders(folders);
}

// ---- Records ----

void ShareZipJobs::addDownloadItem(const WifiDownloadItem& item) {
    if (item.guid.empty()) return;
    std::vector<std::string> folders;
    {
        platform::MutexLock lock(mutex_);
        // Unlike start and addEmpty, this cancels no job of the guid.
        replaceLocked(item, folders);
    }
    removeFolders(folders);
}

std::optional<WifiDownloadItem> ShareZipJobs::getDownloadItem(const std::string& guid) const {
    if (guid.empty()) return std::nullopt;
    platform::MutexLock lock(mutex_);
    auto it = records_.find(guid);
    if (it == records_.end()) return std::nullopt;
    // A copy, so the caller reads it without the lock while the worker goes on changing the
    // original.
    return it->second;
}

void ShareZipJobs::updateDownloaditem(const std::string& guid, uint64_t size) {
    platform::MutexLock lock(mutex_);
    // Matched by guid alone, whichever job the record belongs to, unlike the Context's report.
    if (auto it = records_.find(guid); it != records_.end()) it->second.addProgressSize(size);
}

void ShareZipJobs::updateDownloaditemFinish(const std::string& guid) {
    platform::MutexLock lock(mutex_);
    if (auto it = records_.find(guid); it != records_.end()) {
        it->second.finishedDownload();
        // The archive's lifetime is counted from this moment.
        it->second.finishedAt = now();
    }
}

size_t ShareZipJobs::count() const {
    platform::MutexLock lock(mutex_);
    return records_.size();
}

void ShareZipJobs::archiveSent(const std::string& guid, const std::string& path) {
    std::string folder;
    {
        platform::MutexLock lock(mutex_);
        auto it = records_.find(guid);
        // The path is compared because the browser may have started another zip while the old
        // archive was being sent; the new record must not be marked as fetched.
        if (it == records_.end() || !it->second.hasArchive() || it->second.archivePath != path) return;
        // The record itself stays until it is swept or replaced. Its folder is then removed a
        // second time, which is no error when it is already gone.
        it->second.fetched = true;
        folder = jobFolderOf(path);
    }
    if (!folder.empty()) removeFolders({folder});
}

void ShareZipJobs::sweep() {
    std::vector<std::string> folders;
    {
        platform::MutexLock lock(mutex_);
        sweepLocked(folders);
    }
    removeFolders(folders);
}
