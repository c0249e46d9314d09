// The browser core's archive half: the archive sheet's actions, the hooks the archive service
// calls back (where an extracted item goes, the end of an extraction), and the screen as the
// archive service sees it (IArchiveScreen): the record of the archive being read, the password
// prompt a job waits for, and the job's reports and steps on the screen.
#include <condition_variable>
#include <filesystem>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/AlbumPlaces.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/ArchiveTypesOnOffer.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "Common/Utils/text/StringUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "browser/FileManagerController.h"
#include "browser/IArchiveScreen.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "FileManagerController";
}  // namespace

// ---- The screen as the archive service sees it ----

// The record of the archive being read (written by the screen's job while the screen waits for
// it), the password prompt a job waits for, and the job's reports and steps, which reach the
// screen through its job frame.
class FileManagerController::ArchiveScreen : public IArchiveScreen {
public:
    explicit ArchiveScreen(FileManagerController& screen)
        : screen_(screen), state_(BrowserServices::archive()->newArchiveState()) {}

    const std::shared_ptr<BrowserArchiveState>& archiveState() const override { return state_; }
    const std::string& filePath() const override { return filePath_; }
    void setFilePath(std::string path) override { filePath_ = std::move(path); }
    void forgetArchivePassword() override {
        {
            platform::MutexLock lock(mutex_);
            password_.reset();
        }
        correctPwd_.reset();
        isNeedPassword_ = false;
        isCheckExistsPwd_ = false;
    }
    const std::optional<std::string>& correctPwd() const override { return correctPwd_; }
    void setCorrectPwd(std::optional<std::string> p) override { correctPwd_ = std::move(p); }
    bool isNeedPassword() const override { return isNeedPassword_; }
    void setIsNeedPassword(bool on) override { isNeedPassword_ = on; }
    bool isCheckExistsPwd() const override { return isCheckExistsPwd_; }
    void setIsCheckExistsPwd(bool on) override { isCheckExistsPwd_ = on; }
    std::optional<std::string> askArchivePassword() override;
    // The prompt's answer (main thread): the typed text, or none for Cancel.
    void answerPassword(std::optional<std::string> typed) {
        {
            platform::MutexLock lock(mutex_);
            password_ = std::move(typed);
            questionAnswered_ = true;
        }
        answered_.notify_all();
    }

    std::string listedFolder() const override { return screen_.fullFolderPath(); }
    bool isAutoExtract() override { return screen_.isAutoExtract(); }
    std::string moveSoureToDestination(const std::string& path, const std::string& desPath,
                                       NotPlaced* notPlaced) override {
        return screen_.moveSoureToDestination(path, desPath, notPlaced);
    }

    void setTotalSizeWithNum(uint64_t total) override { screen_.jobFrame().setTotal(total); }
    void setActionObject(std::string name) override { screen_.jobFrame().setActionObject(std::move(name)); }
    IActionProgress* progressDelegate() override { return screen_.progressDelegate(); }
    void showJobTitle(const std::string& title) override {
        screen_.runReport([this, &title] { screen_.BaseUIViewController::updateTitle(title); });
    }
    void showCleanUp(const std::string& title, const std::string& message) override {
        // One step, waited for: the overlay says what happens while the job cleans up. Shown also
        // for a stale job, whose leftovers it speaks of.
        platform::performOnMain(
            [this, &title, &message] {
                screen_.BaseUIViewController::updateTitle(title);
                screen_.updateAnimating(message);
            },
            true);
    }
    void showJobFailure(const std::string& text) override { screen_.showFailedMessage(text); }
    void archiveJobBusy(const std::string& text, bool asTitle) override {
        screen_.runReport([this, &text, asTitle] {
            screen_.startAnimating(text, true);
            if (asTitle) screen_.BaseUIViewController::updateTitle(text);
        });
    }
    void archiveJobStopped() override {
        screen_.runReport([this] { screen_.stopAnimating(); });
    }
    void archiveListed() override {
        screen_.runReport([this] {
            screen_.stopAnimating();
            screen_.reloadData();
        });
    }
    void archiveExtracted(const std::string& placed) override {
        screen_.runReport([this, &placed] {
            endSelection();
            if (!placed.empty()) screen_.setScrollToValue(placed);
            screen_.unzipFinished(true);
        });
    }
    void archiveZipped(const std::string& placed, bool cancelled, const std::string& failure) override {
        screen_.runReport([this, &placed, cancelled, &failure] {
            endSelection();
            if (cancelled) return;
            if (!placed.empty()) {
                screen_.setScrollToValue(placed);
                screen_.searchOrReload();
                screen_.showMessage(FileBundleLocalizedString("ZipSucceefully"));
            } else {
                MessageUtil::alertMsg(failure.empty() ? FileBundleLocalizedString("ZipFailed") : failure);
            }
        });
    }
    void notAvailable(const std::string& featureKey) override { screen_.notAvailable(featureKey); }

private:
    // The end of an archive job on screen: selection and edit mode end, the overlay goes.
    void endSelection() {
        screen_.selectedRows().clear();
        if (screen_.isEditing()) screen_.setEditing(false, true);
        screen_.stopAnimating();
    }

    FileManagerController& screen_;
    const std::shared_ptr<BrowserArchiveState> state_;
    std::string filePath_;
    std::optional<std::string> correctPwd_;
    bool isNeedPassword_ = false;
    bool isCheckExistsPwd_ = false;
    // The prompt's answer, which the main thread writes while a job waits for it.
    mutable platform::Mutex mutex_;
    std::condition_variable answered_;
    std::optional<std::string> password_ PZ_GUARDED_BY(mutex_);
    std::atomic<bool> questionAnswered_{false};
};

