// WifiDownloadItem.h — the progress record of one zip download built for a browser: where the
// archive is written, for which browser (guid), how far it is and whether the job has ended. The
// share server keeps one per guid (WiFiShare); a record is a plain value, read and changed through
// the holder's locked operations.
#pragma once
#include <cstdint>
#include <string>

struct WifiDownloadItem {
    std::string archivePath;
    std::string guid;
    uint64_t currentSize = 0;
    uint64_t totalSize = 0;
    bool isFinishedZip = false;

    static WifiDownloadItem instanceWithPath(std::string path, std::string guid, uint64_t totalSize) {
        WifiDownloadItem item;
        item.archivePath = std::move(path);
        item.guid = std::move(guid);
        item.totalSize = totalSize;
        return item;
    }
    void addProgressSize(uint64_t n) { currentSize += n; }
    void finishedDownload() { isFinishedZip = true; }
};
