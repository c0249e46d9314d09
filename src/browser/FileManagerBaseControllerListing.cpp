// The listing engine's reload of its rows (BrowserListing reads and orders them) and the table's rows.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/StagingItems.h"
#include "Common/Utils/media/PictureUtil.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/text/DateUtil.h"
#include "Common/Utils/text/PathText.h"
#include "browser/FileManagerBaseController.h"
#include "browser/ShowItemsIconCell.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileStatus.h"
#include "platform/ui/views/TextMetrics.h"

namespace ui = platform::ui;

namespace {

bool isPad() { return platform::Device::idiom() == platform::UserInterfaceIdiom::Pad; }

bool holds(const std::vector<AccessGate::Lock>& locks, const AccessGate::Lock& lock) {
    return std::find(locks.begin(), locks.end(), lock) != locks.end();
}

}  // namespace

// ---- The locks the screen has opened ----

AccessGate::Opened FileManagerBaseController::openedLocks() const {
    // Built afresh on each call from the folder shown now plus the locks given to this screen, so
    // the answer follows a change of folder. Callers that test many paths take one copy first and
    // reuse it.
    AccessGate::Opened opened = AccessGate::Opened::wayTo(fullFolderPath());
    for (const auto& lock : givenLocks_) opened = opened.with(lock);
    return opened;
}

// A lock already held is not added twice. Rows that the lock kept out come back with the next
// configureSections, since nothing is reloaded here.
void FileManagerBaseController::giveLock(const AccessGate::Lock& lock) {
    if (!holds(givenLocks_, lock)) givenLocks_.push_back(lock);
}

// Gives full paths under the document directory, in the order of locksOn, for the locks this
// screen has yet to open. An empty result means that no password is left to ask for on the way to
// the path.
std::vector<std::string> FileManagerBaseController::unopenedLocks(const std::string& path) const {
    const AccessGate::Opened opened = openedLocks();
    std::vector<std::string> items;
    for (const auto& lock : AccessGate::locksOn(path))
        if (!opened.has(lock)) items.push_back(FileUtil::documentDirectory() + lock);
    return items;
}

std::vector<std::string> FileManagerBaseController::pageableFiles(std::vector<std::string> files,
                                                                  const std::string& opening) const {
    const AccessGate::Opened opened = openedLocks();
    // The file being opened stays in the list whatever its locks, so the pager can find its
    // starting page; its neighbours stay only if the opened locks reach them.
    std::erase_if(files,
                  [&](const std::string& path) { return path != opening && !AccessGate::mayReach(path, opened); });
    return files;
}

// Asked twice for a list row's picture: before loading starts in cellForRowAtIndexPath, and again
// when the loaded image arrives, because the locks may have changed in between.
bool FileManagerBaseController::mayShowPicture(const std::string& path) const {
    return AccessGate::mayReach(path, openedLocks());
}

// Besides answering, this collects in withheldLocks_ the unopened locks that keep items out of the
// list. configureSections clears that collection before a read and passes this test to the
// listing, so it describes the latest read.
bool FileManagerBaseController::isListable(const std::string& path, const AccessGate::Opened& opened) {
    if (AccessGate::mayList(path, opened)) return true;
    // A copy on its way to its place (a search may find what is in it) is no item to ask a
    // password for.
    if (StagingItems::isOnItsWay(path)) return false;
    // Every lock on it but its own (the last: a locked item is listed, and asks when opened).
    std::vector<AccessGate::Lock> locks = AccessGate::locksOn(path);
    // With locks [A, A/B] on an item that carries A/B itself, A alone remains to be noted. The
    // emptiness test matters because pop_back on an empty vector is undefined.
    if (AccessGate::hasOwnLock(path) && !locks.empty()) locks.pop_back();
    // Many items may share one lock, so a lock is noted once however many rows it hides.
    for (const auto& lock : locks)
        if (!opened.has(lock) && !holds(withheldLocks_, lock)) withheldLocks_.push_back(lock);
    return false;
}

// The kind remembered for a chosen row wins over the present listing, so a selected item keeps its
// kind even when the current rows no longer hold it.
std::optional<FileUtil::ItemKind> FileManagerBaseController::shownItemKind(const std::string& path) const {
    if (const auto it = chosenKinds_.find(path); it != chosenKinds_.end()) return it->second;
    return listedItemKind(path);
}

