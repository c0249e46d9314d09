// PhotoZeltoManager.h — the album list, the root of the first tab: a grouped table of three
// sections, the local albums (the folders of the Documents root but "Inbox"), the device's photo
// albums ("All Photos" first, then the user albums and the smart albums that hold pictures or
// videos) and the local-documents entry (it stands for the archives lying in the Documents root).
// Rows show the name with the count of items and a thumbnail, or the lock picture and the bare
// name of a locked album. Tapping opens the album (after its password), the device album or the
// local documents; the detail button opens the album form (rename and password); the toolbar
// makes albums and acts on a selection (zip, copy, move, rename, delete). Files other applications
// hand over land here (Open-in).
//
// Main thread only; the photo library's answer to the access request reaches it on the main
// thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/shell/IOpenInHandler.h"
#include "photolibrary/AlbumCovers.h"
#include "photolibrary/ICreateFolder.h"
#include "photolibrary/PhotoFileManagerController.h"
#include "platform/foundation/Mutex.h"
#include "platform/ui/HandOverWaits.h"

class PhotoZeltoViewSysImages;

class PhotoZeltoManager : public PhotoFileManagerController, public IOpenInHandler, public ICreateFolder {
public:
    static constexpr const char* kDefaultAlbumName = ".Default Album";
    // The section keys (their texts are the section titles).
    static constexpr const char* kLocalPhotoKey = "PhotoZelto_Local_Photo";
    static constexpr const char* kSystemPhotoKey = "PhotoZelto_System_Photo";
    // Toolbar keys of this screen.
    static constexpr const char* kAddFolderItem = "ADDFOLDER_ITEM";
    static constexpr const char* kEditItem = "EDIT_ITEM";
    static constexpr const char* kCopyItem = "COPY_ITEM";
    static constexpr const char* kCutItem = "CUT_ITEM";
    static constexpr const char* kImportFinishedNotification = "PhotoImportFinishedNotification";
    static constexpr double kRowHeight = 57;
    static constexpr double kHeaderHeight = 40;

    static std::shared_ptr<PhotoZeltoManager> instance() { return std::make_shared<PhotoZeltoManager>(); }

    // ---- The device's albums ----
    // Refills assetGroups: the top-level user albums by title (the albums inside a folder of
    // albums in their place, by title, depth first), then the smart albums; only albums that hold
    // a picture or a video.
    void loadAlbums();
    const std::vector<Album>& assetGroups() const { return assetGroups_; }
    static bool hasImageTypeAssetInCollection(const Album& collection);
    static std::vector<Album> doExtractAssetCollectionsFrom(const Album& folder);

    // ---- Listing ----
    void configureSections() override;
    // Puts the local-documents entry into the third section.
    void configureLocalDocument(std::vector<std::vector<std::string>>& sections);
    // "text (count)".
    static std::string textFormated(const std::string& text, uint64_t count);
    // Fills a row. Its picture, and a library album's count, are what the list keeps (covers()):
    // found off the main loop, the album picture (and the bare name) showing until then, and the
    // row filled again when they come.
    void configureCell(platform::ui::TableViewCell& cell, const std::string& entry, const platform::ui::IndexPath& ip);
    // Rebuilds the sections and reloads the table.
    void reloadDataAndTable();
    // Redraws the row of `path` in the section of key `flag`; other keys do nothing.
    void updateTableViewCellObj(const std::string& path, const std::string& flag);
    // The shell's redraw of a changed item of the list: its row in the albums or the local-documents section.
    void refreshChangedItem(const std::string& path, bool isLocalDocumentEntry) override;
    // A folder's count changed: when it lies inside an album, the album's cover is searched again.
    void subDirectoryChange(const platform::Notification& n) override;
    // The "Refresh" button: asks for photo-library access again and rebuilds the list.
    void refresh();
    // Whether the selection holds a device album ("All Photos" is not one).
    bool isContainsSysLibrary() const;
    // The trash item. The local-documents entry holds nothing of its own: it leaves the selection
    // (its lock untouched, no password asked for it) and the user is told that archives are
    // deleted from the local documents' own list; the rest of the selection is deleted as usual.
    void deleteItems();
    static constexpr const char* kLocalDocumentNotDeletedKey = "LocalDocumentNotDeleted";
    // The selection is not empty and holds no device album.
    bool isAllLocalLibrary() const;

    // ---- Opening ----
    // Opens an entry (after its password): a device album, the local documents or an album.
    void tableViewSelect(const std::string& item) override;
    // The pushed screen selects `scrollTo` when it is given.
    void pushLocalPhoto(const std::string& albumPath, const std::string& scrollTo = {});
    void pushLocalDocument(const std::string& entry, const std::string& scrollTo = {});
    void pushSysLibrary(const std::string& entry);
    // The screens pushed for an album and for the local documents.
    virtual std::shared_ptr<FileManagerController> createPhotoZeltoViewImages();
    virtual std::shared_ptr<FileManagerController> createPhotoZeltoViewLocalDocument();
    // The screen pushed for a device album or "All Photos".
    virtual std::shared_ptr<PhotoZeltoViewSysImages> createPhotoZeltoViewSysImage();

    // ---- The album form ----
    void addFolder() override;
    void openRenameController(const std::vector<std::string>& paths) override;
    bool createFolder(const std::string& name, const std::string& password, platform::Error* error = nullptr) override;
    using PhotoFileManagerController::createFolder;
    bool renameFile(const std::string& newName, const std::string& oldName, const std::string& password, bool isDir,
                    std::string* failureKey) override;
    using PhotoFileManagerController::renameFile;

