// WifiDownloadItem.h — the progress record of one zip download built for a browser: where the
// archive is written, for which browser (guid), how far it is and how the job ended. The share
// server keeps one per guid (ShareZipJobs, through WiFiShare); a record is a plain value, read and
// changed through the holder's locked operations.
#pragma once
#include <cstdint>
#include <string>

struct WifiDownloadItem {
    enum class State { Running, Done, Cancelled, Failed };

    std::string archivePath;
    std::string guid;
    uint64_t currentSize = 0;
    uint64_t totalSize = 0;
    // The job has ended, whichever way.
    bool isFinishedZip = false;
    State state = State::Running;
    // Why a failed job failed, as the page shows it; "" otherwise.
    std::string error;
    // The job that owns the record (0 for a record made by hand).
    uint64_t jobId = 0;
    // When the job ended (seconds of the jobs' clock).
    double finishedAt = 0;
    // The archive was downloaded whole and deleted.
    bool fetched = false;

    static WifiDownloadItem instanceWithPath(std::string path, std::string guid, uint64_t totalSize) {
        WifiDownloadItem item;
        item.archivePath = std::move(path);
        item.guid = std::move(guid);
        item.totalSize = totalSize;
        return item;
    }
    void addProgressSize(uint64_t n) { currentSize += n; }
    void finishedDownload() {
        isFinishedZip = true;
        if (state == State::Running) state = State::Done;
    }
    // The archive may be given to the browser: the job wrote and closed it, and it is still there.
    bool hasArchive() const { return state == State::Done && !fetched && !archivePath.empty(); }
};
