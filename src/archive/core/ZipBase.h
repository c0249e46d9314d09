// ZipBase.h — the zip-writing interface: files, links and whole folder trees into a new zip file,
// each entry named by its path relative to a prefix, with progress to an IActionProgress.
//
// A result is complete only when close() succeeded: the class-level operations close the writer
// themselves and answer false (no zip left at the zip path) on any failure — the zip file that
// cannot be created, a source that cannot be read, a write that fails (disk full), a cancelled
// thread, or a failed close. Links are stored as link entries; their targets are never followed.
//
// Runs on the caller's thread; cancellation is the current thread's cancelled flag.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/core/IZipBase.h"
#include "browser/engine/FilePropertyOptions.h"

class IActionProgress;

class ZipBase : public IZipBase {
public:
    // Progress is reported once more than this many bytes were written since the last report, and
    // what is left when an item is complete: a receiver that shows how much was written (the web
    // page's zip status) sees every finished item, however small.
    static constexpr uint64_t kProgressStep = 2048000;

    // Every path lands at the top of the zip under its own name (prefix: the path's parent folder).
    [[nodiscard]] static bool zipFilesWithParentRelative(const std::vector<std::string>& paths,
                                                         IActionProgress* delegate, const std::string& desPath,
                                                         const FilePropertyOptions* options = nullptr);
    // Every path keeps its place below `relative_const`.
    [[nodiscard]] static bool zipFiles(const std::vector<std::string>& paths, IActionProgress* delegate,
                                       const std::string& desPath, const std::string& relative_const,
                                       const FilePropertyOptions* options = nullptr);

    ZipBase(std::string zipPath, const FilePropertyOptions* options, IActionProgress* delegate);
    ~ZipBase() override = default;

    [[nodiscard]] bool zip(const std::string& path) override {
        (void)path;
        return false;
    }
    void setRelative_const(const std::string& prefix) override { relative_const_ = prefix; }
    const std::string& relative_const() const { return relative_const_; }
    // zip() for each path in order (prefix unchanged); false when any failed.
    [[nodiscard]] bool zipFolders(const std::vector<std::string>& paths);
    // The part of `path` after the first case-insensitive occurrence of the prefix, slashes trimmed
    // from both ends; "" when the prefix does not occur.
    std::string getRelativePath(const std::string& path) const;

    // Finishes the zip (writes its directory) and puts it at the zip path; false, and nothing put
    // there, when anything failed. Later calls answer the same.
    [[nodiscard]] virtual bool close() { return !failed_; }
    bool failed() const { return failed_; }
    // The message of the last failure; none when there was none.
    const std::optional<std::string>& zipMsg() const { return zipMsg_; }
    const std::string& filePath() const { return filePath_; }
    const std::string& password() const { return password_; }
    const FilePropertyOptions& propertyOptions() const { return options_; }

    // Marks the writer failed (close() then removes the zip).
    void fail(std::string message);

protected:
    void addProgress(uint64_t bytes);
    // Reports what was written since the last report (an item is complete).
    void reportProgress();

    std::string relative_const_;
    std::string filePath_;
    std::string password_;
    FilePropertyOptions options_;
    IActionProgress* delegate_;  // not owned

private:
    std::optional<std::string> zipMsg_;
    bool failed_ = false;
    uint64_t progress_ = 0;
};
