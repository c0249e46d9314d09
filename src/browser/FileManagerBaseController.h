// FileManagerBaseController.h — the folder-listing engine under every browser screen: one folder of
// the Documents tree (or a list of search results) as rows or as a grid of tiles, grouped and
// ordered by name, date, type or size; kept in step with the disk by a directory watcher and the
// parent-count notification; titled "Name(n)" with a tappable title that jumps back up the path;
// and the services its subclasses share (password prompt, copy and move of one item, new folder,
// the item at an index path, row texts and icons). It performs no file action of its own.
//
// Main thread only, except where an operation says it moves itself there (reloads, the watcher)
// or is called by the thumbnail loader. Its rows, read and put in order, are a BrowserListing.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/AccessGate.h"
#include "FileWatcher/DirectoryWatcher.h"
#include "app/screens/AppTableViewController.h"
#include "app/shell/IFileExplorer.h"
#include "browser/BrowserListing.h"
#include "browser/IShowItemsIcon.h"
#include "browser/IconImageLoader.h"
#include "browser/SearchSegmentView.h"
#include "browser/engine/DocumentItemService.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/Popover.h"
#include "platform/ui/views/Button.h"

class IActionProgress;

class FileManagerBaseController : public AppTableViewController,
                                  public IFileExplorer,
                                  public DirectoryWatcherDelegate,
                                  public IShowItemsIcon,
                                  public IconImageLoadDelegate,
                                  public platform::ui::SearchBarDelegate,
                                  public platform::ui::PopoverDelegate,
                                  public platform::ui::AlertViewDelegate {
public:
    // kParentChangeNotification (IFileExplorer): every listing of that folder redraws its rows.
    // Posted with an absolute folder path; every listing of it redraws its rows.
    static constexpr const char* kCurrentChangeNotification = "USFileDirectoryCurrentChangetNotification";
    static constexpr const char* kCellIdentifier = "whatever";
    // The orders, as the sort segment numbers them (the listing's own).
    static constexpr int kDisplayName = BrowserListing::kName, kDisplayDate = BrowserListing::kDate,
                         kDisplayType = BrowserListing::kType, kDisplaySize = BrowserListing::kSize;
    static constexpr int64_t kPasswordAlertTag = 2012;
    // The same-name prompt (alertDuplite).
    static constexpr int64_t kSameNameTag = 80000;
    // Grid tiles are this wide; a grid row is the gap plus 90 points high.
    static constexpr double kTileWidth = 75;
    // A burst of directory changes makes one reload: once the folder has been quiet this long, or
    // at the latest kWatcherMaxDelay after the first change.
    static constexpr double kWatcherQuietDelay = 0.2;
    static constexpr double kWatcherMaxDelay = 1.0;
    // Thumbnails in list rows are at most this many points wide.
    static constexpr double kRowThumbnailPoints = 40;
    // The title popover goes this long after an entry was chosen.
    static constexpr double kPopoverDismissDelay = 0.1;
    static constexpr double kCheckTimerSeconds = 1.0;

    static std::shared_ptr<FileManagerBaseController> instance();
    FileManagerBaseController();
    ~FileManagerBaseController() override;

    // ---- The listing's state ----
    const std::vector<std::vector<std::string>>& sectionsArray() const { return listing_.sections(); }
    // Section titles aligned with sectionsArray; none: no headers and no index.
    const std::optional<std::vector<std::string>>& collation() const { return listing_.titles(); }
    std::vector<std::string>& passwordRows() { return passwordRows_; }
    const std::optional<std::vector<std::string>>& searchArray() const { return searchArray_; }
    void setSearchArray(std::optional<std::vector<std::string>> a) { searchArray_ = std::move(a); }
    std::vector<std::string>& selectedRows() { return selectedRows_; }
    // What the item at `path` was shown as when it was chosen: a chosen item keeps what the
    // listing showed it as over the listings read since (another program may have put a folder
    // where a chosen file was). None when the screen cannot tell. A delete removes only that.
    std::optional<FileUtil::ItemKind> shownItemKind(const std::string& path) const;
    // Name of the listed folder; "" for the root of Documents.
    std::string folderpath() const override { return folderpath_; }
    void setFolderpath(std::string name) { folderpath_ = std::move(name); }
    // Documents-relative path of the folder's parent: "" at the root, "/" in the root, "/a/b" deeper.
    std::string parentpath() const override { return parentpath_; }
    void setParentpath(std::string path) { parentpath_ = std::move(path); }
    std::string fullRelativePath() const;
    std::string fullFolderPath() const;
    int displayType() const { return displayType_; }
    void setDisplayType(int type) { displayType_ = type; }
    int transferType() const { return transferType_; }
    void setTransferType(int type) { transferType_ = type; }
    // The extension filter (lower-case); none lists every file.
    const std::optional<std::set<std::string>>& fileterType() const { return fileterType_; }
    void setFileterType(std::optional<std::set<std::string>> f) { fileterType_ = std::move(f); }
    bool isSearchResult() const { return isSearchResult_; }
    void setIsSearchResult(bool on) { isSearchResult_ = on; }
    bool isNoContainsFolder() const { return isNoContainsFolder_; }
    void setIsNoContainsFolder(bool on) { isNoContainsFolder_ = on; }
    std::shared_ptr<IconImageLoader> imageLoader() const override { return imageLoader_; }
    // Items found by the last read of the folder.
    uint64_t fileNumber() const { return fileNumber_; }
    // 0 list mode, 1 icon mode.
    int showItemstype() const { return showItemstype_; }
    void setShowItemstype(int type) { showItemstype_ = type; }
    double imageDiffDistance() const override { return imageDiffDistance_; }
    uint64_t colsNumber() const override { return colsNumber_; }
    // The full path to select after the next reload (cleared by it). Thread-safe.
    std::string scrollToValue() const;
    void setScrollToValue(std::string path);
    const std::shared_ptr<DirectoryWatcher>& docWatcher() const { return docWatcher_; }
    const std::shared_ptr<platform::ui::Popover>& titleViewPopover() const { return titleViewPopover_; }
    const std::optional<std::string>& beginSelectedIndex() const { return beginSelectedIndex_; }
    const std::optional<std::string>& endSelectedIndex() const { return endSelectedIndex_; }

    // ---- Listing ----
    // Builds sectionsArray and collation for the display type.
    virtual void configureSections();
    // Re-reads the folder and reloads the table; from any thread (moves to the main thread, waits).
    virtual void reloadData();
    // Reloads the rows without re-reading the folder (new grid geometry); from any thread.
    virtual void reloadTableOnly();
    // The table reloads its rows; from any thread.
    void reloadTableView();
    // Lists the folder at a Documents-relative path (the watcher stays where it was).
    void loadFilesFromPath(const std::string& relativePath);
    // The full path at the index path (list-mode rows); "" when out of range.
    std::string getItem(const platform::ui::IndexPath& ip) const { return listing_.item(ip); }
    std::string getFullItem(const platform::ui::IndexPath& ip) const { return getItem(ip); }
    std::optional<platform::ui::IndexPath> findItemByFilePath(const std::string& path) const {
        return listing_.find(path);
    }
    // Removes, from the last to the first, the paths that no longer exist.
    static void checkFilesExistsAndRemove(std::vector<std::string>& paths);
    // With `isCreate`, `name` is taken inside fullFolderPath.
    bool isExists(const std::string& nameOrPath, bool isCreate) const;
    static bool isDirectory(const std::string& path);

    // ---- The locks the screen has opened (AccessGate) ----
    // Every lock on the way to the listed folder (each asked its password before the screen
    // showed) and those given to it (givenLocks). The listing leaves out what the gate refuses to
    // list to them, and opening an item asks the password of every lock on it not among them.
    virtual AccessGate::Opened openedLocks() const;
    // The locks whose passwords were given to this screen, or to the screen it stands for (a
    // picker opened from a screen that was given them), beyond the way to its folder.
    const std::vector<AccessGate::Lock>& givenLocks() const { return givenLocks_; }
    void setGivenLocks(std::vector<AccessGate::Lock> locks) { givenLocks_ = std::move(locks); }
    void giveLock(const AccessGate::Lock& lock);
    // The locks that kept items of the folder out of the last listing, outermost first (the local
    // documents' lock keeps the archives of the Documents root out of a screen that was not given
    // it); none when every item was listed.
    const std::vector<AccessGate::Lock>& withheldLocks() const { return withheldLocks_; }
    // The items whose passwords must be given before the screen reaches the item at `path`: the
    // one of every lock on it the screen has not opened, outermost first, as full paths (the
    // password prompts ask by path).
    std::vector<std::string> unopenedLocks(const std::string& path) const;
    // Of `files`, those a viewer opened on `opening` from this screen pages through: every one no
    // lock keeps from the screen, and `opening` itself, whose passwords were just given. Paging
    // asks no password, so a file that a tap in the list would ask it of is passed over.
    std::vector<std::string> pageableFiles(std::vector<std::string> files, const std::string& opening) const;
    // Whether a picture drawn from the file at `path` may show on this screen (a tile's or a row's
    // thumbnail): every lock on it is among those it opened. The file's own password given to open
    // it once is not: like a locked folder, it asks again at the next tap, and shows locked.
    bool mayShowPicture(const std::string& path) const override;

    // ---- Display type and order ----
    // The sort segment changed: the display type follows it (not stored as the setting).
    void segmentAction(platform::ui::SegmentedControl& sender);
    void loadFileDisplayType(int64_t segmentIndex);
    virtual bool isOrderAsc() { return true; }
    virtual void setDefaultAsc() {}

    // ---- Title ----
    // "Name(count)", or the name alone without a count; "FileExplorer" names the root.
    void setCurrentTitle(std::optional<uint64_t> count);
    std::string currentTitle() const;
    // A title that replaces "Name(n)" for good (a folder the user may not change); none: the
    // usual title.
    void setFixedTitle(std::optional<std::string> title);
    virtual void loadTitleView();
    const std::shared_ptr<platform::ui::Button>& getNavigationTitleView() const { return titleButton_; }
    virtual platform::Color titleViewColor() { return platform::Color::blackColor(); }
    // The title was tapped: the path popover (only below the root).
    void checkTitleViewTapped();
    std::vector<std::string> titleViewStrings() const;
    // The Documents-relative folder of popover entry `index`; none outside the list.
    std::optional<std::string> titleViewStringsPath(int64_t index) const;
    void dismissTitleViewPopover();
    void popoverDidSelectEntry(platform::ui::Popover&, int64_t index) override;
    void popoverDidDismiss(platform::ui::Popover&) override;

    // ---- Rows ----
    virtual std::shared_ptr<platform::ui::TableViewCell> createTableViewCell(platform::ui::TableView& table,
                                                                             const std::string& identifier);
    platform::ui::Font textLabelFont();
    platform::ui::Font detailLabelFont();
    // The row title: the name, or in a search listing the name and its folder below the listed one.
    virtual std::string getTextLabelText(const std::string& path) const;
    static std::string shortTimeString(const std::optional<platform::Date>& date);
    virtual void handleCell(platform::ui::TableViewCell& cell, bool isDir, const std::string& path);

    // ---- Icon mode ----
    void initColsNumber();
    void setOrientationTableCellColumnNum(platform::ui::InterfaceOrientation o);
    double getTableViewCellWidth() const;
    double getAssetPadding() const { return imageDiffDistance_; }
    // The items of a grid row; empty past the end.
    std::vector<std::string> assetsForIndexPath(const platform::ui::IndexPath& ip) const;
    bool onIsItemSelected(const ShowItemsIcon& icon) const override;
    bool isCanEdit() override;
    bool isEditing() const override;
    void viewCurrentCell(ShowItemsIcon& icon) override;
    void checkCurrentCell(ShowItemsIcon& icon) override;
    void reloadVisibleRows();
    // A thumbnail for a list row (loader thread): shown on the main thread when the item is still
    // listed and its row visible.
    void onIconImageLoadFinisehd(const std::string& path, const platform::ui::IndexPath& ip,
                                 const platform::Image& image) override;
    using IconImageLoadDelegate::onIconImageLoadFinisehd;

    // ---- Directory watching and notifications ----
    void loadWatcher();
    void clearWatcher();
    // A change in the folder: one reload per burst, none while the busy overlay shows.
    void directoryDidChange(DirectoryWatcher& watcher) override;
    // Whether a watcher-driven reload is waiting.
    bool isReloadPending() const { return reloadTimer_ != 0; }
    // kParentChangeNotification: a sub-folder of the listed folder changed. A list redraws its rows
    // (they read their counts as they are drawn); a screen whose items keep what they show lists
    // again.
    virtual void subDirectoryChange(const platform::Notification& n);
    void directoryChange(const platform::Notification& n);
    void beginRenameMutiple();
    void finishedMutipleAction(bool reload);

    // ---- File services for subclasses ----
    // Makes the folder `name` in the listed folder and locks it with `password` when one is given.
    // False (nothing made, nothing recorded) for a name that is not one plain component, when
    // anything of that name exists, when the file system refuses, or when the password cannot be
    // stored (FileManagerUtil's kPasswordNotSaved, described as "PasswordNotSavedFolderNotMade");
    // the reason goes to `error`.
    [[nodiscard]] bool createFolder(const std::string& name, const std::optional<std::string>& password,
                                    platform::Error* error = nullptr);
    // False, with an alert, when a folder would go into itself or over its own parent.
    bool isCanReplae(const std::string& path, const std::string& desPath);
    bool copyOrCutFile(const std::string& path, const std::string& desPath, IActionProgress* progress = nullptr,
                       platform::Error* error = nullptr);
    // Kind 1 copies, any other moves, through DocumentItemService (copyItem, moveItem) with this
    // screen's itemThumbnails. Neither ever replaces what is at `desPath` (the caller chose a free
    // name; one taken meanwhile makes the action fail and destroys nothing). A copy carries the
    // source's locks before it starts and removes them again with the partial copy when it fails; a
    // move carries them only after it succeeded, and drops the bookmarks of vanished items. False
    // on failure, with the reason.
    virtual bool copyOrCutFile(const std::string& path, const std::string& desPath, int pType,
                               IActionProgress* progress, platform::Error* error);
    // Hook: whether this screen's copies and moves carry the thumbnail cache (the album screens).
    virtual DocumentItemService::Thumbnails itemThumbnails() const { return DocumentItemService::Thumbnails::Stay; }
    void removePath(const std::string& path) { removePath(path, true); }
    virtual void removePath(const std::string& path, bool isRemovePWD);
    // passwordRows = the locked paths at or below each item (lockedItemsOf); answers their number.
    virtual size_t getAllPasswordFilesBySelect(const std::vector<std::string>& items);
    // The locked items whose passwords an action on `item` with all it holds asks: those at or
    // below it, and every other lock on it this screen has not opened (for a link, the locks of the
    // place it leads to and of what that place holds), as full paths.
    std::vector<std::string> lockedItemsOf(const std::string& item) const;
    void openCheckPasswordAlert(int64_t tag, const std::string& path);
    virtual std::string getAlertRelativePath(const std::string& path) const;
    std::shared_ptr<platform::ui::AlertController> openPasswordView(int64_t tag, const std::string& text);
    static std::shared_ptr<platform::ui::TextField> passwordTxt(const platform::ui::AlertController& alert);
    // The same-name prompt for `filename` (Cancel, Replace, Don't Replace) with the given tag, 80000
    // without one; for `count` of 2 or more it carries a "No All" / "All" choice
    // (segmentAllControl), "No All" chosen. The screen answers it as its alert delegate.
    std::shared_ptr<platform::ui::AlertController> alertDuplite(uint64_t count, const std::string& filename);
    std::shared_ptr<platform::ui::AlertController> alertDuplite(uint64_t count, const std::string& filename,
                                                                int64_t tag);
    const std::shared_ptr<platform::ui::SegmentedControl>& segmentAllControl() const { return segmentAllControl_; }

    // ---- Search bar ----
    virtual void loadSegment();
    std::shared_ptr<SearchSegmentView> searchSegmentView() const;
    virtual bool isSupportSearch() { return false; }
    bool isSearchBarFirstResponser() const;
    bool searchBarShouldBeginEditing(platform::ui::SearchBar&) override;
    bool searchBarShouldEndEditing(platform::ui::SearchBar&) override;
    void searchBarSearchButtonClicked(platform::ui::SearchBar&) override;
    void searchBarCancelButtonClicked(platform::ui::SearchBar&) override;

    // ---- Timer ----
    void startCheckTimer();
    void checkIsExistsVisbleCells();
    void stopTimer();

    // ---- Hooks (defaults do little or nothing) ----
    virtual void createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>& toolbar) { (void)toolbar; }
    virtual void setToolbarItems() {}
    // Open the item at `path`.
    virtual void tableViewSelect(const std::string& path) { (void)path; }
    virtual void loadFilePath(const std::string& path, bool isBookMark, bool isLoadFromServer) {
        (void)path, (void)isBookMark, (void)isLoadFromServer;
    }
    void loadFilePath(const std::string& path);
    void loadFilePath(const std::string& path, bool isBookMark) { loadFilePath(path, isBookMark, false); }
    virtual void isSelectedTableViewCell(platform::ui::TableViewCell&, const platform::ui::IndexPath&,
                                         const std::string& item) {
        (void)item;
    }
    virtual void addToSearchResultOrReload(const std::vector<std::string>& items,
                                           const std::vector<std::string>& removeItems) {
        (void)items, (void)removeItems;
    }
    void handCellItem(ShowItemsIcon& icon) override { (void)icon; }
    virtual void startTimer() {}

    // ---- Table ----
    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    std::optional<double> heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(platform::ui::TableView&) override;

    // ---- Life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation to, double duration) override;
    void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;
    void viewDidUnload() override;
    std::string className() const override { return "FileManagerBaseController"; }