// Builds the new map aside, because shownItemKind still consults the old chosenKinds_ during the
// loop. Paths no longer selected drop out, and a selected path of unknown kind gets no entry.
void FileManagerBaseController::keepChosenKinds() {
    std::map<std::string, FileUtil::ItemKind> kept;
    for (const auto& path : selectedRows_)
        if (const auto kind = shownItemKind(path)) kept.emplace(path, *kind);
    chosenKinds_ = std::move(kept);
}

void FileManagerBaseController::configureSections() {
    // Must come before the listing is read again, so that the kinds of the chosen rows are taken
    // from what was known until now.
    keepChosenKinds();
    const BrowserListing::Arrangement arrangement{
        .order = displayType_, .ascending = isOrderAsc(), .grid = showItemstype_ == 1};
    withheldLocks_.clear();
    // One copy serves the whole read, so all rows are judged by the same set of locks.
    const AccessGate::Opened opened = openedLocks();
    auto listable = [this, &opened](const std::string& path) { return isListable(path, opened); };
    uint64_t count = 0;
    if (isSearchResult_) {
        // With no search results stored, the empty vector yields an empty list rather than the
        // folder's contents.
        count = listing_.readPaths(searchArray_.value_or(std::vector<std::string>{}), arrangement, listable);
    } else {
        searchArray_.reset();
        count = listing_.readFolder(fullFolderPath(),
                                    {.atRoot = parentpath_.empty(),
                                     .withoutFolders = isNoContainsFolder_,
                                     .extensions = fileterType_,
                                     .listable = listable},
                                    arrangement);
        // Compared before fileNumber_ is overwritten below. Going from 5 items to 6 tells the
        // parent folder, whose row shows a count; the first listing does not, nor does a reload
        // where one file replaced another and the count stayed 5. At the root there is no parent
        // to tell.
        if (hasListing_ && count != fileNumber_ && !parentpath_.empty())
            platform::NotificationCenter::defaultCenter().postNotification(kParentChangeNotification, parentpath_);
        fileNumber_ = count;
    }
    setCurrentTitle(count);
    hasListing_ = true;
}

// ---- Items ----

void FileManagerBaseController::checkFilesExistsAndRemove(std::vector<std::string>& paths) {
    // Walks from the end so that an erase shifts only entries already checked. The test precedes
    // the decrement: three paths visit 2, 1, 0, and an empty list never enters the loop, though
    // size_t cannot go below zero.
    for (size_t i = paths.size(); i-- > 0;) {
        if (!platform::FileStatus::exists(paths[i])) paths.erase(paths.begin() + std::ptrdiff_t(i));
    }
}

// With isCreate the first argument is a name inside the folder shown; without it, the argument is
// used as the path itself.
bool FileManagerBaseController::isExists(const std::string& nameOrPath, bool isCreate) const {
    const std::string path = isCreate ? fullFolderPath() + "/" + nameOrPath : nameOrPath;
    return platform::FileStatus::exists(path);
}

bool FileManagerBaseController::isDirectory(const std::string& path) { return FileUtil::isDirectoryFileType(path); }

// Segments 0 to 3 are taken as the display type directly; others, such as -1 or 4, fall back to
// kDisplayName.
void FileManagerBaseController::loadFileDisplayType(int64_t segmentIndex) {
    displayType_ = (segmentIndex >= 0 && segmentIndex <= 3) ? int(segmentIndex) : kDisplayName;
}

void FileManagerBaseController::segmentAction(ui::SegmentedControl& sender) {
    {
        // The lock covers the change of order only: the reload below takes it again (stopTimer).
        platform::MutexLock lock(screenMutex_);
        loadFileDisplayType(sender.selectedSegmentIndex());
    }
    // The direction has to be settled before the reload, which hands both displayType_ and
    // isOrderAsc() to the listing.
    setDefaultAsc();
    reloadData();
}

// ---- Reloads ----

