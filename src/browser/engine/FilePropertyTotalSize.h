// FilePropertyTotalSize.h — the total byte size of a set of items (the entry sizes of everything
// at and below them; a link counts its own size), for the mail attachment limit and as the
// progress total of zip and paste. Thread-safe (see FilePropertyBase).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browser/engine/FilePropertyBase.h"

// The answer of the size jobs.
struct FilePropertySize {
    uint64_t totalSize = 0;
    uint64_t folderNumber = 0;  // counted by FilePropertyFileNumAndSize only
    uint64_t fileNumber = 0;
    // The walk was cut short: the numbers are partial, unknown, never a total.
    bool wasCancelled = false;
};

class FilePropertyTotalSize : public FilePropertyBase {
public:
    static std::shared_ptr<FilePropertyTotalSize> instanceWithFileURL(const std::string& path) {
        return make<FilePropertyTotalSize>(std::vector<std::string>{path}, true);
    }
    static std::shared_ptr<FilePropertyTotalSize> instanceWithURLs(const std::vector<std::string>& paths) {
        return make<FilePropertyTotalSize>(paths, false);
    }
    static FilePropertySize filesizeWithURL(const std::string& path);
    static FilePropertySize filesizeWithURLs(const std::vector<std::string>& paths);

    // Walks and answers; once per job.
    FilePropertySize execute();

    // ---- For the operations (under the job's lock) ----
    void increaseSize(uint64_t bytes);
    virtual void increaseFolderNumber() {}
    virtual void increaseFileNumber() {}
    // Queues the measuring of one folder.
    void addOpeartion(const std::string& folder, bool nested);

protected:
    using FilePropertyBase::FilePropertyBase;
    friend class FilePropertyBase;
    void initQueue() override;

    uint64_t totalSize_ PZ_GUARDED_BY(mutex_) = 0;
    uint64_t folderNumber_ PZ_GUARDED_BY(mutex_) = 0;
    uint64_t fileNumber_ PZ_GUARDED_BY(mutex_) = 0;
};

// The size with the number of folders and files, for the properties screen.
class FilePropertyFileNumAndSize : public FilePropertyTotalSize {
public:
    static std::shared_ptr<FilePropertyFileNumAndSize> instanceWithFileURL(const std::string& path) {
        return make<FilePropertyFileNumAndSize>(std::vector<std::string>{path}, true);
    }
    static std::shared_ptr<FilePropertyFileNumAndSize> instanceWithURLs(const std::vector<std::string>& paths) {
        return make<FilePropertyFileNumAndSize>(paths, false);
    }
    void increaseFolderNumber() override;
    void increaseFileNumber() override;

protected:
    using FilePropertyTotalSize::FilePropertyTotalSize;
    friend class FilePropertyBase;
};
