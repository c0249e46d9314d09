// The browser core wired to its collaborators: the screen as each of them sees it, behind the
// narrow interface the collaborator declares, and the collaborators made once for the screen.
#include "browser/FileManagerController.h"

// ---- The file actions ----

// The screen as its file actions see it; the actions' jobs are the screen's jobs.
class FileManagerController::ActionsScreen : public FileActions::Screen {
public:
    explicit ActionsScreen(FileManagerController& screen) : screen_(screen) {}

    std::string listedFolder() const override { return screen_.fullFolderPath(); }
    std::vector<std::string> selection() const override { return screen_.selectedRows(); }
    void clearSelection() override { screen_.selectedRows().clear(); }
    void runJob(const std::string& name, std::function<void(FileActions::Job&)> body) override {
        screen_.startThread(
            [body = std::move(body)](FileManagerJob& job) {
                ActionJob action(job);
                body(action);
            },
            true, name);
    }
    std::string pastedName(const std::string& source, const std::string& folder) override {
        return screen_.getCopyOrCutFilename(source, folder);
    }
    bool mayPaste(const std::string& source, const std::string& target) override {
        return screen_.isCanReplae(source, target);
    }
    bool transferItem(const std::string& source, const std::string& target, bool isCopy,
                      platform::Error* error) override {
        return screen_.copyOrCutFile(source, target, isCopy ? 1 : 2, screen_.progressDelegate(), error);
    }
    void setProgressTotal(uint64_t total) override { screen_.setTotalSizeWithNum(total); }
    void setProgressDone(uint64_t done) override { screen_.progressUpdateCurrentSize(done); }
    void setActionObject(std::string name) override { screen_.setActionObject(std::move(name)); }
    void showJobTitle(const std::string& title) override { screen_.BaseUIViewController::updateTitle(title); }
    void stopBusy() override { screen_.stopAnimating(); }
    void stopRefresh() override { screen_.stopTimer(); }
    void pauseWatcher() override { screen_.clearWatcher(); }
    void resumeWatcher() override { screen_.loadWatcher(); }
    void showMessage(const std::string& text) override { screen_.showMessage(text); }
    void refreshPasteItem() override { screen_.setPasteItemEnabled(); }
    void pasteEnded(bool isCopy) override { screen_.pasteActionEnd(isCopy); }
    void scrollTo(const std::string& path) override { screen_.setScrollToValue(path); }
    void itemsChanged(const std::vector<std::string>& added, const std::vector<std::string>& removed) override {
        screen_.addToSearchResultOrReload(added, removed);
    }
    void reload() override { screen_.reloadData(); }
    void itemsRemoved() override {
        if (screen_.isSearchResult() && screen_.searchArray()) {
            auto hits = *screen_.searchArray();
            checkFilesExistsAndRemove(hits);
            screen_.setSearchArray(std::move(hits));
        }
        if (screen_.isEditing()) screen_.setEditing(false, true);
    }

private:
    // A job of the screen as an action's body sees it.
    class ActionJob : public FileActions::Job {
    public:
        explicit ActionJob(FileManagerJob& job) : job_(job) {}
        bool isCancelled() const override { return job_.isCancelled(); }
        bool onMain(const std::function<void()>& step) override {
            return job_.onMain([&step](FileManagerController&) { step(); });
        }
        void holdForFileChanges() override {
            job_.holdIdleTimer();
            job_.holdFileJobScope();
            job_.pauseWatcher();
        }

    private:
        FileManagerJob& job_;
    };

    FileManagerController& screen_;
};

// ---- The selection ----

// The screen as its selection sees it: the selected items, edit mode, the anchor of a range of
// tiles and the listing.
class FileManagerController::SelectionScreen : public EditSelection::Screen {
public:
    explicit SelectionScreen(FileManagerController& screen) : screen_(screen) {}

    std::vector<std::string>& selection() override { return screen_.selectedRows(); }
    bool isEditing() const override { return screen_.isEditing(); }
    std::optional<std::string> anchor() const override { return screen_.beginSelectedIndex(); }
    void setAnchor(std::optional<std::string> item) override {
        screen_.setBeginSelectedIndex(std::move(item));
        screen_.setEndSelectedIndex(std::nullopt);
    }
    const std::vector<std::vector<std::string>>& listed() const override { return screen_.sectionsArray(); }

private:
    FileManagerController& screen_;
};

// ---- Made once, for the screen ----

void FileManagerController::makeCollaborators() {
    actionsScreen_ = std::make_shared<ActionsScreen>(*this);
    fileActions_ = std::make_unique<FileActions>(*actionsScreen_);
    selectionScreen_ = std::make_shared<SelectionScreen>(*this);
    selection_ = std::make_unique<EditSelection>(*selectionScreen_);
}
