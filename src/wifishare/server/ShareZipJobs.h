// ShareZipJobs.h — the zip downloads of the share server and their progress records.
//
// A browser (known by its guid) has at most one zip job: a new one cancels the one still running
// and replaces its record. At most kMaxRunning jobs run at once in all; a job beyond that is
// refused (the page asks again later). Each job runs on a thread of its own, independent of the
// connection that asked for it (a browser polls on any connection), and writes its archive into a
// folder of its own below the Wi-Fi zip folder (System/Tmp/WifiZip). Its record tells the page how
// far it is and how it ended: done (the archive may be fetched), cancelled, or failed with a
// reason; the archive's path is given only once the archive was written and closed.
//
// Archives do not stay: one downloaded whole is deleted, and so is one whose record is replaced,
// one not fetched within kArchiveLifetime seconds of its end (checked whenever jobs start, the
// page polls or an archive is fetched), and every one when the server stops (stopAll, which also
// tells the workers to stop). Nor do records: at most kMaxRecords are kept, and past that the
// record of the job that ended first goes, with its archive.
//
// Thread-safe: connections, workers and the main thread use it at once, under one lock.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Common/Utils/files/IActionProgress.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Thread.h"
#include "wifishare/server/WifiDownloadItem.h"

class ShareZipJobs : public std::enable_shared_from_this<ShareZipJobs> {
public:
    static constexpr size_t kMaxRunning = 2;
    // Records kept at most: one more drops the oldest of those whose jobs have ended.
    static constexpr size_t kMaxRecords = 256;
    static constexpr double kArchiveLifetime = 30 * 60;
    // The total of a job's record until the job has measured what it zips.
    static constexpr uint64_t kPlaceholderTotal = 1024;

    enum class Start { Started, Busy };

    // What a job's work gets: the job's folder for its archive, its cancel flag, and where to
    // report the archive, its progress and why it failed. Used on the job's thread.
    class Context : public IActionProgress {
    public:
        const std::string& guid() const { return guid_; }
        // The job's own folder (made before the work starts).
        const std::string& folder() const { return folder_; }
        bool isCancelled() const;
        // The archive being written and the bytes it will hold: the record shows them from now on.
        void setArchive(const std::string& path, uint64_t totalSize);
        // Why the job failed, as the page shows it.
        void setError(const std::string& reason);
        const std::string& error() const { return error_; }
        void progressFinished(uint64_t bytes) override;

    private:
        friend class ShareZipJobs;
        Context(std::shared_ptr<ShareZipJobs> jobs, uint64_t id, std::string guid, std::string folder)
            : jobs_(std::move(jobs)), id_(id), guid_(std::move(guid)), folder_(std::move(folder)) {}
        std::shared_ptr<ShareZipJobs> jobs_;
        uint64_t id_;
        std::string guid_;
        std::string folder_;
        std::string error_;
    };
    // The work of a job: true when the archive was written and closed.
    using Work = std::function<bool(Context&)>;

    static std::shared_ptr<ShareZipJobs> create() { return std::shared_ptr<ShareZipJobs>(new ShareZipJobs); }

    // System/Tmp/WifiZip, made when `create`.
    static std::string zipDirectory(bool create = true);

    // Starts `work` for `guid` on a thread of its own, after a placeholder record (total
    // kPlaceholderTotal) that replaces the guid's record; the guid's running job is cancelled.
    // Busy (nothing changed) when kMaxRunning jobs of other browsers run.
    [[nodiscard]] Start start(const std::string& guid, Work work);
    // A finished record for a job that has nothing to write (an empty selection).
    void addEmpty(const std::string& guid);
    // Cancels the guid's running job; whether there was one.
    bool cancel(const std::string& guid);
    bool isRunning(const std::string& guid) const;
    size_t runningCount() const;
    // Cancels every job and deletes every record and every archive already made, without waiting:
    // the jobs end on their own threads and delete their own folders (the owner waits for them
    // only when it goes, at the end of the program).
    void stopAll();

    // ---- Records, by guid (nothing happens for an empty guid) ----
    // Stores `item`, replacing the guid's record; the replaced record's archive is deleted when
    // its job has ended.
    void addDownloadItem(const WifiDownloadItem& item);
    std::optional<WifiDownloadItem> getDownloadItem(const std::string& guid) const;
    void updateDownloaditem(const std::string& guid, uint64_t size);
    void updateDownloaditemFinish(const std::string& guid);
    size_t count() const;
    // The archive at `path` was sent whole to `guid`: it is deleted and no longer offered.
    void archiveSent(const std::string& guid, const std::string& path);
    // Deletes the archives and records of jobs that ended more than kArchiveLifetime ago.
    void sweep();

private:
    ShareZipJobs() = default;
    struct Job {
        std::string guid;
        std::shared_ptr<platform::Thread> thread;
        bool cancelled = false;
        std::string folder;
    };

    void run(uint64_t id, const std::string& guid, const std::string& folder, const Work& work);
    // The job folder holding `path` when it lies below the zip folder; "" otherwise.
    static std::string jobFolderOf(const std::string& path);
    // Records to drop (under the lock): their job folders are added to `folders`.
    void sweepLocked(std::vector<std::string>& folders) PZ_REQUIRES(mutex_);
    void replaceLocked(const WifiDownloadItem& item, std::vector<std::string>& folders) PZ_REQUIRES(mutex_);
    static void removeFolders(const std::vector<std::string>& folders);
    static double now();

    mutable platform::Mutex mutex_;
    std::map<std::string, WifiDownloadItem> records_ PZ_GUARDED_BY(mutex_);
    std::map<uint64_t, Job> jobs_ PZ_GUARDED_BY(mutex_);
    uint64_t nextId_ PZ_GUARDED_BY(mutex_) = 1;
    platform::JobOwner threads_{"WifiZip"};  // last: the workers end before the records go
};