void FileManagerBaseController::reloadData() {
    // When hopToMain takes the call over, this one returns at once and the whole body runs later
    // on the main thread. A caller on another thread therefore cannot count on new rows when
    // reloadData returns.
    if (platform::hopToMain([this] { reloadData(); })) return;
    stopTimer();
    auto t = tableView();
    if (t) {
        // Scrolling and selection stay off while the sections behind the table's index paths are
        // replaced, and come back once the table has reloaded.
        t->setScrollEnabled(false);
        t->setAllowsSelection(false);
    }
    setTableViewSeparatorColor();
    // Has to precede the table's reloadData, as the row and section callbacks answer from
    // listing_. It runs without a table too, which keeps the listing and title current.
    configureSections();
    if (t) {
        t->reloadData();
        t->setScrollEnabled(true);
        if (showItemstype_ != 1) t->setSeparatorStyle(1);
        t->setAllowsSelection(true);
    }
    // Comes last because it selects a row by its new position, which the table must already know.
    scrollToTableViewCell();
}

// Redraws the rows already in listing_ without reading the folder. The column count is renewed
// first, since the grid's row count is divided by it.
void FileManagerBaseController::reloadTableOnly() {
    if (platform::hopToMain([this] { reloadTableOnly(); })) return;
    stopTimer();
    initColsNumber();
    if (tableView()) tableView()->reloadData();
}

// The lightest of the three reloads: the listing, the timer and the column count are left alone.
void FileManagerBaseController::reloadTableView() {
    if (platform::hopToMain([this] { reloadTableView(); })) return;
    if (tableView()) tableView()->reloadData();
}

void FileManagerBaseController::loadFilesFromPath(const std::string& relativePath) {
    folderpath_ = FileUtil::getFileName(relativePath);
    // An empty path leaves parentpath_ empty, which configureSections takes as the root.
    parentpath_ = relativePath.empty() ? std::string() : FileUtil::getFileDirectory(relativePath);
    reloadData();
}

void FileManagerBaseController::scrollToTableViewCell() {
    if (platform::hopToMain([this] { scrollToTableViewCell(); })) return;
    const std::string target = scrollToValue();
    if (target.empty()) return;
    // Cleared before the search, so the request works once: a target missing from the rows is
    // dropped and cannot make a later reload jump.
    setScrollToValue({});
    auto t = tableView();
    const auto& sections = listing_.sections();
    for (size_t s = 0; t && s < sections.size(); ++s) {
        const auto& rows = sections[s];
        auto it = std::find(rows.begin(), rows.end(), target);
        if (it == rows.end()) continue;
        const int64_t n = it - rows.begin();
        // In the grid a table row holds colsNumber_ items. With 4 columns, item 3 gives (3 + 4) /
        // 4 - 1 = 0 and item 4 gives (4 + 4) / 4 - 1 = 1. colsNumber_ must not be zero.
        const int64_t row = showItemstype_ == 1 ? (n + int64_t(colsNumber_)) / int64_t(colsNumber_) - 1 : n;
        t->selectRowAtIndexPath({int64_t(s), row}, false, ui::ScrollPosition::Middle);
        setEditing(false, false);
        break;
    }
}

// ---- Table ----

int64_t FileManagerBaseController::numberOfSectionsInTableView(ui::TableView&) {
    return int64_t(listing_.sections().size());
}

int64_t FileManagerBaseController::numberOfRowsInSection(ui::TableView&, int64_t section) {
    const auto& sections = listing_.sections();
    // The sign is tested before the cast, since a negative section would turn into a huge size_t.
    if (section < 0 || size_t(section) >= sections.size()) return 0;
    const uint64_t count = sections[size_t(section)].size();
    // Rounds up so that a part-filled last row counts: 9 items in 4 columns give 12 / 4 = 3 rows,
    // 8 give 11 / 4 = 2, and none give 0.
    if (showItemstype_ == 1) return int64_t((count + colsNumber_ - 1) / colsNumber_);
    return int64_t(count);
}

std::optional<std::string> FileManagerBaseController::titleForHeaderInSection(ui::TableView&, int64_t section) {
    const auto& titles = listing_.titles();
    // Headers vanish while the search bar has the focus, and sectionIndexTitlesForTableView
    // applies the same condition so that headers and index go together.
    if (!titles || isSearchBarFirstResponser() || section < 0 || size_t(section) >= titles->size()) return std::nullopt;
    return (*titles)[size_t(section)];
}

