// ZipBase.h — the zip-writing interface: files, links and whole folder trees into a new zip file,
// each entry named by its path relative to a prefix, with progress to an IActionProgress.
//
// A result is complete only when close() succeeded: the class-level operations close the writer
// themselves and answer false (no zip left at the zip path) on any failure — the zip file that
// cannot be created, a source that cannot be read, a write that fails (disk full), a cancelled
// thread, a failed close, or nothing at all put into it. Links are stored as link entries; their
// targets are never followed.
//
// A failure is kept as an error of kErrorDomain whose description is the whole text the user is
// told: "The zip archive could not be made: “Trip/a.jpg” could not be read (Permission denied)."
//
// Every entry name is a relative path without "." or ".." parts, and no two entries share a name:
// an item whose place below the prefix cannot name it (it lies elsewhere, or the name would climb)
// lands at the top under its own name, and an item whose name an earlier one took gets the next
// free one ("Videos 2/", "same 2.jpg"), its contents below it.
//
// Runs on the caller's thread; cancellation is the current thread's cancelled flag.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "archive/core/IZipBase.h"
#include "browser/engine/FilePropertyOptions.h"
#include "platform/foundation/Error.h"

class IActionProgress;

class ZipBase : public IZipBase {
public:
    // Progress is reported once more than this many bytes were written since the last report, and
    // what is left when an item is complete: a receiver that shows how much was written (the web
    // page's zip status) sees every finished item, however small.
    static constexpr uint64_t kProgressStep = 2048000;

    // The domain of the failures (error()), and their codes.
    static constexpr const char* kErrorDomain = "ZipErrorDomain";
    static constexpr int64_t kUnreadable = 1;       // an item could not be read
    static constexpr int64_t kNotWritten = 2;       // the zip could not be created or written
    static constexpr int64_t kNoSpace = 3;          // the disk is full
    static constexpr int64_t kNothingIn = 4;        // no item went into it
    static constexpr int64_t kLocksNotCarried = 5;  // the locks of its items could not go with it
    static constexpr int64_t kCancelled = 100;      // the thread was cancelled

    // Every path lands at the top of the zip under its own name (prefix: the path's parent folder).
    [[nodiscard]] static bool zipFilesWithParentRelative(const std::vector<std::string>& paths,
                                                         IActionProgress* delegate, const std::string& desPath,
                                                         const FilePropertyOptions* options = nullptr,
                                                         platform::Error* error = nullptr);
    // Every path keeps its place below `relative_const`.
    [[nodiscard]] static bool zipFiles(const std::vector<std::string>& paths, IActionProgress* delegate,
                                       const std::string& desPath, const std::string& relative_const,
                                       const FilePropertyOptions* options = nullptr, platform::Error* error = nullptr);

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
    // The entry name of `path`: below the item being added, under the name that item took
    // (placeItem); elsewhere getRelativePath.
    std::string entryName(const std::string& path) const;

    // Finishes the zip (writes its directory) and puts it at the zip path; false, and nothing put
    // there, when anything failed. Later calls answer the same.
    [[nodiscard]] virtual bool close() { return !failed_; }
    bool failed() const { return failed_; }
    // The message of the last failure, for the log; none when there was none.
    const std::optional<std::string>& zipMsg() const { return zipMsg_; }
    // The first failure as the user is told it (kErrorDomain); code 0 when there was none.
    const platform::Error& error() const { return error_; }
    // Entries written whole so far (folders, links and files).
    uint64_t entriesWritten() const { return entriesWritten_; }
    const std::string& filePath() const { return filePath_; }
    const std::string& password() const { return password_; }
    const FilePropertyOptions& propertyOptions() const { return options_; }

    // Marks the writer failed (close() then removes the zip): `message` for the log, and why for
    // the user (the first reason given is kept).
    void fail(std::string message);
    // The item at `path` could not be read; `code` its errno (0: none known).
    void failReading(const std::string& path, int code, std::string message);
    // The zip could not be created or written; `code` its errno (ENOSPC and EDQUOT: a full disk).
    void failWriting(int code, std::string message);
    void failCancelled();
    // Nothing went in: `leftOut` names what could not be read (none: there was nothing to add).
    void failNothingIn(const std::vector<std::string>& leftOut);
    // The user's text for a failure of `code` with `reason` (the text of a reason key, filled).
    static platform::Error zipError(int64_t code, const std::string& reason);
    // The failure to create, write or place the zip with the errno `code` (0: none known).
    static platform::Error writingError(int code);
    // The zip is not made: the locks of its items cannot go with it, `why` says why.
    static platform::Error locksNotCarriedError(const platform::Error& why);

protected:
    void addProgress(uint64_t bytes);
    // Reports what was written since the last report (an item is complete).
    void reportProgress();
    // An entry was written whole.
    void entryWritten() { ++entriesWritten_; }
    // The name of an entry about to be written (a folder's without its "/"): taken from now on, with
    // the folders it lies in.
    void takeName(const std::string& name);
    // The item at `path` is about to be added: the name its entry takes (as above), which
    // entryName gives it and everything below it until the next item; "" when it has none.
    std::string placeItem(const std::string& path);

    std::string relative_const_;
    std::string filePath_;
    std::string password_;
    FilePropertyOptions options_;
    IActionProgress* delegate_;  // not owned

private:
    // The failure as the user is told it, once failed_.
    void keepError(platform::Error error);

    std::unordered_set<std::string> names_;  // entry names taken so far
    std::string placedPath_;                 // the item being added, and the name it took
    std::string placedName_;
    std::optional<std::string> zipMsg_;
    platform::Error error_;
    bool failed_ = false;
    uint64_t entriesWritten_ = 0;
    uint64_t progress_ = 0;
};
