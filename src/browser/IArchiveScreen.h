// IArchiveScreen.h — what the archive half of a browser screen (IBrowserArchiveService) may ask of
// the screen it works for: the record of the archive being read, the password prompt, where
// results go, the job's reports, and the few steps the screen shows at the start and end of an
// archive job. The service sees nothing else of the screen; every browser screen gives one
// (FileManagerController::archiveScreen), which also keeps the record.
//
// The service calls from the screen's worker (the job the screen started, FileManagerJob) or from
// the main thread. The record is read and written by that job while the screen waits for it.
// Reports and steps reach the screen on the main thread while the job is the screen's current one;
// once the job is stale they change nothing (showCleanUp and showJobFailure excepted).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BrowserArchiveState;
class IActionProgress;

// What the placing of an extracted item kept back: the files no screen would show where it went,
// which stay in the archive. Their names, and the text that says so: the FileBundle key whose first
// "%@" takes the names and whose second takes `why`.
struct NotPlaced {
    std::vector<std::string> names;
    std::string textKey;
    std::string why;
};

class IArchiveScreen {
public:
    virtual ~IArchiveScreen() = default;

    // ---- The archive being read ----
    // The service's own state of this screen (IBrowserArchiveService::newArchiveState).
    virtual const std::shared_ptr<BrowserArchiveState>& archiveState() const = 0;
    virtual const std::string& filePath() const = 0;
    virtual void setFilePath(std::string path) = 0;
    // A new archive: nothing is known of its password yet (none typed, none proven, not looked at).
    virtual void forgetArchivePassword() = 0;
    // The password proven right; none before.
    virtual const std::optional<std::string>& correctPwd() const = 0;
    virtual void setCorrectPwd(std::optional<std::string> p) = 0;
    // Whether the archive needs a password, and whether the reader was asked that already.
    virtual bool isNeedPassword() const = 0;
    virtual void setIsNeedPassword(bool on) = 0;
    virtual bool isCheckExistsPwd() const = 0;
    virtual void setIsCheckExistsPwd(bool on) = 0;
    // The password prompt (tag 2023), waiting for its answer: the typed text, or none for Cancel
    // and when the calling job is cancelled.
    virtual std::optional<std::string> askArchivePassword() = 0;

    // ---- Where results go ----
    // The folder the screen lists (a new zip goes there).
    virtual std::string listedFolder() const = 0;
    // Whether a finished listing is extracted at once (the archive browser lists only).
    virtual bool isAutoExtract() = 0;
    // Places an extracted item at `desPath` (a free name); answers where it went. What it keeps
    // back goes into `notPlaced`, for the one alert after the extraction.
    virtual std::string moveSoureToDestination(const std::string& path, const std::string& desPath,
                                               NotPlaced* notPlaced) = 0;

    // ---- Reports of the job ----
    // The job's total (bytes); the done amount goes back to 0.
    virtual void setTotalSizeWithNum(uint64_t total) = 0;
    // The name in the status line.
    virtual void setActionObject(std::string name) = 0;
    // The screen as the progress receiver of readers and writers.
    virtual IActionProgress* progressDelegate() = 0;
    // The overlay's title.
    virtual void showJobTitle(const std::string& title) = 0;
    // The overlay's title and message while a cancelled job cleans up: shown also once the job is
    // stale (it tells what happens to the job's leftovers).
    virtual void showCleanUp(const std::string& title, const std::string& message) = 0;
    // A failure notice that does not end the job (a wrong password, asked again).
    virtual void showJobFailure(const std::string& text) = 0;

    // ---- Steps on screen ----
    // The overlay with a progress bar and `text`; with `asTitle` the text is the title too.
    virtual void archiveJobBusy(const std::string& text, bool asTitle) = 0;
    // A job that has nothing to show: the overlay goes.
    virtual void archiveJobStopped() = 0;
    // A listing without extraction ended: the overlay goes, the entries show.
    virtual void archiveListed() = 0;
    // An extraction of the whole archive ended: selection and edit mode end, the overlay goes, the
    // placed item ("" none) is scrolled to, and the screen's unzipFinished runs.
    virtual void archiveExtracted(const std::string& placed) = 0;
    // A zip ended: selection and edit mode end, the overlay goes; unless cancelled, the zip placed
    // at `placed` is scrolled to and reported, or ("" nothing placed) the failure is, in an alert
    // with `failure`, the text that says why.
    virtual void archiveZipped(const std::string& placed, bool cancelled, const std::string& failure) = 0;
    // The notice that the feature `featureKey` is not available yet.
    virtual void notAvailable(const std::string& featureKey) = 0;
};
