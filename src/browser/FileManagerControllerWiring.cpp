// The browser core wired to its collaborators: the screen as each of them sees it, behind the
// narrow interface the collaborator declares, and the collaborators made once for the screen.
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "browser/FileManagerController.h"
#include "platform/foundation/MainThread.h"
#include "platform/photos/ui/ImagePickerController.h"
#include "platform/photos/values/PhotoLibraryService.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/SearchBar.h"

// Both below are the screen's alone; they are not in an anonymous namespace only because the
// screen's own nested adapters derive from them.

// A job of the screen as a collaborator's body sees it.
class CollaboratorJobOfScreen : public CollaboratorJob {
public:
    // The adapter keeps a bare reference, and runJob and runSearchJob build it on the worker's
    // stack for the length of one body. A body must not hold on to the CollaboratorJob it is given
    // after it returns. Steps queued with postToMain may outlive it, because
    // FileManagerJob::postToMain captures the job itself.
    explicit CollaboratorJobOfScreen(FileManagerJob& job) : job_(job) {}
    bool isCancelled() const override { return job_.isCancelled(); }
    bool onMain(const std::function<void()>& step) override {
        // The unused FileManagerController& parameter picks the ScreenTask overload of
        // FileManagerJob::onMain, which dereferences the job's screen, so the job must have been
        // made with a real browser screen. Capturing step by reference is enough because onMain
        // waits. A false answer means the step did not run, for instance because another job had
        // replaced this one.
        return job_.onMain([&step](FileManagerController&) { step(); });
    }
    void postToMain(std::function<void()> step) override {
        // Nothing waits here, so the step is moved into the queued task; a reference would dangle
        // once the body returned.
        job_.postToMain([step = std::move(step)](FileManagerController&) { step(); });
    }
    void holdIdleTimer() override { job_.holdIdleTimer(); }
    void pauseWatcher() override { job_.pauseWatcher(); }
    // Call this before the first change to the disk. The watcher comes last because pausing it
    // waits for the main thread, and by then the idle-timer hold and the file-job scope are
    // already taken. The body has nothing to undo: FileManagerJob::finished drops the scope, and
    // the watcher resumes when the job ends or is replaced.
    void holdForFileChanges() override {
        job_.holdIdleTimer();
        job_.holdFileJobScope();
        job_.pauseWatcher();
    }

private:
    FileManagerJob& job_;
};

// What every collaborator asks of the screen first: the listed folder, the selection, and the
// screen's jobs to run its bodies in. The folder and the selection are the main thread's (the title
// popover moves a listing to another folder): a job takes them before it starts.
template <class Interface>
class CollaboratorScreenOf : public Interface {
public:
    explicit CollaboratorScreenOf(FileManagerController& screen) : screen_(screen) {}
    std::string listedFolder() const override {
        platform::assertMainThread();
        return screen_.fullFolderPath();
    }
    // Returns a copy, so the paths a job captured before it started stay the same when the user
    // changes the selection or clearSelection empties it.
    std::vector<std::string> selection() const override {
        platform::assertMainThread();
        return screen_.selectedRows();
    }
    void runJob(const std::string& name, std::function<void(CollaboratorJob&)> body) override {
        // The two last arguments ask for the busy overlay and give the job its name. startThread
        // replaces a job that is still running, so starting one action drops whatever the earlier
        // one still had to tell the screen.
        screen_.startThread(
            [body = std::move(body)](FileManagerJob& job) {
                CollaboratorJobOfScreen collaboratorJob(job);
                body(collaboratorJob);
            },
            true, name);
    }

protected:
    FileManagerController& screen_;
};

// ---- The file actions ----

// The screen as its file actions see it.
class FileManagerController::ActionsScreen : public CollaboratorScreenOf<FileActions::Screen> {
public:
    using CollaboratorScreenOf::CollaboratorScreenOf;