protected:
    // Selects the scroll target after a reload (and when a subclass comes on screen).
    void scrollToTableViewCell();
    void setTableViewSeparatorColor();
    void releaseObjectsFileBase();
    // Lists exactly these rows (a screen that lists something else than a folder).
    void setSections(std::vector<std::vector<std::string>> sections, std::optional<std::vector<std::string>> titles) {
        listing_.setSections(std::move(sections), std::move(titles));
    }
    // What the current listing shows the item at `path` as; none when it does not tell.
    virtual std::optional<FileUtil::ItemKind> listedItemKind(const std::string& path) const {
        return listing_.kindOf(path);
    }
    // Called before the listing is read again: each chosen item keeps what it is shown as now.
    void keepChosenKinds();
    // The anchors of range selection in icon mode.
    void setBeginSelectedIndex(std::optional<std::string> item) { beginSelectedIndex_ = std::move(item); }
    void setEndSelectedIndex(std::optional<std::string> item) { endSelectedIndex_ = std::move(item); }

private:
    std::shared_ptr<FileManagerBaseController> self();
    void fireWatcherReload();
    void choosePopoverEntry(int64_t index);

    // The rows: the folder's items (or the search's hits) in the chosen order.
    BrowserListing listing_;
    // Whether the listing may show the item at `path` to this screen; a lock that refuses it joins
    // withheldLocks_.
    bool isListable(const std::string& path, const AccessGate::Opened& opened);
    std::vector<AccessGate::Lock> givenLocks_;
    std::vector<AccessGate::Lock> withheldLocks_;
    bool hasListing_ = false;  // a listing existed before (the first read never posts the count)
    std::vector<std::string> passwordRows_;
    std::optional<std::vector<std::string>> searchArray_;
    std::vector<std::string> selectedRows_;
    std::map<std::string, FileUtil::ItemKind> chosenKinds_;  // of chosen items, as listed when chosen
    std::string folderpath_;
    std::string parentpath_;
    int displayType_ = kDisplayName;
    int transferType_ = 2;
    mutable platform::Mutex scrollMutex_;
    std::string scrollToValue_ PZ_GUARDED_BY(scrollMutex_);
    std::shared_ptr<DirectoryWatcher> docWatcher_;
    platform::RunLoop::TimerId timer_ PZ_GUARDED_BY(screenMutex_) = 0;
    std::optional<std::set<std::string>> fileterType_;
    bool isSearchResult_ = false;
    bool isNoContainsFolder_ = false;
    std::shared_ptr<IconImageLoader> imageLoader_;
    std::shared_ptr<platform::ui::SegmentedControl> segmentAllControl_;
    uint64_t fileNumber_ = 0;
    std::shared_ptr<platform::ui::Popover> titleViewPopover_;
    int showItemstype_ = 0;
    double imageDiffDistance_ = 0;
    uint64_t colsNumber_ = 1;
    std::optional<std::string> beginSelectedIndex_, endSelectedIndex_;
    platform::ui::InterfaceOrientation lastOrientation_ = platform::ui::InterfaceOrientation::Portrait;
    std::shared_ptr<platform::ui::Button> titleButton_;
    std::string titleText_;
    std::optional<std::string> fixedTitle_;
    // The screen's lock: the check timer and the thumbnail hand-off (never held while calling out).
    mutable platform::Mutex screenMutex_;
    platform::RunLoop::TimerId reloadTimer_ = 0;
    double firstChangeAt_ = 0, lastChangeAt_ = 0;
    platform::RunLoop::TimerId popoverTimer_ = 0;
};
