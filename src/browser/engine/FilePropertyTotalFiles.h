// FilePropertyTotalFiles.h — every path at and below a set of items, for the delete worker: the
// list is in post-order (everything inside a folder before the folder itself), so deleting in
// list order never meets a folder that still holds something. Thread-safe (see FilePropertyBase).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "browser/engine/FilePropertyBase.h"

// The answer of the path-collecting jobs.
struct FilePropertyFiles {
    std::vector<std::string> files;
    // The walk was cut short: the list is partial and must not be taken for the whole.
    bool wasCancelled = false;
    // A name search stopped adding work after kSearchLimit results (not a cancel).
    bool isTruncated = false;
};

class FilePropertyTotalFiles : public FilePropertyBase {
public:
    static std::shared_ptr<FilePropertyTotalFiles> instanceWithFileURL(const std::string& path) {
        return make<FilePropertyTotalFiles>(std::vector<std::string>{path}, true);
    }
    static std::shared_ptr<FilePropertyTotalFiles> instanceWithURLs(const std::vector<std::string>& paths) {
        return make<FilePropertyTotalFiles>(paths, false);
    }
    // The item itself and everything below it / below each item of the list.
    static FilePropertyFiles filesizeWithURL(const std::string& path);
    static FilePropertyFiles filesizeWithURLs(const std::vector<std::string>& paths);

    // Walks and answers; once per job.
    virtual FilePropertyFiles execute();

    // ---- For the operations (under the job's lock) ----
    // Appends a batch; false when the job wants no more.
    virtual bool addFiles(std::vector<std::string> paths);
    // The root of a single-item job.
    virtual bool addFiles0(std::vector<std::string> paths) { return addFiles(std::move(paths)); }
    // Queues the walk of one folder.
    virtual void startURL(const std::string& folder, bool nested);
    // Whether this entry is collected (every entry; the search tests its name).
    virtual bool isCollected(const std::string& name) const {
        (void)name;
        return true;
    }

protected:
    using FilePropertyBase::FilePropertyBase;
    friend class FilePropertyBase;
    // Each top-level item: collected, and walked when it is a folder that may be entered.
    virtual void loadURLS();
    // Puts the collected paths in the order the job answers with.
    virtual void orderFiles(std::vector<std::string>& files) const;

    std::vector<std::string> files_ PZ_GUARDED_BY(mutex_);
    bool truncated_ PZ_GUARDED_BY(mutex_) = false;
};