    // ---- Loose media ----
    // Posted on the main thread after each loose file was taken (moved or skipped).
    static constexpr const char* kImportToDefaultAlbumNotification = "PhotoZeltoImportToDefaultAlbumNotification";
    // The list's reload: loose pictures and videos of the Documents root first go into ".Default
    // Album" (one file after another, under the busy overlay); the list is rebuilt when none is
    // left. From any thread (moves to the main thread and waits).
    void reloadData() override;
    // Scans the Documents root for loose media and starts moving them; YES while a move chain
    // runs with the list on screen (the list is then rebuilt when the chain ends).
    bool moveSupportFileToDefaultAlbum();
    // Starts the mover, one of the list's jobs, unless one runs (a second start only adds its files
    // to the running one) or another job of the list runs (the mover starts when that one ends).
    void startMoveSupportFileThread();
    // Files waiting to be moved.
    size_t pendingLooseMedia() const;
    // A mover runs.
    bool isImportingLooseMedia() const;
    bool isStopImportToDefaultAlbum() const { return loose_->stop.load(); }

    // ---- Open-in ----
    // Moves the handed-over file out of Documents/Inbox under a name not taken: an archive into
    // the root of Documents (the local documents' list then shows), a picture or video into
    // ".Default Album" (whose grid then shows); a locked album or locked local documents show only
    // after their password, asked by their row's prompt (without it the user stays where they
    // were). Removes the Inbox when nothing is left in it. A file of any other type is refused: it is
    // removed from the Inbox and an alert names the types kept here. While a modal screen is up
    // (an editor with unsaved text, a form) the file waits until that screen has closed its own way.
    // Answers whether the file is kept (an archive, a picture or a video), waiting or not.
    [[nodiscard]] bool handleOpenURL(const std::string& path) override;
    // The refusal ("%@" the file's name, then "%@" the types kept).
    static constexpr const char* kOpenInTypeRefusedKey = "OpenInTypeRefused";
    static std::string openInRefusalText(const std::string& name);
    size_t pendingOpenIn() const { return pendingOpenIn_.size(); }

    // ---- The album picker (a list created with a transfer delegate) ----
    // The right button: "Choose" where a choice can be made here, else none or the edit button.
    void setNavigationRightButton();
    // "Choose": the Documents root as destination, or the selected albums as the source.
    void saveCategory();
    // The picker of the album list's copy and move: a new list in destination mode.
    std::shared_ptr<platform::ui::ViewController> createTransferManager() override;

    // ---- Core hooks ----
    void createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>& toolbar) override;
    void setToolItemsEnabled() override;
    void loadTitleView() override {}
    void loadSegment() override {}
    bool isSupportSearch() override { return false; }
    bool initIsLoadBackground() override { return false; }
    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    std::shared_ptr<FileManagerController> createFileManager() override;
    void removePath(const std::string& path, bool isRemovePWD) override;
    using PhotoFileManagerController::removePath;

    // ---- Table ----
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    std::optional<double> heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
        return kRowHeight;
    }
    std::optional<double> heightForHeaderInSection(platform::ui::TableView&, int64_t section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(platform::ui::TableView&) override { return {}; }
    platform::ui::CellEditingStyle editingStyleForRowAtIndexPath(platform::ui::TableView&,
                                                                 const platform::ui::IndexPath&) override;
    // The detail button: the album form in rename mode (after the passwords of the locked folders).
    void accessoryButtonTappedForRowWithIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    std::string className() const override { return "PhotoZeltoManager"; }

private:
    // The loose-media chain's state, shared with its worker.
    struct LooseMedia {
        platform::Mutex mutex;
        std::set<std::string> files PZ_GUARDED_BY(mutex);  // still to move
        size_t number PZ_GUARDED_BY(mutex) = 0;            // the total shown in the progress text
        bool loading PZ_GUARDED_BY(mutex) = false;         // a worker runs
        // Files left where they were (empty, or refused by the move) with their size and time of
        // change: found again unchanged they do not start a chain again.
        std::map<std::string, std::pair<int64_t, int64_t>> skipped PZ_GUARDED_BY(mutex);
        std::atomic<bool> stop{true};  // the list is not on screen
    };
    static void moveLooseMedia(FileManagerJob& job, std::shared_ptr<LooseMedia> loose);
    // Whether the list's current job is the mover.
    bool isMoverCurrent() const;
    void currentJobEnded() override;
    void openInNow(const std::string& path);
    void openInWhenModalCloses();
    // Whether a file handed over is of a type kept here: an archive, a picture or a video.
    static bool isOpenInKept(const std::string& path);

    void requestLibraryAccess();
    std::shared_ptr<PhotoZeltoManager> self();
    // The kept covers of the rows, made when first asked for.
    AlbumCovers& covers();
    // The cover of `entry` was made: its row, when on screen, is filled again.
    void coverMade(const std::string& entry);
    // The photo library changed: the library rows on screen show it.
    void libraryChanged();

    std::vector<Album> assetGroups_;
    std::shared_ptr<platform::ui::BarButtonItem> editItem_;  // the core's edit button
    std::shared_ptr<LooseMedia> loose_ = std::make_shared<LooseMedia>();
    std::weak_ptr<FileManagerJob> looseJob_;  // the mover's job
    std::vector<std::string> pendingOpenIn_;
    // Held while files wait in pendingOpenIn_: the application is not idle until they are delivered.
    std::unique_ptr<platform::ui::HandOverWaits::Wait> openInWait_;
    uint64_t openInTimer_ = 0;
    std::unique_ptr<AlbumCovers> covers_;
};