    void clearSelection() override {
        platform::assertMainThread();
        screen_.selectedRows().clear();
    }
    std::string pastedName(const std::string& source, const std::string& folder) override {
        return screen_.getCopyOrCutFilename(source, folder);
    }
    bool mayPaste(const std::string& source, const std::string& target) override {
        return screen_.isCanReplae(source, target);
    }
    // The flag becomes the screen's transfer mode: true gives 1, a copy, and false gives 2, a
    // move. The byte progress goes through the screen's own progress delegate, so the caller need
    // not report it item by item.
    bool transferItem(const std::string& source, const std::string& target, bool isCopy,
                      platform::Error* error) override {
        return screen_.copyOrCutFile(source, target, isCopy ? 1 : 2, screen_.progressDelegate(), error);
    }
    // Setting the total also puts the done amount back to 0, so it has to come before the first
    // setProgressDone of a job; called later, it would wipe out what was already counted.
    void setProgressTotal(uint64_t total) override { screen_.setTotalSizeWithNum(total); }
    void setProgressDone(uint64_t done) override { screen_.jobFrame().progressUpdateCurrentSize(done); }
    // The name is the text part of the status line. With "a.zip", 250 done and a total of 1000,
    // statusText gives "25.0% a.zip"; with a total of 0 the percentage is left out, and an empty
    // name falls back to the localized "Loading...".
    void setActionObject(std::string name) override { screen_.setActionObject(std::move(name)); }
    // The qualified call goes straight to the base class, so an override of updateTitle in the
    // screen or a class derived from it is not run.
    void showJobTitle(const std::string& title) override { screen_.BaseUIViewController::updateTitle(title); }
    void stopBusy() override { screen_.stopAnimating(); }
    void stopRefresh() override { screen_.stopTimer(); }
    // This does not pass through jobPausedWatcher, where a job's pause is recorded, so the end of
    // the job does not undo it. Whoever calls it has to call resumeWatcher, on the failure paths
    // too.
    void pauseWatcher() override { screen_.clearWatcher(); }
    void resumeWatcher() override { screen_.loadWatcher(); }
    std::string shownName(const std::string& path) const override { return screen_.getAlertRelativePath(path); }
    std::optional<FileUtil::ItemKind> shownKind(const std::string& path) const override {
        return screen_.shownItemKind(path);
    }
    void showMessage(const std::string& text) override { screen_.showMessage(text); }
    void showAlert(const std::string& text) override { MessageUtil::alertMsg(text); }
    void refreshPasteItem() override { screen_.setPasteItemEnabled(); }
    void pasteEnded(bool isCopy) override { screen_.pasteActionEnd(isCopy); }
    void scrollTo(const std::string& path) override { screen_.setScrollToValue(path); }
    void itemsChanged(const std::vector<std::string>& added, const std::vector<std::string>& removed) override {
        screen_.addToSearchResultOrReload(added, removed);
    }
    void reload() override { screen_.reloadData(); }
    void itemsRemoved() override {
        if (screen_.isSearchResult() && screen_.searchArray()) {
            // The hits are filtered in a copy and put back through setSearchArray. This happens
            // while a search result is shown; an ordinary listing has no hits to prune.
            auto hits = *screen_.searchArray();
            checkFilesExistsAndRemove(hits);
            screen_.setSearchArray(std::move(hits));
        }
        if (screen_.isEditing()) screen_.setEditing(false, true);
    }
};

// ---- The selection ----

// The screen as its selection sees it: the selected items, edit mode, the anchor of a range of
// tiles and the listing.
class FileManagerController::SelectionScreen : public EditSelection::Screen {
public:
    explicit SelectionScreen(FileManagerController& screen) : screen_(screen) {}

    // A live reference to the screen's own list, unlike the copy CollaboratorScreenOf::selection
    // returns: what EditSelection adds or removes here is the screen's selection at once.
    std::vector<std::string>& selection() override { return screen_.selectedRows(); }
    bool isEditing() const override { return screen_.isEditing(); }
    std::optional<std::string> anchor() const override { return screen_.beginSelectedIndex(); }
    void setAnchor(std::optional<std::string> item) override {
        screen_.setBeginSelectedIndex(std::move(item));
        // A new anchor starts a new range, so the old end must go with the old anchor. With a
        // range from A to D, setting the anchor to C leaves C and no end; otherwise C would be
        // paired with D. Passing nullopt clears both.
        screen_.setEndSelectedIndex(std::nullopt);
    }
    const std::vector<std::vector<std::string>>& listed() const override { return screen_.sectionsArray(); }

private:
    FileManagerController& screen_;
};

// ---- The hand-offs ----

