// ArchiveBrowserService.h — the archive half of every browser screen: listing an archive on the
// screen's worker, asking for its password, extracting all of it or chosen entries into a scratch
// folder and placing the result under a free name, zipping a selection, and the archive browser
// screen. The program registers one at start-up (BrowserServices::setArchive).
//
// Each screen's ArchiveScreenState holds its entry tree and reader; one reader operation runs at
// a time per screen (a listing and a relisting in another character set never overlap).
//
// Passwords: before anything is written, an enciphered zip has its first enciphered entry decoded
// with the password up to its integrity check; a wrong password asks again. Every result other
// than success and cancel ends in an alert, and a cancelled extraction leaves nothing behind.
//
// Thread-safe: the service keeps no state; the steps run on the screen's worker and reach the
// screen only through IArchiveScreen.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/core/ArchiveBase.h"
#include "archive/core/ZipEntry.h"
#include "browser/BrowserServices.h"
#include "browser/IArchiveScreen.h"
#include "platform/foundation/Mutex.h"

class ArchiveScreenState : public BrowserArchiveState {
public:
    // Held for the whole of a reader operation (listing, relisting, extraction, password check).
    platform::Mutex& operationLock() { return shared_->operation; }

    // The entry tree the screens show. A listing fills a tree of its own and hands it over here on
    // the main thread: the tree shown is never one being filled.
    std::shared_ptr<ZipEntry> root() const {
        platform::MutexLock l(shared_->fields);
        return shared_->root;
    }
    void setRoot(std::shared_ptr<ZipEntry> root) {
        platform::MutexLock l(shared_->fields);
        shared_->root = std::move(root);
    }
    std::shared_ptr<ArchiveBase> reader() const {
        platform::MutexLock l(shared_->fields);
        return shared_->reader;
    }
    void setReader(std::shared_ptr<ArchiveBase> reader) {
        platform::MutexLock l(shared_->fields);
        shared_->reader = std::move(reader);
    }
    // A pushed archive screen works on its parent's tree, reader and operation lock.
    void shareWith(const ArchiveScreenState& other) { shared_ = other.shared_; }
    bool sharesWith(const ArchiveScreenState& other) const { return shared_ == other.shared_; }

    // The screen's progress receiver in the form the readers take (not owning the screen). Set on
    // the main thread when the screen appears; a listing's job reads it to give its new reader.
    std::shared_ptr<IActionProgress> progress() const {
        platform::MutexLock l(shared_->fields);
        return progress_;
    }
    void setProgress(std::shared_ptr<IActionProgress> progress) {
        platform::MutexLock l(shared_->fields);
        progress_ = std::move(progress);
    }

private:
    struct Shared {
        platform::Mutex operation;
        platform::Mutex fields;
        std::shared_ptr<ZipEntry> root PZ_GUARDED_BY(fields) = ZipEntry::rootEntry();
        std::shared_ptr<ArchiveBase> reader PZ_GUARDED_BY(fields);
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::shared_ptr<IActionProgress> progress_ PZ_GUARDED_BY(shared_->fields);
};

class ArchiveBrowserService : public IBrowserArchiveService {
public:
    bool isAvailable() const override { return true; }
    std::shared_ptr<BrowserArchiveState> newArchiveState() override { return std::make_shared<ArchiveScreenState>(); }
    void loadArchiveFileURL(IArchiveScreen& screen, FileManagerJob& job, const std::string& path) override;
    void zipFiles(IArchiveScreen& screen, FileManagerJob& job, const std::vector<std::string>& items,
                  const std::optional<ZipRequest>& request) override;
    std::shared_ptr<FileManagerController> createArchiveController() override;
    void unzipFinished(IArchiveScreen& screen, bool wholeArchive) override;

    // ---- The steps, for the archive browser screen ----
    static ArchiveScreenState* stateOf(IArchiveScreen& screen);
    // Lists the archive at `path` with a new reader into a tree of the job's own, then hands the
    // tree, the reader, the path and the password proven on to the screen on the main thread; true
    // when the listing ended without an error other than cancel, which is shown as an alert.
    // Worker.
    static bool readArchive(IArchiveScreen& screen, FileManagerJob& job, const std::string& path);
    // Lists the archive at `path` again the same way, in the character set now remembered for it
    // (after the encoding picker's choice), with the password proven before. Worker.
    static bool reListArchive(IArchiveScreen& screen, FileManagerJob& job, const std::string& path,
                              const std::optional<std::string>& password);
    // Asks for and checks the password when the archive needs one; false when the user gave none
    // (or the job was cancelled). Worker.
    static bool checkPassword(IArchiveScreen& screen, FileManagerJob& job);
    // Extracts the whole archive (no entries) or the entries into a scratch folder and places the
    // result in the screen's unzipDestination, else the archive's folder; answers where it went
    // ("" for nothing placed). Worker.
    static std::string unArchive(IArchiveScreen& screen, FileManagerJob& job,
                                 const std::vector<std::shared_ptr<ZipEntry>>& entries);
    // What the user is told after an extraction, in one alert: the entries it left out, named as
    // the listing names them, after the reader's error unless that only says that one of them
    // could not be made or was refused, then the files the placing kept back, with why; ten names
    // in all, and how many more; none for success and cancel.
    static std::optional<std::string> extractionReport(const IArchive& reader, const NotPlaced& notPlaced = {});
    // The folder name for several extracted items: an entry's own name; for the root, the archive's
    // name without its extension, and without an inner "tar"/"part" extension too.
    static std::string getZipEntryName(const ZipEntry& entry, const std::string& archivePath);
};