std::vector<std::string> FileManagerBaseController::sectionIndexTitlesForTableView(ui::TableView&) {
    const auto& titles = listing_.titles();
    if (!titles || isSearchBarFirstResponser()) return {};
    return *titles;
}

ui::Font FileManagerBaseController::textLabelFont() {
    if (!isPad()) return ui::Font::boldSystemFont(16);
    return ui::Font::boldSystemFont(view()->bounds().width() < 480 ? 15 : 18);
}

ui::Font FileManagerBaseController::detailLabelFont() {
    if (!isPad()) return ui::Font::systemFont(14);
    return ui::Font::systemFont(view()->bounds().width() < 480 ? 14 : 16);
}

std::optional<double> FileManagerBaseController::heightForRowAtIndexPath(ui::TableView& table,
                                                                         const ui::IndexPath& ip) {
    if (showItemstype_ == 1) return imageDiffDistance_ + 90;
    // Measures the same text and font that the cell uses, in the width left for the label: a
    // 320-point table leaves 160 when ordered by type and 180 otherwise. Changing the label's text
    // or font in one place means changing it here too.
    const double width = table.bounds().width() - (displayType_ == kDisplayType ? 160 : 140);
    return ui::TextMetrics::sizeOfText(getTextLabelText(getItem(ip)), textLabelFont(), width).height + 24;
}

std::string FileManagerBaseController::getTextLabelText(const std::string& path) const {
    const std::string name = FileUtil::getFileName(path);
    // Search results can come from different subfolders, so the folder relative to the one shown
    // follows the name; an item lying directly in it gets "/".
    if (!isSearchResult_) return name;
    const std::string rel = FileUtil::getRelativePath(path, fullFolderPath());
    std::string folder = FileUtil::getFileDirectory(rel);
    if (folder.empty()) folder = "/";
    return name + " " + folder;
}

std::string FileManagerBaseController::shortTimeString(const std::optional<platform::Date>& date) {
    return DateUtil::shortTimeString(date);
}

void FileManagerBaseController::handleCell(ui::TableViewCell& cell, bool isDir, const std::string&) {
    cell.setAccessoryType(isDir ? ui::AccessoryType::None
                                : static_cast<ui::AccessoryType>(BaseUIViewController::tableAccessoryDetailType()));
}

std::shared_ptr<ui::TableViewCell> FileManagerBaseController::createTableViewCell(ui::TableView& table,
                                                                                  const std::string& identifier) {
    // A reused cell returns as it was, so only settings common to all rows belong below;
    // cellForRowAtIndexPath fills in what differs by row.
    if (auto cell = table.dequeueReusableCellWithIdentifier(identifier)) return cell;
    auto cell = ui::TableViewCell::create(ui::CellStyle::Subtitle, identifier);
    cell->setAccessoryType(ui::AccessoryType::None);
    // Zero means no line limit, so a long name wraps into the height that heightForRowAtIndexPath
    // measured for it.
    cell->textLabel()->setNumberOfLines(0);
    cell->textLabel()->setLineBreakMode(0);  // by words
    cell->textLabel()->setFont(textLabelFont());
    if (cell->detailTextLabel()) cell->detailTextLabel()->setFont(detailLabelFont());
    return cell;
}