// The screen as its hand-offs see it; what the album screens decide about imports stays their
// hooks.
class FileManagerController::HandOffsScreen : public CollaboratorScreenOf<BrowserHandOffs::Screen> {
public:
    using CollaboratorScreenOf::CollaboratorScreenOf;

    void selectionHandedOver() override {
        screen_.selectedRows().clear();
        screen_.setEditing(false, true);
    }
    std::shared_ptr<platform::ui::ViewController> presenter() override { return screen_.selfController(); }
    std::shared_ptr<platform::ui::BarButtonItem> openInAnchor() override {
        return screen_.navigationItem().rightBarButtonItem();
    }
    void present(const std::shared_ptr<platform::ui::ViewController>& vc) override {
        screen_.myPresentModalViewController(vc, true);
    }
    void dismissPresented() override {
        if (screen_.presentedViewController()) screen_.myDismissModalViewControllerAnimated(true);
    }
    std::weak_ptr<BrowserHandOffs> tied() override {
        // The aliasing constructor points at the hand-offs but shares the screen's ownership
        // count, since handOffs_ is a unique_ptr the screen owns. The temporary shared_ptr dies
        // here and the weak one stays, so a late callback that locks it gets null once the screen
        // is gone, and otherwise keeps the screen alive while it works.
        return std::shared_ptr<BrowserHandOffs>(screen_.selfController(), screen_.handOffs_.get());
    }
    void showJobTitle(const std::string& title) override { screen_.BaseUIViewController::updateTitle(title); }
    void setProgressTotal(uint64_t total) override { screen_.setTotalSizeWithNum(total); }
    std::shared_ptr<IActionProgress> progress() override {
        // The same sharing of the screen's count as in tied, but strong: whoever holds the
        // progress object keeps the whole screen alive, and should let go of it when the work is
        // over.
        return std::shared_ptr<IActionProgress>(screen_.selfController(), screen_.progressDelegate());
    }
    void stopBusy() override { screen_.stopAnimating(); }
    void showMessage(const std::string& text) override { screen_.showMessage(text); }
    void showFailure(const std::string& text) override { screen_.showFailedMessage(text); }
    void scrollTo(const std::string& path) override { screen_.setScrollToValue(path); }
    void itemsAdded(const std::vector<std::string>& added) override { screen_.addToSearchResultOrReload(added, {}); }
    void searchOrReload() override { screen_.searchOrReload(); }
    std::vector<std::string> copyFromLibrary(const std::vector<platform::photos::Asset>& assets,
                                             const std::string& folder) override {
        return screen_.exportAssetsFromLibrary(assets, folder);
    }
    bool listsImports() const override { return !screen_.isPickDirectory(); }
    void importEnded() override { screen_.importPhotosEndDismissModeViewController(); }
};

// ---- The name search ----

// The screen as its search sees it: the bar's text, the hits it shows, the look it draws (through
// its hook restoreSearchState) and its jobs.
class FileManagerController::SearchScreen : public CollaboratorScreenOf<BrowserSearch::Screen> {
public:
    using CollaboratorScreenOf::CollaboratorScreenOf;

    std::string searchText() const override {
        auto header = screen_.searchSegmentView();
        // A missing header or search bar reads as empty text, so the caller cannot tell it from a
        // bar the user has cleared.
        return header && header->searchBar() ? header->searchBar()->text() : std::string();
    }
    std::optional<std::vector<std::string>> shownHits() const override { return screen_.searchArray(); }
    // nullopt and an empty list differ. nullopt leaves the search and goes back to the folder
    // listing; an empty list is still a search result, one with no hits. The flag and the list are
    // both set before reloadData, so the table does not draw one without the other.
    void showHits(std::optional<std::vector<std::string>> hits) override {
        screen_.setIsSearchResult(hits.has_value());
        screen_.setSearchArray(std::move(hits));
        screen_.reloadData();
    }
    // For changing hits already on show: unlike showHits it leaves the search-result flag as it
    // is.
    void patchHits(std::vector<std::string> hits) override {
        screen_.setSearchArray(std::move(hits));
        screen_.reloadData();
    }
    void reload() override { screen_.reloadData(); }
    // The hook takes the opposite sense: drawing the searching look is restoreSearchState(false),
    // and taking it back is restoreSearchState(true).
    void drawSearchLook(bool searching) override { screen_.restoreSearchState(!searching); }
    bool isSearchLookDrawn() const override {
        auto header = screen_.searchSegmentView();
        // The look is read from the control itself, with no flag of its own: it counts as drawn
        // while the segment takes no touches. An override of restoreSearchState that leaves the
        // segment enabled would make this answer false.
        return header && header->segment() && !header->segment()->isUserInteractionEnabled();
    }
    bool isJobRunning() const override { return screen_.isExecuting(); }
    void replaceJob() override { screen_.jobFrame().replace(true); }
    void runSearchJob(std::function<void(CollaboratorJob&)> body) override {
        // Unlike runJob, this starts without the busy overlay. If another job is still running,
        // startThread replaces it and takes the search look back on the way.
        screen_.startThread(
            [body = std::move(body)](FileManagerJob& job) {
                CollaboratorJobOfScreen collaboratorJob(job);
                body(collaboratorJob);
            },
            false, "search");
    }
    // On the main thread the step runs at once; from the screen's own job it goes through onMain
    // and is dropped if that job has been replaced. The answer of runReport is not passed on, so
    // the caller must not count on the step having run.
    void report(const std::function<void()>& step) override { screen_.runReport(step); }
};

