// FilePropertyCopyURLS.h — copies a set of files, folders and links into a destination folder in
// two stages: first every item is rebuilt in a private staging folder (files through the parallel
// chunked copy, links recreated with the same link text, folder trees walked by queued tasks,
// four at a time); then, only when all of it succeeded and nothing cancelled the job, each staged
// item is moved into the destination under a name that is free there ("a 2.txt", "A 2").
//
// Each top-level item is staged in a subfolder of its own, so two items of the same name (from
// different folders) both arrive, the second under a free name. Links are never followed: a link
// is recreated as a link, at the top level too. A cancel (cancel(), the notification
// "FilePropertyCancelNotification", or a cancel of the thread running execute()) or any failure
// moves nothing into place, removes the staging folder and answers false; a failure while moving
// into place takes back what was already moved.
//
// Thread-safe: execute() runs once and blocks its caller (never the main thread).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "browser/engine/FilePropertyBase.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Mutex.h"

class IActionProgress;

class FilePropertyCopyURLS : public FilePropertyBase {
public:
    static constexpr int kConcurrentFolders = 4;

    static bool executeWithURLs(const std::vector<std::string>& urls, const std::string& desFolder,
                                IActionProgress* delegate, platform::Error* error = nullptr);
    static bool executeWithFileURL(const std::string& url, const std::string& desFolder, IActionProgress* delegate,
                                   platform::Error* error = nullptr) {
        return executeWithURLs({url}, desFolder, delegate, error);
    }
    // Entries may be paths or "file://" URLs.
    static std::shared_ptr<FilePropertyCopyURLS> instanceWithURLS(const std::vector<std::string>& urls,
                                                                  const std::string& desFolder,
                                                                  IActionProgress* delegate);
    ~FilePropertyCopyURLS() override;

    bool execute(platform::Error* error = nullptr);

    const std::string& desFolder() const { return desFolder_; }
    const std::string& tempFolder() const { return tempFolder_; }
    IActionProgress* progressDelegate() const { return progressDelegate_; }
    // Where each item went, in order (after a successful execute()).
    const std::vector<std::string>& placedPaths() const { return placed_; }

    // ---- For the folder tasks (thread-safe) ----
    bool createFolder(const std::string& path);
    bool createFile(const std::string& source, const std::string& destPath);
    bool createSymblink(const std::string& destPath, const std::string& targetPath);
    // Stages the item at `source` at `staged` (a file, a link, or a folder whose walk is queued).
    void stageItem(const std::string& source, const std::string& staged);
    void removeTempFile();

private:
    FilePropertyCopyURLS(std::vector<std::string> urls, std::string desFolder, IActionProgress* delegate);
    void initQueue() override;
    void failWith(platform::Error error);
    bool hasFailed() const;

    std::string desFolder_;
    std::string tempFolder_;
    IActionProgress* progressDelegate_;
    std::vector<std::string> placed_;
    mutable platform::Mutex folderMutex_;  // createFolder
    bool failed_ PZ_GUARDED_BY(mutex_) = false;
    platform::Error error_ PZ_GUARDED_BY(mutex_);

    friend class FilePropertyBase;
};