std::optional<std::string> FileManagerController::ArchiveScreen::askArchivePassword() {
    {
        platform::MutexLock lock(mutex_);
        questionAnswered_ = false;
        password_.reset();
    }
    const std::string title = FileUtil::getFileName(filePath_);
    if (platform::RunLoop::isMainThread()) {
        screen_.openPasswordView(kArchivePasswordTag, title);
        // The answer arrives through this loop (the alert's own handling runs inside the wait).
        platform::RunLoop::main().runUntil([this] { return questionAnswered_.load(); }, 365.0 * 24 * 3600);
    } else {
        std::weak_ptr<ui::AlertController> prompt;
        if (!screen_.runReport([&] {
                if (auto wait = screen_.listingWait_.lock()) wait->end();
                prompt = screen_.openPasswordView(kArchivePasswordTag, title);
            }))
            return std::nullopt;
        platform::MutexLock lock(mutex_);
        // A cancel of the job wakes the wait: nobody waits for the answer any more, the question goes.
        if (!platform::Thread::waitUnlessCancelled(answered_, lock,
                                                   [&]() PZ_REQUIRES(mutex_) { return questionAnswered_.load(); })) {
            platform::RunLoop::main().post([prompt] {
                if (auto p = prompt.lock(); p && p->isVisible())
                    p->dismissWithClickedButtonIndex(p->cancelButtonIndex(), false);
            });
            return std::nullopt;
        }
    }
    platform::MutexLock lock(mutex_);
    return password_;
}

IArchiveScreen& FileManagerController::archiveScreen() { return *archiveScreen_; }

const IArchiveScreen& FileManagerController::archiveScreen() const { return *archiveScreen_; }

void FileManagerController::makeArchiveScreen() { archiveScreen_ = std::make_shared<ArchiveScreen>(*this); }

void FileManagerController::answerArchivePassword(std::optional<std::string> typed) {
    archiveScreen_->answerPassword(std::move(typed));
}

// ---- Archive half ----

void FileManagerController::decompressFile() {
    if (selectedRows().empty() || !ArchiveTypesOnOffer::isArchive(selectedRows().back())) return;
    const std::string path = selectedRows().back();
    startThread([path](FileManagerJob& job) { job.screen().loadArchiveFileURL(job, path); }, false, "archive");
}

void FileManagerController::browserArchiveFile() {
    if (selectedRows().empty()) return;
    auto browser = createArchiveController();
    if (!browser) return notAvailable("Archives");
    browser->archiveScreen().setFilePath(selectedRows().back());
    browser->setFolderpath(folderpath());
    browser->setParentpath(parentpath());
    presentScreen(browser, false, false);
}

std::shared_ptr<FileManagerController> FileManagerController::createArchiveController() {
    return BrowserServices::archive()->createArchiveController();
}

void FileManagerController::loadArchiveFileURL(FileManagerJob& job, const std::string& path) {
    BrowserServices::archive()->loadArchiveFileURL(*archiveScreen_, job, path);
}

void FileManagerController::zipFiles(FileManagerJob& job, const std::vector<std::string>& items,
                                     const std::optional<ZipRequest>& request) {
    BrowserServices::archive()->zipFiles(*archiveScreen_, job, items, request);
}

std::string FileManagerController::moveSoureToDestination(const std::string& path, const std::string& desPath,
                                                          NotPlaced* notPlaced) {
    // Nothing is placed where no screen would show it: a file the folder's screen does not show
    // stays in the archive, a picture or video for the root goes into the default album, and a
    // folder for an album keeps only what an album shows. The user is told what stayed behind.
    std::string folder = FileUtil::getFileDirectory(desPath);
    const std::string name = FileUtil::getFileName(desPath);
    const bool isFolder = FileUtil::isDirectoryFileType(path);
    const AlbumPlaces::Place place = AlbumPlaces::placeFor(folder, name, isFolder);
    std::vector<std::string> left;
    if (place == AlbumPlaces::Place::Nowhere) left.push_back(name);
    else if (isFolder && AlbumPlaces::isInAlbum(desPath)) left = AlbumPlaces::dropFilesAlbumsHide(path);
    // Why: the folder's screen, or for what a folder took along, the album it becomes or enters.
    const std::string why = AlbumPlaces::whyNotShown(place == AlbumPlaces::Place::Nowhere ? folder : desPath);
    if (!left.empty() && notPlaced) *notPlaced = {left, "ExtractNotShown", why};
    if (place == AlbumPlaces::Place::Nowhere || (!left.empty() && !AlbumPlaces::holdsAnyFile(path))) {
        FileUtil::removeScratch(path);
        return desPath;
    }
    platform::Error error;
    if (place == AlbumPlaces::Place::DefaultAlbum) {
        folder = AlbumPlaces::defaultAlbum(true);
        const std::string went = FileMoveUtil::moveItemToFreeName(path, folder, name, &error);
        if (!went.empty()) return went;
    } else if (FileMoveUtil::moveItem(path, desPath, &error)) {
        return desPath;
    }
    PZ_LOG_WARN(kLogClass, __func__, "{} -> {} failed ({})", path, folder, error.code);
    return desPath;
}

void FileManagerController::unzipFinished(bool wholeArchive) {
    BrowserServices::archive()->unzipFinished(*archiveScreen_, wholeArchive);
    reloadData();
}

std::string FileManagerController::tempArchiveDirectory() {
    const std::string path = TempDirectoryUtil::archiveDirectory() + "/" + StringUtil::stringWithUUID();
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) PZ_LOG_WARN(kLogClass, __func__, "cannot make {}: {}", path, ec.message());
    return path;
}