// ---- The renaming ----

// The screen as its renaming sees it: what the rename-many form asks of the screen behind it.
class FileManagerController::RenameScreen : public CollaboratorScreenOf<BrowserRename::Screen> {
public:
    using CollaboratorScreenOf::CollaboratorScreenOf;

    bool isTaken(const std::string& nameOrPath, bool isCreate) override {
        return screen_.isExists(nameOrPath, isCreate);
    }
    bool createFolder(const std::string& name, const std::optional<std::string>& password,
                      platform::Error* error) override {
        return screen_.createFolder(name, password, error);
    }
    bool renameItem(const std::string& newName, const std::string& oldName, const std::string& password,
                    bool isPassword, const std::string& directory, platform::Error* error) override {
        return screen_.renameFile(newName, oldName, password, isPassword, directory, error);
    }
    void batchStarted() override { screen_.beginRenameMutiple(); }
    void batchEnded(bool anyDone) override { screen_.finishedMutipleAction(anyDone); }
    void setEditing(bool editing) override { screen_.setEditingOnMain(editing); }
    // Cancelling stops the job instead of replacing it, so its closing steps still reach the
    // screen. cancelAction also posts the cancel notification and takes the search look back.
    void stopJob() override { screen_.cancelAction(); }
    void presentForm(const std::shared_ptr<platform::ui::ViewController>& form) override {
        screen_.presentScreen(form, false, true);
    }
    std::weak_ptr<BrowserRename> tied() override {
        // Tied to the screen's lifetime in the same way as HandOffsScreen::tied, here for rename_.
        return std::shared_ptr<BrowserRename>(screen_.selfController(), screen_.rename_.get());
    }
};

// The hooks' own answers; the album screens and the archive browser replace them.

std::vector<std::string> FileManagerController::exportAssetsFromLibrary(
    const std::vector<platform::photos::Asset>& assets, const std::string& folder) {
    return platform::photos::PhotoLibraryService::shared()->exportAssets(assets, folder, progressDelegate());
}

void FileManagerController::cameraImage() { handOffs_->pick(platform::photos::ImagePickerSourceType::Camera); }

// The selection goes out through exportSelection with no album named; onSelectedDirectory makes
// the same call with the album the user chose.
void FileManagerController::importAction() { handOffs_->exportSelection(std::nullopt); }

void FileManagerController::handOpenIn(const std::shared_ptr<platform::ui::TableViewCell>& cell,
                                       const std::string& path) {
    handOffs_->openIn(cell, path);
}

void FileManagerController::shareImage() { handOffs_->shareSelection(); }

