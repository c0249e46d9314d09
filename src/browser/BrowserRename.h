// BrowserRename.h — the renaming of a browser screen's items and the making of its folders: the
// rename-many form (RenameMutipleController) opened on the chosen items or, in its create mode, on
// new folders of the listed folder, with the screen as the form's delegate; and the rename of one
// item the form asks for, through the no-replace move (locks, thumbnails and bookmarks follow): a
// name that is not valid, a taken one or a missing item refuses it and nothing changes.
//
// It holds no screen: the form reaches the screen through it and its Screen. The form calls from
// its own worker; every call is carried to the main thread and answered there, and once the screen
// has gone a call answers "cancelled" and changes nothing. Main thread only otherwise.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/CollaboratorJob.h"
#include "platform/foundation/Error.h"

class RenameMutipleController;
namespace platform::ui {
class ViewController;
}

class BrowserRename {
public:
    // What the renaming asks of the screen it serves.
    class Screen : public CollaboratorScreen {
    public:
        // Create: whether the name `nameOrPath` is taken in the listed folder; rename: whether an
        // item is at the path.
        virtual bool isTaken(const std::string& nameOrPath, bool isCreate) = 0;
        // Makes the folder `name` in the listed folder, locked with `password` when there is one.
        virtual bool createFolder(const std::string& name, const std::optional<std::string>& password,
                                  platform::Error* error) = 0;
        // The rename of one item the form asks for (the screen's hook; BrowserRename::renameItem
        // unless a screen renames its own way).
        virtual bool renameItem(const std::string& newName, const std::string& oldName, const std::string& password,
                                bool isPassword, const std::string& directory, platform::Error* error) = 0;
        // Before the form's work and after it (whether any step was done).
        virtual void batchStarted() = 0;
        virtual void batchEnded(bool anyDone) = 0;
        virtual void setEditing(bool editing) = 0;
        // The form was cancelled while busy: the screen's running job stops.
        virtual void stopJob() = 0;
        virtual void presentForm(const std::shared_ptr<platform::ui::ViewController>& form) = 0;
        // The renaming, tied to the life of the screen: the form's calls reach it only through this.
        virtual std::weak_ptr<BrowserRename> tied() = 0;
    };

    explicit BrowserRename(Screen& screen) : screen_(screen) {}
    BrowserRename(const BrowserRename&) = delete;
    BrowserRename& operator=(const BrowserRename&) = delete;

    // `directory`/`oldName` becomes `newName` through the no-replace move. With `isPassword` a
    // folder's password becomes `password` ("" unlocks it); a file keeps its lock. False, with the
    // reason, when a name is not valid, the old item is missing or the new name is taken; false,
    // with nothing changed and "PasswordNotSavedNothingChanged" as the description, when the
    // folder's password could not be stored.
    [[nodiscard]] static bool renameItem(const std::string& newName, const std::string& oldName,
                                         const std::string& password, bool isPassword, const std::string& directory,
                                         platform::Error* error);

    // The form with the screen as its delegate.
    std::shared_ptr<RenameMutipleController> form();
    // The form on `paths` (none: nothing opens).
    void openRenameForm(const std::vector<std::string>& paths);
    // The form in its create mode, titled "CreateFolder".
    void openCreateForm();

private:
    friend class BrowserRenameDelegate;
    Screen& screen_;
};
