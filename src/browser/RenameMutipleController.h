// RenameMutipleController.h — the modal form that gives new names to several items at once
// (rename mode: one group per item, a folder with its password and confirmation), or makes
// several folders at once (create mode: numbered groups, a new one on Return in the last, empty
// ones ignored), each with an optional password.
//
// Done checks every name before anything is touched ("NameNotNull", "NameNotValid", "FileExists",
// "PasswordNotEqualConfirm", and "RenameNotShown" for a new name under which no screen would show
// the item: an album shows only pictures and videos, the local documents only archives), then does
// the work on a worker through the delegate, the screen that opened the form, with "i/n...name" in
// the busy overlay. Names that another item of the batch gives up (a swap) pass through a
// temporary name. A save is all or nothing: when a step fails (the notice "name:reason") or the
// user cancels, every step already done is undone in reverse, so no item is left under a temporary
// name or half renamed, and the form stays as it was (after a failure) or closes (after a cancel).
// A step that cannot be undone (its old name taken meanwhile) is said after the failure ("“x”
// could not be put back as “y”."), and the opener lists again. After a complete save the form
// closes.
//
// Main thread only, except the work, which runs as the form's job (ScreenJobs); a cancelled save
// still ends its own way (the overlay goes, the opener hears of it).
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"
#include "app/screens/ScreenJobs.h"
#include "browser/RenameTextView.h"
#include "platform/foundation/Error.h"
#include "platform/ui/views/TextFieldCell.h"

// What the form asks of its opener. Called from the form's worker thread unless said otherwise;
// an opener moves what touches its screen to the main thread itself.
class RenameMutipleDelegate {
public:
    virtual ~RenameMutipleDelegate() = default;
    // Create: `nameOrPath` is a name taken in the listed folder; rename: an item exists at the path.
    virtual bool isExists(const std::string& nameOrPath, bool isCreate) = 0;
    virtual bool isDirectory(const std::string& path) = 0;
    // The folder new folders are made in.
    virtual std::string listedFolder() = 0;
    // Makes the folder `name` in the listed folder, locked when `password` is not empty. False
    // with nothing made when it cannot be, its lock included; `error` describes why to the user.
    virtual bool createFolder(const std::string& name, const std::string& password, platform::Error* error) = 0;
    // Renames `directory`/`oldName` to `newName` without replacing anything (locks, pictures and
    // bookmarks follow); with `isPassword` a folder's password becomes `password` ("" unlocks).
    // False with the item as it was when either cannot be done; `error` describes why.
    virtual bool renameFile(const std::string& newName, const std::string& oldName, const std::string& password,
                            bool isPassword, const std::string& directory, platform::Error* error) = 0;
    // Before the work (the opener pauses its watcher) and after it, with the number of steps done.
    virtual void beginRenameMutiple() {}
    virtual void finishedMutipleAction(int64_t count) { (void)count; }
    virtual void setEditingOnMain(bool editing) { (void)editing; }
    // Stops the opener's running job (the form was cancelled while busy).
    virtual void cancelAction() {}
};

class RenameMutipleController : public AppTableViewController,
                                public RenameTextViewDelegate,
                                public platform::ui::TextFieldCellDelegate {
public:
    // Tags of the fields of group g (counted from 0), so a keyboard user can name them.
    static constexpr int64_t kNameFieldTag = 101;       // + g
    static constexpr int64_t kExtensionFieldTag = 401;  // + g
    static constexpr int64_t kPasswordFieldTag = 701;   // + g
    static constexpr int64_t kConfirmFieldTag = 1001;   // + g

    static std::shared_ptr<RenameMutipleController> instance() { return std::make_shared<RenameMutipleController>(); }
    ~RenameMutipleController() override;

    void setRenameDelegate(std::shared_ptr<RenameMutipleDelegate> d) { renameDelegate_ = std::move(d); }
    bool isCreate() const { return isCreate_; }
    void setIsCreate(bool on) { isCreate_ = on; }
    // Work on the calling (main) thread instead of a worker (tests).
    void setIsMainThread(bool on) { isMainThread_ = on; }
    // Rename mode: the items' full paths, one group each.
    void setFilesName(const std::vector<std::string>& paths);
    const std::vector<std::string>& files() const { return files_; }
    // Create mode: one more group.
    void createControl();
    int64_t numberOfGroups() const { return int64_t(files_.size()); }

    // Done.
    void save();
    // Checks the drawn groups; on success the kept groups' old paths (create: "" each), with
    // resultfileNames and passwords filled; on failure none, and `errorText` the message shown.
    std::optional<std::vector<std::string>> getAllValues(std::string* errorText);
    // The work; answers whether every step succeeded.
    bool saveThread(const std::vector<std::string>& oldPaths);
    const std::vector<std::string>& resultfileNames() const { return resultfileNames_; }
    const std::vector<std::string>& passwords() const { return passwords_; }

    void cancelAct() override;
    void cancelThread();
    void resignFirstResponderAll();
    // The name view of `group` takes the keyboard and is scrolled into view; from any thread.
    void setControlBecomeFirst(int64_t group);
    void setFirstControlBecomeFirst() { setControlBecomeFirst(0); }
    std::shared_ptr<RenameTextView> nameView(int64_t group) const;
    std::shared_ptr<platform::ui::TextField> passwordField(int64_t group) const;
    std::shared_ptr<platform::ui::TextField> confirmField(int64_t group) const;
    bool isDirectory(int64_t group);
    const std::string& getItem(int64_t group) const { return files_[size_t(group)]; }
    std::string getOldName(int64_t group) const;
    std::string getOldDirectory(int64_t group) const;

    // ---- Table ----
    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return numberOfGroups(); }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;

    // ---- Keyboard flow ----
    void textFieldDidReturnWithIndexPath(const platform::ui::IndexPath& ip) override;
    void textFieldDidBeginEditingWithIndexPath(const platform::ui::IndexPath& ip) override;
    void textFieldCellDidReturn(platform::ui::TextFieldCell& cell, const platform::ui::IndexPath& ip) override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    std::string className() const override { return "RenameMutipleController"; }

private:
    struct Step {
        std::string from, to, directory;  // names in `directory`; create: `to` is the new folder
        std::string oldPassword;          // the folder's password before the step
        bool changedPassword = false;
    };
    void fail(const std::string& text, int64_t group);
    // Undoes `done` in reverse; answers the steps that could not be undone.
    std::vector<Step> undo(const std::vector<Step>& done);
    void finishWork(int64_t count, bool close);
    bool isCancelledWork() const;
    std::shared_ptr<RenameMutipleDelegate> delegate() const { return renameDelegate_; }

    std::shared_ptr<RenameMutipleDelegate> renameDelegate_;
    bool isCreate_ = false;
    bool isMainThread_ = false;
    std::vector<std::string> files_;
    std::vector<std::shared_ptr<RenameTextView>> txtControls_;  // null until the group is drawn
    std::vector<std::string> resultfileNames_;
    std::vector<std::string> passwords_;
    std::vector<std::string> prefilledPasswords_;  // of the kept groups (rename mode)
    std::map<int64_t, std::shared_ptr<platform::ui::TextField>> passwordInfos_;
    std::map<int64_t, std::shared_ptr<platform::ui::TextField>> confirmPwdInfos_;
    std::vector<std::shared_ptr<RenameTextView>> tTxtControls_;
    ScreenJobs jobs_{"RenameMutipleController", ScreenJob::Replaced::StillRun};  // last: its jobs are cancelled first
};
