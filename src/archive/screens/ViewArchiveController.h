// ViewArchiveController.h — an archive browsed as folders without extracting it. The root screen
// lists the archive (on its worker, no overlay) and shows its top level; tapping a folder pushes
// another screen of this class on the same tree; tapping a file extracts that one entry to a
// scratch folder and opens it by its type as a temporary copy. The toolbar extracts the selection
// (or, with none, the whole archive, after which the screen closes); the action sheet also offers
// "Extract As..." and "Encoding", which lists the names again in another character set.
//
// Rows are the entries of the shown folder in the order the reader added them; a row's key (what
// selectedRows holds) is the entry's path in the archive. Main thread, except the workers' steps.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/screens/ArchiveBrowserService.h"
#include "browser/FileManagerController.h"

class ViewArchiveController : public FileManagerController {
public:
    static constexpr int64_t kActionSheetTag = 80003;
    static constexpr const char* kUnzipItem = "UNZIP_ITEM";
    static constexpr const char* kChangeExtractEncodingNotification = "ChangeExtractEncodingNotification";

    static std::shared_ptr<ViewArchiveController> create() { return std::make_shared<ViewArchiveController>(); }

    // The folder entry this screen shows (the root entry on the root screen).
    std::shared_ptr<ZipEntry> entry() const;
    void setEntry(std::shared_ptr<ZipEntry> entry) { entry_ = std::move(entry); }
    bool isRootScreen() const;
    // The entry of a row key; none when the shown folder has no such child.
    std::shared_ptr<ZipEntry> entryForKey(const std::string& key) const;
    // Every selected row is an entry of the shown folder.
    bool isSelectedCanExtract() const;
    // "name-count": the archive's file name on the root screen, else the folder's name.
    std::string archiveTitle() const;

    // ---- Actions ----
    // Lists the archive of filePath on the worker (root screen).
    void loadArchive();
    // "Extract": the selection, or with none the whole archive (then the screen closes).
    // Extracts the selected entries (all when none, or when `wholeArchive`) into `destination`
    // (the archive's folder when empty).
    void unArchiveAction(const std::string& destination = {}, bool wholeArchive = false);
    // "Extract As...": the folder picker's answer (Documents-relative) is where the entries go:
    // the whole archive from the root screen, whatever is selected; the selection (or the whole
    // archive when none) from a folder's screen.
    void selectDirectory(const std::string& relativePath, int64_t tag) override;
    // Lists again with the encoding remembered for the archive (after the picker's choice).
    void changeEncoding();
    // The select-all button: every row selected (editing), or again none.
    void allSelectEntries();
    // The encoding picker for the archive (root screen).
    void pickerEncoding();
    // Extracts `entry` to `scratch` (a folder the archive's locks guard) and opens it by its type.
    // Worker.
    void viewThread(FileManagerJob& job, const std::shared_ptr<ZipEntry>& entry, const std::string& scratch);

    // Hook: another screen of the same flavour (for a folder of the archive, or an archive in it).
    virtual std::shared_ptr<ViewArchiveController> createFolderController() { return create(); }

    // ---- Archives inside the archive ----
    // A file of the archive that is an archive itself opens (as a viewed copy) the archive sheet;
    // its answers act on that copy, each in a browser of this flavour on it: "View File" browses
    // it, "Extract" and "Extract As..." extract all of it (the browser lists it, extracts and
    // closes). Where "Extract" puts things stays that of the archive browsed first, never the
    // scratch folder the copy lies in.
    // The folder "Extract" puts things in: the archive's own folder unless this archive is a copy
    // of one inside another.
    std::string extractFolder() const;
    // A browser of this flavour on the viewed copy at `copy` (moved into a scratch folder it owns
    // and removes), not yet shown.
    std::shared_ptr<ViewArchiveController> innerArchiveBrowser(const std::string& copy);
    // Shows `browser`; with `extractTo` it extracts its whole archive there once listed, then
    // closes.
    void showInnerArchive(const std::shared_ptr<ViewArchiveController>& browser,
                          const std::optional<std::string>& extractTo);
    // The browser for the inner archive whose "Extract As..." opened the picker; none otherwise.
    std::shared_ptr<ViewArchiveController> takeInnerArchiveBrowser();

    // ---- Hooks of the browser core ----
    bool isAutoExtract() override { return autoExtract_; }
    bool isSupportSearch() override { return false; }
    void loadSegment() override {}
    void loadTitleView() override {}
    void configureSections() override;
    std::string getTextLabelText(const std::string& key) const override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& table,
                                                                       const platform::ui::IndexPath& ip) override;
    void createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>& toolbar) override;
    void setToolbarItems() override;
    void tableViewSelect(const std::string& key) override;
    void alertViewDidDismissWithButtonIndex(platform::ui::AlertController& alert, int64_t index) override;
    void handleLongPress(platform::ui::LongPressGestureRecognizer& recognizer) override;
    void unzipFinished(bool wholeArchive) override;
    // Closes the browser: what its screens still list or extract is cancelled first (a listing
    // walks no further for a browser nobody sees, and the next archive's does not wait behind it).
    void cancelAct() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // What the lock guards here is the archive itself: its locks (its own, the local documents'
    // for one in the root, those of what a copy came from), not only those of its folder.
    std::string shownItemPath() const override { return archiveScreen().filePath(); }
    std::string className() const override { return "ViewArchiveController"; }
    ~ViewArchiveController() override;

protected:
    void answerArchiveSheet(const std::string& title) override;

private:
    ArchiveScreenState* state();
    void showActionSheet();
    std::vector<std::shared_ptr<ZipEntry>> selectedEntries() const;

    std::shared_ptr<ZipEntry> entry_;
    // The rows of the shown folder by key: every row asks for its entry (its height, its cell), so
    // a folder of many entries is not searched once per row. Made again when the folder shown or
    // its number of children changes.
    mutable std::weak_ptr<ZipEntry> indexedFolder_;
    mutable size_t indexedChildren_ = 0;
    mutable std::unordered_map<std::string, size_t> childOfKey_;
    std::vector<std::shared_ptr<platform::ui::BarButtonItem>> toolItems_;
    std::shared_ptr<platform::ui::BarButtonItem> allSelectItem_;
    std::shared_ptr<platform::ui::AlertController> sheet_;
    bool ownsScratch_ = false;
    std::string extractFolder_;  // "" for the archive's own folder
    bool autoExtract_ = false;   // extract all once listed, then close
    std::string pickingInner_;   // the inner archive's copy waiting for the picker's answer
    std::string ownedCopy_;      // the scratch folder holding this screen's own copy of its archive
    // The scratch folders of the entries this screen opened, each guarded by the archive's locks
    // while the screen lives.
    std::vector<std::string> viewedCopies_;
};