std::shared_ptr<ui::TableViewCell> FileManagerBaseController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                    const ui::IndexPath& ip) {
    if (showItemstype_ == 1) {
        auto paths = assetsForIndexPath(ip);
        std::weak_ptr<IShowItemsIcon> delegate = std::static_pointer_cast<FileManagerBaseController>(
            std::static_pointer_cast<AppTableViewController>(shared_from_this()));
        if (auto reused = std::dynamic_pointer_cast<ShowItemsIconCell>(
                table.dequeueReusableCellWithIdentifier(ShowItemsIconCell::kReuseIdentifier))) {
            // Only the tiles' paths are renewed here; the delegate was handed over when the cell
            // was created.
            reused->setAssets(paths);
            return reused;
        }
        return ShowItemsIconCell::create(paths, ShowItemsIconCell::kReuseIdentifier, delegate);
    }
    auto cell = createTableViewCell(table, kCellIdentifier);
    const std::string path = getItem(ip);
    // A reused cell still carries another item's picture and detail. Clearing them first matters
    // most for the early return below, which sets neither.
    cell->imageView()->setImage({});
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText({});
    cell->textLabel()->setText(getTextLabelText(path));
    const auto found = platform::FileStatus::entry(path);
    if (!found) {
        cell->setAccessoryType(ui::AccessoryType::None);
        return cell;  // no detail and no accessory for an item that cannot be read
    }
    const struct stat& st = *found;
    const bool isDir = S_ISDIR(st.st_mode);
    // Joins whole seconds and nanoseconds: 10 s and 500000000 ns become 10.5.
    const auto modified =
        platform::Date::dateWithTimeIntervalSince1970(double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9);
    std::string detail;
    if (isDir) {
        detail = shortTimeString(modified) + " (" + std::to_string(FileUtil::getFileCountInDirectory(path)) + ")";
        cell->imageView()->setImage(ui::ImageRef::named("Folder.png"));
    } else {
        detail = FileUtil::formatSize(uint64_t(st.st_size)) + "-" + shortTimeString(modified);
        cell->imageView()->setCornerRadius(5);
        cell->imageView()->setClipsToBounds(true);
        const std::string ext = PathText::lowerExtension(path);
        // A picture a lock keeps from this screen shows its type, as a locked folder's row shows
        // the plain folder: nothing of it is read or drawn.
        if (USupportFile::isSystemPreviewByExtension(ext) && mayShowPicture(path)) {
            // Stands in until the loader reports to onIconImageLoadFinisehd, which looks the row
            // up again by path because it may have moved by then.
            cell->imageView()->setImage(ui::ImageRef::named("Placeholder.png"));
            imageLoader_->loadImage(
                path, ip,
                std::weak_ptr<IconImageLoadDelegate>(std::static_pointer_cast<FileManagerBaseController>(
                    std::static_pointer_cast<AppTableViewController>(shared_from_this()))));
        } else {
            cell->imageView()->setImage(ui::ImageRef::named(PictureUtil::getFileTypeImageNameByExtension(ext)));
        }
    }
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText(detail);
    handleCell(*cell, isDir, path);
    isSelectedTableViewCell(*cell, ip, path);
    return cell;
}

void FileManagerBaseController::onIconImageLoadFinisehd(const std::string& path, const ui::IndexPath& ip,
                                                        const platform::Image& image) {
    // The posted block holds a weak pointer, so a pending picture does not keep a closed screen
    // alive. screenMutex_ is held for the posting; the block itself does not take it.
    std::weak_ptr<FileManagerBaseController> weak = std::static_pointer_cast<FileManagerBaseController>(
        std::static_pointer_cast<AppTableViewController>(shared_from_this()));
    platform::MutexLock lock(screenMutex_);
    platform::RunLoop::main().post([weak, path, ip, image] {
        auto s = weak.lock();
        if (!s || !s->tableView()) return;
        // A list row's picture that arrives after the switch to icon mode has no row to go to
        // (the grid's rows hold tiles, which get their own pictures).
        if (s->showItemstype() == 1) return;
        // The index path dates from the request. If another item sits there now, the row is found
        // by path, and an item gone from the list gives no row and ends the work.
        std::optional<ui::IndexPath> at = ip;
        if (s->getItem(ip) != path) at = s->findItemByFilePath(path);  // the rows moved meanwhile
        // Locked since it was asked for: it is not shown.
        if (!at || !s->mayShowPicture(path)) return;
        auto cell = s->tableView()->cellForRowAtIndexPath(*at);
        if (!cell) return;  // not on screen: dropped
        const double scale = platform::Device::screenScale();
        // The limit is in pixels: at scale 2 it is twice kRowThumbnailPoints. The width alone
        // decides, and an image no wider than the limit is used unscaled.
        const double side = kRowThumbnailPoints * scale;
        platform::Image shown =
            image.size().width > side ? UIImageCategory::resizedImage(image, {side, side}, 3) : image;
        cell->imageView()->setImage({{}, std::make_shared<const platform::Image>(shown), shown.size(), {}});
    });
}