void FileManagerController::onSelectedDirectory(const std::string& folder, int transferType, bool isSystem,
                                                const std::optional<platform::photos::AssetCollection>& album) {
    (void)folder, (void)transferType;
    // Outside the system's photo library the choice is a paste: the picker is dismissed first if
    // one is up, then pasteAction does the work.
    if (!isSystem) {
        if (presentedViewController()) myDismissModalViewControllerAnimated(true);
        pasteAction();
        return;
    }
    // A modal screen exports the selection it already has. Any other takes the paths from the
    // clipboard, and a missing or empty clipboard ends here with nothing exported and the
    // selection untouched.
    if (!isModalController()) {
        bool isCopy = true;
        auto clip = CommonUtil::getCopySystemPath(isCopy);
        if (!clip || clip->empty()) return;
        selectedRows() = *clip;
        // The clipboard is emptied once its paths are in the selection, so the same items are not
        // offered for a second paste.
        CommonUtil::saveCopySystemPath(std::nullopt, true);
    }
    handOffs_->exportSelection(album);
}

// ---- Made once, for the screen ----

// ---- The job frame ----

// The screen as its job frame sees it: the busy overlay, the searching look, the watcher and the
// status line; a new job takes where the next extraction goes.
class FileManagerController::FrameScreen : public BrowserJobFrame::Screen {
public:
    explicit FrameScreen(FileManagerController& screen) : screen_(screen) {}

    std::shared_ptr<FileManagerJob> newJob(BrowserJobFrame& frame) override {
        // The pointer has to be passed as a FileManagerController: the constructor for other
        // screens takes a shared_ptr<const void> and leaves the job's screen null, which every
        // ScreenTask step dereferences.
        auto job = std::make_shared<FileManagerJob>(frame, screen_.selfController());
        // std::exchange hands both paths to this job and leaves the screen's empty, so they serve
        // one job. If unzipDestination_ was "/docs/out", this job extracts there and the next gets
        // "", next to the archive, unless the path is set again before it starts.
        job->setExtractTarget(std::exchange(screen_.unzipDestination_, {}), std::exchange(screen_.destination_, {}));
        return job;
    }
    void startBusy() override { screen_.startAnimating(); }
    void stopBusy() override { screen_.stopAnimating(); }
    // isSearching() stands for the busy overlay here, not for the name search; the screen tests it
    // the same way before stopAnimating.
    bool isBusy() const override { return screen_.isSearching(); }
    // search_ is made after the frame in makeCollaborators, so no job may be started or replaced
    // before that method has returned.
    void takeSearchLookBack() override { screen_.search_->takeLookBack(); }
    void pauseWatcher() override { screen_.clearWatcher(); }
    void resumeWatcher() override { screen_.loadWatcher(); }
    void reload() override { screen_.reloadData(); }
    void jobEndedOfItself() override { screen_.currentJobEnded(); }
    uint64_t progressDone() const override { return screen_.currentSize(); }
    void setProgressDone(uint64_t done) override { screen_.setCurrentSize(done); }
    uint64_t progressTotal() const override { return screen_.BaseUIViewController::totalSize(); }
    // The total is stored twice. The progress bar takes a float, which cannot hold every whole
    // number above 16,777,216 (16,777,217 becomes 16,777,216), so the exact value is kept as well
    // for the percentage in the status text.
    void setProgressTotal(uint64_t total) override {
        screen_.BaseUIViewController::setProgressTotal(float(total));
        screen_.setTotalSize(total);
    }
    void showStatus(float done, const std::string& text) override { screen_.showJobStatus(done, text); }

private:
    FileManagerController& screen_;
};

// Each adapter is made just before its collaborator, which receives it by reference, so the screen
// keeps both and the adapter must outlive the collaborator. Run this once: a second call would
// destroy an adapter while the old collaborator still refers to it.
void FileManagerController::makeCollaborators() {
    frameScreen_ = std::make_shared<FrameScreen>(*this);
    jobFrame_ = std::make_unique<BrowserJobFrame>(*frameScreen_);
    actionsScreen_ = std::make_shared<ActionsScreen>(*this);
    fileActions_ = std::make_unique<FileActions>(*actionsScreen_);
    selectionScreen_ = std::make_shared<SelectionScreen>(*this);
    selection_ = std::make_unique<EditSelection>(*selectionScreen_);
    handOffsScreen_ = std::make_shared<HandOffsScreen>(*this);
    handOffs_ = std::make_unique<BrowserHandOffs>(*handOffsScreen_);
    searchScreen_ = std::make_shared<SearchScreen>(*this);
    search_ = std::make_unique<BrowserSearch>(*searchScreen_);
    renameScreen_ = std::make_shared<RenameScreen>(*this);
    rename_ = std::make_unique<BrowserRename>(*renameScreen_);
}
