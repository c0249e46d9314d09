// FileActions.h — the file actions of a browser screen that change the tree: the paste of the
// copy/cut clipboard, of the device pasteboard's text and pictures, the delete of the selection,
// and the writing of a text file into the listed folder.
//
// Nothing is lost on the way: every new item is written under a name of its own and claimed
// without replacing (copies are made in the temporary folder first; moves never replace), a name
// taken meanwhile fails that item and leaves what is there alone, and every failure is reported.
// A cancelled copy takes back exactly the copies it finished; a cancelled move leaves what it
// moved at its new place.
//
// The actions hold no screen: they run their long work as the screen's jobs and tell it what
// changed through its Screen. Main thread only, except the job bodies (on the screen's worker)
// and writeTextFile (on the caller's thread, as the new-text-file form calls it from its own job;
// it reads and tells the screen on the main thread all the same).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "browser/CollaboratorJob.h"
#include "platform/foundation/Error.h"
#include "platform/ui/Pasteboard.h"

class FileActions {
public:
    // The delete refreshes its status line once per this many entries.
    static constexpr uint64_t kDeleteStatusEvery = 100;

    // What an action's body asks of the job it runs in (on the screen's worker).
    using Job = CollaboratorJob;

    // What the actions ask of the screen they serve, besides the listed folder, the selection and
    // its jobs. Main thread, except where it says "job".
    class Screen : public CollaboratorScreen {
    public:
        virtual void clearSelection() = 0;

        // The name a clipboard item takes in `folder`.
        virtual std::string pastedName(const std::string& source, const std::string& folder) = 0;
        // False, with an alert, when the folder `source` would go into itself or over a folder
        // that holds it.
        virtual bool mayPaste(const std::string& source, const std::string& target) = 0;
        // Job: copies or moves `source` to the free path `target`, never replacing, its bytes
        // reported as progress. False, with the reason, on failure.
        virtual bool transferItem(const std::string& source, const std::string& target, bool isCopy,
                                  platform::Error* error) = 0;

        // Job or main: the progress shown on the overlay (the total, the amount done, the name in
        // the status line).
        virtual void setProgressTotal(uint64_t total) = 0;
        virtual void setProgressDone(uint64_t done) = 0;
        virtual void setActionObject(std::string name) = 0;
        virtual void showJobTitle(const std::string& title) = 0;
        // The overlay goes.
        virtual void stopBusy() = 0;
        // The listing's pending refresh is dropped (a delete lists again at its end).
        virtual void stopRefresh() = 0;
        // The listed folder's watcher, around a change made on the main thread.
        virtual void pauseWatcher() = 0;
        virtual void resumeWatcher() = 0;

        // How an alert names the item at `path`.
        virtual std::string shownName(const std::string& path) const = 0;
        // What the item at `path` was shown as when it was chosen: a delete removes only that (a
        // file only while it is one, a folder only where one was shown). None when the screen
        // cannot tell, and then the item goes whatever it is.
        virtual std::optional<FileUtil::ItemKind> shownKind(const std::string& path) const {
            (void)path;
            return std::nullopt;
        }
        virtual void showMessage(const std::string& text) = 0;
        // An alert, which stays until it is answered: it outlasts a picker that closes meanwhile.
        virtual void showAlert(const std::string& text) = 0;
        // The paste item follows what there is to paste; a paste of the clipboard ended.
        virtual void refreshPasteItem() = 0;
        virtual void pasteEnded(bool isCopy) = 0;
        // The listing: the row to show next, items added and removed (patching the hits of a
        // search), a reload, and the end of a delete (the hits that vanished dropped, edit mode
        // left).
        virtual void scrollTo(const std::string& path) = 0;
        virtual void itemsChanged(const std::vector<std::string>& added, const std::vector<std::string>& removed) = 0;
        virtual void reload() = 0;
        virtual void itemsRemoved() = 0;
    };

    explicit FileActions(Screen& screen) : screen_(screen) {}
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    // Why `name` cannot name an item (a key of the FileBundle strings: "NameNotNull" for an empty
    // or blank name, "NameNotValid" for ".", "..", or a name with "/" or NUL); none when it can.
    static std::optional<std::string> checkItemName(const std::string& name);
    // Something to paste: the clipboard holds a list (even an empty one), or the device
    // pasteboard holds text or pictures.
    static bool canPaste();

    // Pastes the clipboard into the listed folder as a job: a copy or a move, each item under a
    // free name, pictures and videos for the root of Documents into the default album, and what
    // no screen would show there left where it is and named. Every input is taken now.
    void pasteClipboard();
    // The pasteboard's text becomes "Paste.txt" (then "Paste 2.txt", ...) in the listed folder.
    void pasteText(const std::string& text);
    // The pasteboard's pictures become "Picture.jpg", ... (encoded by a job). The pasteboard is
    // emptied only when everything was written.
    void pastePictures();
    // Removes the selection as a job, with the count, the title and a status line now and then.
    void deleteSelection();

    // Writes `content` (UTF-8) as the file `name` of the listed folder. `addType` 0: a new file,
    // false when the name is taken. Otherwise a save under `name` of the file `oldName`: the text
    // is complete on disk before it takes the name (replacing the old file in one step when the
    // names are equal), then the old file goes and its lock passes to the new one. False, with
    // the reason and nothing changed, when the name is taken, the write fails or the old file's
    // lock cannot be stored for the new name.
    bool writeTextFile(const std::string& name, const std::string& content, int addType, const std::string& oldName,
                       platform::Error* error = nullptr);

private:
    // A paste of the clipboard, with every input taken when it started.
    struct PasteRequest {
        struct Item {
            std::string source;
            std::string name;
        };
        std::vector<Item> items;
        std::string folder;
        bool isCopy = true;
    };
    void pasteItems(Job& job, const PasteRequest& request);
    void savePictures(Job& job, const std::vector<platform::ui::Pasteboard::Item>& items, bool single,
                      const std::string& folder);
    // What each item of a delete was shown as, taken when the delete started.
    using ShownKinds = std::map<std::string, FileUtil::ItemKind>;
    void removeItems(Job& job, const std::vector<std::string>& items, const ShownKinds& shown);

    Screen& screen_;
};
