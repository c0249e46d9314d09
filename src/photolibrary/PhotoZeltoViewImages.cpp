#include "photolibrary/PhotoZeltoViewImages.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <thread>
#include <unordered_set>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "browser/BrowserServices.h"
#include "browser/FileManagerJob.h"
#include "photolibrary/ELCAssetCell.h"
#include "photolibrary/PhotoZeltoManager.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Orientation.h"
#include "platform/ui/views/SegmentedControl.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;

namespace {

constexpr const char* kLogClass = "PhotoZeltoViewImages";

bool isAlbumMedia(const std::string& name) {
    static const char* const kTypes[] = {"mp4", "mov", "m4v", "3gp",  "jpg", "jpeg", "bmp",
                                         "gif", "ico", "png", "tiff", "tif", "heic"};
    std::string ext = FileUtil::getFileExtension(name);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return ext == t; });
}

bool isPad() { return platform::Device::idiom() == platform::UserInterfaceIdiom::Pad; }

// Lets go of tiles a batch a turn of the main loop, as they came: the last reference to each (a
// view with its subviews) goes on the main thread, and no turn ends thousands of them at once.
void releaseInTurns(std::shared_ptr<std::vector<std::shared_ptr<ELCAsset>>> tiles) {
    if (tiles->empty()) return;
    platform::RunLoop::main().post([tiles] {
        tiles->resize(tiles->size() - std::min<size_t>(tiles->size(), 1024));
        releaseInTurns(tiles);
    });
}

}  // namespace

std::shared_ptr<PhotoZeltoViewImages> PhotoZeltoViewImages::self() {
    return std::static_pointer_cast<PhotoZeltoViewImages>(selfController());
}

std::shared_ptr<FileManagerController> PhotoZeltoViewImages::createFileManager() {
    auto grid = PhotoZeltoViewImages::instance();
    handDownPickerValues(*grid);
    return grid;
}

// ---- Life cycle ----

void PhotoZeltoViewImages::viewDidLoad() {
    initColsNumber();
    PhotoFileManagerController::viewDidLoad();
    setShowItemstype(0);
    leftIn_ = interfaceOrientation();
    if (auto t = tableView()) {
        t->setSeparatorStyle(0);
        t->setAllowsSelection(false);
        t->setAllowsSelectionDuringEditing(false);
        t->setBackgroundColor(platform::Color::blackColor());
        countLabel_ = ELCAssetGrid::makeCountFooter(*t, view()->bounds().width(), kCountLabelTag);
    }
    setNumberDisplay();
    if (isPickerScreen()) {
        if (isPickDirectory()) {
            setRightButtonChooseItem();
        } else {
            navigationItem().setRightBarButtonItem(nullptr);
            setEditing(true, false);
        }
    }
    setNavTitle();
}

void PhotoZeltoViewImages::viewWillAppear(bool animated) {
    if (ui::isLandscape(interfaceOrientation()) != ui::isLandscape(leftIn_)) reloadTableOnly();
    PhotoFileManagerController::viewWillAppear(animated);
    loadThumbNoti();
}

void PhotoZeltoViewImages::viewWillDisappear(bool animated) {
    PhotoFileManagerController::viewWillDisappear(animated);
    leftIn_ = interfaceOrientation();
    cancelThread();
    // The thumbnails still to be made go with the job; they are asked again when the grid returns.
    if (thumbRun_) {
        endThumbnails();
        thumbnails_.cancelAll();
        if (listingPending_) startListing(beginListing());  // the cancel took the listing too
    }
}

void PhotoZeltoViewImages::willRotateToInterfaceOrientation(ui::InterfaceOrientation to, double duration) {
    PhotoFileManagerController::willRotateToInterfaceOrientation(to, duration);
    initColsNumber();
}

void PhotoZeltoViewImages::didRotateFromInterfaceOrientation(ui::InterfaceOrientation from) {
    PhotoFileManagerController::didRotateFromInterfaceOrientation(from);
    reloadTableOnly();
}

// ---- Layout ----

void PhotoZeltoViewImages::initColsNumber() { ELCAssetGrid::columnsForScreen(cols_, gap_); }

// ---- Listing ----

std::vector<PhotoZeltoViewImages::ListedItem> PhotoZeltoViewImages::listAlbum(
    const ListingRequest& request, const std::function<void(std::vector<ListedItem>)>& head) {
    struct Entry {
        std::string path;
        int64_t modified = 0;
        uint64_t size = 0;
    };
    std::vector<Entry> folders, files;
    const bool byDetails = request.displayType == kDisplayDate || request.displayType == kDisplaySize;
    std::error_code ec;
    for (fs::directory_iterator it(request.folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The entry's own type as the folder read gave it: asking the file system per entry took
        // most of the listing of a large album. A link is neither a folder nor a picture here.
        std::error_code sec;
        if (it->is_symlink(sec) || sec) continue;
        Entry e{it->path().string()};
        if (it->is_directory(sec)) {
            folders.push_back(e);
        } else if (it->is_regular_file(sec) && isAlbumMedia(it->path().filename().string())) {
            // Only the date and size orders read the files' details.
            if (byDetails) {
                if (const auto s = platform::FileStatus::entry(e.path)) {
                    e.modified = int64_t(s->st_mtim.tv_sec) * 1000000000 + s->st_mtim.tv_nsec;
                    e.size = uint64_t(s->st_size);
                }
            }
            files.push_back(e);
        }
    }
    // Folders by path (capitals first). Files in the requested order; equal dates or sizes by path,
    // and the descending name order reverses only the files. Paths differ, so one comparison gives
    // the whole order and a partial sort the same first items as a full one.
    auto byPath = [](const Entry& a, const Entry& b) { return a.path < b.path; };
    std::sort(folders.begin(), folders.end(), byPath);
    const bool asc = request.asc;
    const int64_t type = request.displayType;
    auto order = [asc, type](const Entry& a, const Entry& b) {
        if (type == kDisplayDate && a.modified != b.modified)
            return asc ? a.modified < b.modified : a.modified > b.modified;
        if (type == kDisplaySize && a.size != b.size) return asc ? a.size < b.size : a.size > b.size;
        if (type != kDisplayDate && type != kDisplaySize && !asc) return b.path < a.path;
        return a.path < b.path;
    };
    auto itemsOf = [&](size_t folderCount, size_t fileCount, bool take) {
        std::vector<ListedItem> items;
        items.reserve(folderCount + fileCount);
        for (size_t i = 0; i < folderCount; ++i)
            items.push_back({take ? std::move(folders[i].path) : folders[i].path, true});
        for (size_t i = 0; i < fileCount; ++i)
            items.push_back({take ? std::move(files[i].path) : files[i].path, false});
        return items;
    };
    size_t sorted = 0;  // the files already in their place
    if (head && folders.size() + files.size() > kFirstListingBatch) {
        // The first screen's worth goes ahead, before the rest of the album is put in order.
        const size_t headFolders = std::min(folders.size(), kFirstListingBatch);
        sorted = kFirstListingBatch - headFolders;
        std::partial_sort(files.begin(), files.begin() + ptrdiff_t(sorted), files.end(), order);
        head(itemsOf(headFolders, sorted, false));
    }
    std::sort(files.begin() + ptrdiff_t(sorted), files.end(), order);
    return itemsOf(folders.size(), files.size(), true);
}

PhotoZeltoViewImages::ListingRequest PhotoZeltoViewImages::beginListing() {
    if (!listingPending_) platform::ui::ContentLoading::begin();
    listingPending_ = true;
    return {++listingGeneration_, fullFolderPath(), displayType(), isOrderAsc(), !listedBefore_};
}

void PhotoZeltoViewImages::configureSections() {
    setBeginSelectedIndex(std::nullopt);
    setEndSelectedIndex(std::nullopt);
    setSections({}, std::nullopt);
    startListing(beginListing());
}

void PhotoZeltoViewImages::startListing(const ListingRequest& request) {
    // Ahead of every thumbnail; a listing asked for again before this one started replaces it.
    thumbnails_.add(
        [weak = platform::weakSelf(this), request] {
            if (platform::Thread::current()->isCancelled()) return;
            listAndDeliver(weak, request);
        },
        std::numeric_limits<int>::max(), "listing");
}

void PhotoZeltoViewImages::listAndDeliver(const std::weak_ptr<PhotoZeltoViewImages>& grid,
                                          const ListingRequest& request) {
    size_t handed = 0;
    std::function<void(std::vector<ListedItem>)> head;
    if (request.headFirst)
        head = [&](std::vector<ListedItem> items) {
            handed = items.size();
            deliverListing(grid, request, std::move(items), 0, false);
        };
    auto items = listAlbum(request, head);
    deliverListing(grid, request, std::move(items), handed, true);
}

void PhotoZeltoViewImages::deliverListing(const std::weak_ptr<PhotoZeltoViewImages>& grid,
                                          const ListingRequest& request, std::vector<ListedItem> items, size_t at,
                                          bool complete) {
    auto listing = std::make_shared<const std::vector<ListedItem>>(std::move(items));
    platform::performOnMain(
        [grid, generation = request.generation, listing, at, complete] {
            if (auto s = grid.lock()) s->applyListingBatch(generation, listing, at, complete);
        },
        false);
}

std::shared_ptr<ELCAsset> PhotoZeltoViewImages::keptTile(size_t i, const ListedItem& item) const {
    const auto& before = listedBefore_ ? elcAssets_ : overtaken_;
    std::shared_ptr<ELCAsset> tile;
    if (i < before.size() && before[i]->filepath() == item.path) tile = before[i];
    else if (auto it = previous_.find(item.path); it != previous_.end()) tile = it->second;
    return tile && tile->isDirectory() == item.isDirectory ? tile : nullptr;
}

void PhotoZeltoViewImages::applyListingBatch(uint64_t generation,
                                             const std::shared_ptr<const std::vector<ListedItem>>& listing, size_t at,
                                             bool complete) {
    if (generation != listingGeneration_) return;  // a newer listing was asked for meanwhile
    // A batch a turn of the main loop: the first fills the first screen of the largest screen, the
    // others keep each turn short. A first batch handed ahead is taken whole.
    constexpr size_t kBatch = 1024;
    const bool first = at == 0;
    const size_t end =
        complete ? std::min(listing->size(), at + (first ? kFirstListingBatch : kBatch)) : listing->size();
    const bool last = complete && end == listing->size();
    // The first listing shows each batch as it comes; a later one replaces the shown tiles whole.
    const bool showAsItComes = !listedBefore_;
    auto again = [&](size_t from) {
        // Queued behind what is waiting, not run inline: performOnMain on the main thread would run
        // every batch in this same turn.
        platform::RunLoop::main().post([weak = platform::weakSelf(this), generation, listing, from, complete] {
            if (auto s = weak.lock()) s->applyListingBatch(generation, listing, from, complete);
        });
    };
    if (preparedGeneration_ != generation) {  // the listing's first turn
        preparedGeneration_ = generation;
        previous_.clear();
        previousIndexed_ = 0;
        listedPaths_.clear();
        incoming_.clear();
        incomingVideos_ = incomingFolders_ = 0;
        if (showAsItComes) {
            overtaken_ = std::move(elcAssets_);
            elcAssets_.clear();
            videoNumber_ = folderNumber_ = 0;
        }
    }
    // A tile that is not where it was is looked up by path: the shown tiles are indexed first, a
    // batch a turn (a first batch handed ahead, with the rest of the listing queued behind it, at once).
    const auto& before = showAsItComes ? overtaken_ : elcAssets_;
    if (previousIndexed_ < before.size()) {
        bool moved = false;
        for (size_t i = at; i < end && !moved; ++i)
            moved = i >= before.size() || before[i]->filepath() != (*listing)[i].path;
        if (moved) {
            const size_t stop = complete ? std::min(before.size(), previousIndexed_ + kBatch) : before.size();
            for (; previousIndexed_ < stop; ++previousIndexed_)
                previous_.emplace(before[previousIndexed_]->filepath(), before[previousIndexed_]);
            if (previousIndexed_ < before.size()) return again(at);
        }
    }
    auto& into = showAsItComes ? elcAssets_ : incoming_;
    std::weak_ptr<ELcAssetCellProtocol> delegate = std::static_pointer_cast<ELcAssetCellProtocol>(self());
    const auto& rows = selectedRows();
    std::unordered_set<std::string_view> chosen;
    if (!rows.empty()) chosen.insert(rows.begin(), rows.end());
    for (size_t i = at; i < end; ++i) {
        const ListedItem& item = (*listing)[i];
        std::shared_ptr<ELCAsset> tile = keptTile(i, item);
        if (tile) {
            if (item.isDirectory) tile->updateDirectoryTitle();
        } else {
            tile = ELCAsset::createWithFilePath(item.path, item.isDirectory, delegate);
        }
        if (item.isDirectory) ++incomingFolders_;
        else if (UAudioCommonUtil::isVideo(item.path)) ++incomingVideos_;
        tile->setSelected(chosen.count(item.path) > 0);
        listedPaths_.insert(tile->filepath());
        into.push_back(std::move(tile));
    }
    if (showAsItComes) {
        videoNumber_ = incomingVideos_;
        folderNumber_ = incomingFolders_;
    }
    if (last) return finishListing();
    if (showAsItComes && tableView()) tableView()->reloadData();
    if (complete) again(end);
}

void PhotoZeltoViewImages::finishListing() {
    if (listingPending_) platform::ui::ContentLoading::end();
    listingPending_ = false;
    auto dropped = std::make_shared<std::vector<std::shared_ptr<ELCAsset>>>(std::move(overtaken_));
    overtaken_.clear();
    if (listedBefore_) {
        elcAssets_.swap(incoming_);
        videoNumber_ = incomingVideos_;
        folderNumber_ = incomingFolders_;
        *dropped = std::move(incoming_);
    }
    incoming_.clear();
    previous_.clear();
    previousIndexed_ = 0;
    releaseInTurns(std::move(dropped));
    const uint64_t count = elcAssets_.size();
    if (listedBefore_ && count != itemNumber_ && !folderpath().empty())
        platform::NotificationCenter::defaultCenter().postNotification(kParentChangeNotification, parentpath());
    itemNumber_ = count;
    listedBefore_ = true;
    // The selection keeps what is still listed, looked up in the listing's paths: a search through
    // the selection per tile grew with the square of the album's size when all of it was selected.
    auto& rows = selectedRows();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const std::string& p) { return !listedPaths_.count(p); }),
               rows.end());
    listedPaths_.clear();
    if (tableView()) tableView()->reloadData();
    setNumberDisplay();
    setNavTitle();
    if (std::exchange(thumbnailsWanted_, false)) loadThumbNoti();
}

std::optional<size_t> PhotoZeltoViewImages::indexOf(const std::string& path) const {
    for (size_t i = 0; i < elcAssets_.size(); ++i)
        if (elcAssets_[i]->filepath() == path) return i;
    return std::nullopt;
}

std::vector<std::shared_ptr<ELCAsset>> PhotoZeltoViewImages::assetsForIndexPath(const ui::IndexPath& ip) const {
    return ELCAssetGrid::tilesOfRow(elcAssets_, ip.row, cols_);
}

void PhotoZeltoViewImages::reloadData() {
    if (!platform::RunLoop::isMainThread()) {
        runReport([this] { reloadData(); });
        return;
    }
    PhotoFileManagerController::reloadData();
    setNumberDisplay();
    setNavTitle();
}

void PhotoZeltoViewImages::reloadTableOnly() {
    if (!platform::RunLoop::isMainThread()) {
        runReport([this] { reloadTableOnly(); });
        return;
    }
    initColsNumber();
    if (tableView()) tableView()->reloadData();
}

// ---- Table ----

int64_t PhotoZeltoViewImages::numberOfRowsInSection(ui::TableView&, int64_t section) {
    if (section != 0) return 0;
    return ELCAssetGrid::numberOfRows(elcAssets_.size(), cols_);
}

std::shared_ptr<ui::TableViewCell> PhotoZeltoViewImages::cellForRowAtIndexPath(ui::TableView& table,
                                                                               const ui::IndexPath& ip) {
    auto tiles = assetsForIndexPath(ip);
    if (auto row = std::dynamic_pointer_cast<ELCAssetCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier))) {
        row->setAssets(std::move(tiles));
        return row;
    }
    return ELCAssetCell::create(std::move(tiles), kCellIdentifier,
                                std::static_pointer_cast<ELcAssetCellProtocol>(self()));
}

// ---- Selection ----

void PhotoZeltoViewImages::checkCurrentCell(ELCAsset& tile) {
    if (isCheckingAll_) return;
    auto& rows = selectedRows();
    const std::string& path = tile.filepath();
    if (tile.selected()) {
        setBeginSelectedIndex(path);
        setEndSelectedIndex(std::nullopt);
        if (std::find(rows.begin(), rows.end(), path) == rows.end()) rows.push_back(path);
    } else {
        setBeginSelectedIndex(std::nullopt);
        setEndSelectedIndex(std::nullopt);
        rows.erase(std::remove(rows.begin(), rows.end(), path), rows.end());
    }
    setNavTitle();
    setToolbarItems();
}

void PhotoZeltoViewImages::handELCAsset(ELCAsset& tile) {
    // Choosing sources, a folder is opened by holding it (a tap selects it).
    if (isPickerScreen() && !isPickDirectory() && tile.isDirectory()) return viewCurrentCell(tile);
    if (!isCanEdit()) return;
    if (!isEditing()) setEditing(true, false);
    const auto anchorAt = beginSelectedIndex() ? indexOf(*beginSelectedIndex()) : std::nullopt;
    if (!anchorAt) setBeginSelectedIndex(std::nullopt);  // an anchor no longer listed is no anchor
    if (!ELCAssetGrid::pressRange(elcAssets_, anchorAt, tile)) return;
    setEndSelectedIndex(std::nullopt);
    setBeginSelectedIndex(tile.filepath());
}

void PhotoZeltoViewImages::allSelectTiles() {
    auto b = toolButton(kAllSelectItem);
    if (!b) return;
    const bool wasAll = b->tag() == kAllSelectedTag;
    b->setTag(wasAll ? kNotAllSelectedTag : kAllSelectedTag);
    b->setImage(ControlUtil::bundleImage(wasAll ? "SelectAll.png" : "DeselectAll.png"));
    toolDictionary().at(kAllSelectItem)->setTag(b->tag());
    if (!wasAll && !isEditing()) setEditing(true, false);
    checkAll(!wasAll);
}

void PhotoZeltoViewImages::checkAll(bool on) {
    isCheckingAll_ = true;
    auto& rows = selectedRows();
    rows.clear();
    setBeginSelectedIndex(std::nullopt);
    setEndSelectedIndex(std::nullopt);
    for (auto& t : elcAssets_) {
        t->setOverlayViewVisible(on);
        if (on) rows.push_back(t->filepath());
    }
    setNavTitle();
    setToolbarItems();
    isCheckingAll_ = false;
}

void PhotoZeltoViewImages::setEditing(bool editing, bool animated) {
    PhotoFileManagerController::setEditing(editing, animated);
    if (!editing) {
        for (auto& t : elcAssets_) t->setSelected(false);
        if (auto b = toolButton(kAllSelectItem); b && b->tag() == kAllSelectedTag) {
            b->setTag(kNotAllSelectedTag);
            b->setImage(ControlUtil::bundleImage("SelectAll.png"));
        }
        setNavTitle();
    }
    setBeginSelectedIndex(std::nullopt);
    setEndSelectedIndex(std::nullopt);
}

void PhotoZeltoViewImages::setToolItemsEnabled() {
    if (toolbarItems() != toolEditArray()) return;
    if (auto it = toolDictionary().find(kEditItem); it != toolDictionary().end())
        it->second->setEnabled(selectedRows().size() == 1);
}

// ---- Opening ----

void PhotoZeltoViewImages::viewCurrentCell(ELCAsset& tile) {
    if (isPickerScreen() && !tile.isDirectory()) return;  // inside the picker only folders open
    const std::string path = tile.filepath();
    std::vector<std::string> locked;
    if (tile.isDirectory() && !FileManagerUtil::getFilePassword(path).value_or("").empty()) locked.push_back(path);
    std::weak_ptr<PhotoZeltoViewImages> weak = self();
    openGate(kOpenTag, {path}, std::move(locked), [weak, path] {
        if (auto s = weak.lock()) s->openDiretory(path);
    });
}

void PhotoZeltoViewImages::openDiretory(const std::string& path) {
    selectedRows().clear();
    const auto at = indexOf(path);
    if (!at) return;
    if (elcAssets_[*at]->isDirectory()) {
        auto nav = navigationController();
        if (!nav) return;
        auto grid = createFileManager();
        grid->setFileterType(fileterType());
        grid->setFolder(fullRelativePath() + "/" + FileUtil::getFileName(path));
        nav->pushViewController(grid, true);
        return;
    }
    PictureViewerRequest request;
    request.currentItem = path;
    for (auto& t : elcAssets_)
        if (!t->isDirectory()) request.items.push_back(t->filepath());
    request.displayType = displayType();
    auto media = BrowserServices::media();
    auto viewer = media ? media->createPictureViewer(request) : nullptr;
    if (!viewer) return notAvailable("PictureViewer");
    presentScreen(viewer, false, false);
}

// ---- Thumbnails ----

// One run of the thumbnail job: what the pool's tasks share with the job that waits for them and
// with the main thread. Thread-safe.
struct AlbumThumbnailRun {
    platform::Mutex mutex;
    std::condition_variable ended;              // a task ended
    size_t remaining PZ_GUARDED_BY(mutex) = 0;  // tasks queued and not yet ended
    std::atomic<bool> cancelled{false};
    // Made and waiting for the main thread: one hand-off at a time is queued, and it takes all
    // made until it runs (the workers never wait for the main thread).
    std::vector<std::pair<std::weak_ptr<ELCAsset>, platform::Image>> made PZ_GUARDED_BY(mutex);
    std::vector<std::string> madePaths PZ_GUARDED_BY(mutex);
    uint64_t finished PZ_GUARDED_BY(mutex) = 0;  // items done since the last hand-off, with or without a picture

    // One item done; answers whether a hand-off must be queued for it.
    bool add(const std::string& path, std::weak_ptr<ELCAsset> tile, platform::Image image) {
        platform::MutexLock lock(mutex);
        const bool firstWaiting = finished == 0;
        if (image) made.emplace_back(std::move(tile), std::move(image));
        madePaths.push_back(path);
        ++finished;
        return firstWaiting;
    }
    void taskEnded() {
        platform::MutexLock lock(mutex);
        if (remaining > 0) --remaining;
        ended.notify_all();
    }
    void cancel() {
        cancelled = true;
        platform::MutexLock lock(mutex);
        ended.notify_all();
    }
};

namespace {

// Priorities in the grid's pool: the listing first, then the thumbnails of tiles on screen (the
// pool takes the one asked for last first), then the others in the album's order.
constexpr int kVisiblePriority = 1;

std::string thumbnailKey(const std::string& path) { return "thumb " + path; }

}  // namespace

PhotoZeltoViewImages::PhotoZeltoViewImages()
    : thumbnails_("album thumbnail", std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 2, 4)) {}

PhotoZeltoViewImages::~PhotoZeltoViewImages() {
    if (listingPending_) platform::ui::ContentLoading::end();
    if (thumbRun_) thumbRun_->cancel();
    thumbnails_.endJobs();
}

void PhotoZeltoViewImages::loadThumbNoti() {
    if (listingPending_) {
        thumbnailsWanted_ = true;  // the tiles are on their way: once they are there
        return;
    }
    if (isExecuting() || (thumbRun_ && !thumbRun_->cancelled)) return;
    endThumbnails();
    // Which thumbnails are missing is asked of the disk on the worker, a file per picture.
    MissingThumbnails pictures;
    pictures.reserve(elcAssets_.size());
    for (auto& t : elcAssets_)
        if (!t->isDirectory()) pictures.emplace_back(t->filepath(), t);
    if (pictures.empty()) return;
    auto run = std::make_shared<AlbumThumbnailRun>();
    thumbRun_ = run;
    startThread(
        [run, pictures = std::move(pictures)](FileManagerJob& job) {
            std::vector<std::string> paths;
            paths.reserve(pictures.size());
            for (const auto& p : pictures) paths.push_back(p.first);
            const std::vector<std::string> thumbs = ThumbnailCache::getThumbFilesForPaths(paths);
            MissingThumbnails missing;
            for (size_t i = 0; i < pictures.size() && !job.isCancelled(); ++i) {
                // An empty thumbnail is what a power cut can leave of one being written: made again.
                const auto st = platform::FileStatus::target(thumbs[i]);
                if (!thumbs[i].empty() && (!st || st->st_size == 0)) missing.push_back(pictures[i]);
            }
            if (missing.empty() || job.isCancelled()) {
                run->cancel();
                return;
            }
            PZ_LOG(kLogClass, "loadThumbForPath", "missing={}", missing.size());
            {
                platform::MutexLock lock(run->mutex);
                run->remaining = missing.size();
            }
            auto queue = std::make_shared<const MissingThumbnails>(std::move(missing));
            bool queued = false;
            job.onMain([&](FileManagerController& s) {
                s.startAnimating(FileBundleLocalizedString("Importing"), true);
                s.setTotalSizeWithNum(queue->size());
                queued = static_cast<PhotoZeltoViewImages&>(s).queueThumbnails(run, queue, 0);
            });
            if (!queued || run->cancelled) {
                run->cancel();
                return;
            }
            {
                platform::MutexLock lock(run->mutex);
                // A cancel of the job wakes the wait.
                platform::Thread::waitUnlessCancelled(
                    run->ended, lock, [&]() PZ_REQUIRES(run->mutex) { return run->remaining == 0 || run->cancelled; });
            }
            if (job.isCancelled() || run->cancelled) {
                run->cancel();  // what is still queued does nothing
                return;
            }
            // Every thumbnail is made: the album is listed again here, and the main thread takes
            // the listing unless another was asked for meanwhile.
            PhotoZeltoViewImages::ListingRequest request;
            std::weak_ptr<PhotoZeltoViewImages> grid;
            job.onMain([&](FileManagerController& s) {
                auto& g = static_cast<PhotoZeltoViewImages&>(s);
                g.deliverThumbnails(run);
                g.endThumbnails();
                s.stopAnimating();
                request = g.beginListing();
                grid = g.self();
            });
            // Handed over even when the job has been cancelled meanwhile: the grid waits for the
            // listing it asked for, and drops it itself when a newer one was asked for.
            if (!grid.expired()) listAndDeliver(grid, request);
        },
        false, "thumbnails");
}

bool PhotoZeltoViewImages::queueThumbnails(const std::shared_ptr<AlbumThumbnailRun>& run,
                                           const std::shared_ptr<const MissingThumbnails>& missing, size_t at) {
    if (run != thumbRun_ || run->cancelled) return false;
    // A batch a turn of the main loop, the tiles on screen first.
    constexpr size_t kBatch = 1024;
    if (at == 0) loadThumbDict_.clear();
    const size_t end = std::min(missing->size(), at + kBatch);
    for (const bool onScreen : {true, false}) {
        for (size_t i = at; i < end; ++i) {
            const auto& [path, weakTile] = (*missing)[i];
            auto tile = weakTile.lock();
            if ((tile && tile->superview()) != onScreen) continue;
            const PendingThumbnail pending{weakTile, -1 - int(i)};
            loadThumbDict_[path] = pending;
            queueThumbnail(path, pending, onScreen);
        }
    }
    if (end < missing->size())
        platform::RunLoop::main().post([weak = platform::weakSelf(this), run, missing, end] {
            if (auto s = weak.lock()) s->queueThumbnails(run, missing, end);
        });
    return true;
}

void PhotoZeltoViewImages::queueThumbnail(const std::string& path, const PendingThumbnail& pending, bool shown) {
    auto run = thumbRun_;
    if (!run) return;
    thumbnails_.add(
        [weak = platform::weakSelf(this), run, path, tile = pending.tile] {
            platform::Image image;
            if (!run->cancelled && !platform::Thread::current()->isCancelled()) {
                // A file of 0 bytes gets no thumbnail.
                const auto st = platform::FileStatus::target(path);
                if (st && st->st_size > 0) image = ThumbnailCache::generateThumbnailAndScreenFromPath(path);
                if (!run->cancelled && run->add(path, tile, std::move(image)))
                    platform::performOnMain(
                        [weak, run] {
                            if (auto s = weak.lock()) s->deliverThumbnails(run);
                        },
                        false);
            }
            run->taskEnded();
        },
        shown ? kVisiblePriority : pending.order, thumbnailKey(path));
}

void PhotoZeltoViewImages::tileVisibilityChanged(ELCAsset& tile, bool shown) {
    if (tile.isDirectory() || !thumbRun_ || thumbRun_->cancelled) return;
    auto it = loadThumbDict_.find(tile.filepath());
    if (it == loadThumbDict_.end()) return;
    // Only a thumbnail still queued moves; one being made is left to finish.
    if (thumbnails_.remove(thumbnailKey(it->first))) queueThumbnail(it->first, it->second, shown);
}

void PhotoZeltoViewImages::deliverThumbnails(const std::shared_ptr<AlbumThumbnailRun>& run) {
    std::vector<std::pair<std::weak_ptr<ELCAsset>, platform::Image>> ready;
    std::vector<std::string> paths;
    uint64_t done = 0;
    {
        platform::MutexLock lock(run->mutex);
        ready.swap(run->made);
        paths.swap(run->madePaths);
        std::swap(done, run->finished);
    }
    if (run != thumbRun_) return;
    for (const auto& [weakTile, image] : ready)
        if (auto tile = weakTile.lock()) tile->setThumbnail(image);
    for (const auto& p : paths) loadThumbDict_.erase(p);
    if (done) progressFinished(done);
}

void PhotoZeltoViewImages::endThumbnails() {
    if (thumbRun_) thumbRun_->cancel();
    thumbRun_.reset();
    loadThumbDict_.clear();
}

// ---- Counts and title ----

std::string PhotoZeltoViewImages::footerText() const {
    return ELCAssetGrid::footerText(elcAssets_.size() - videoNumber_ - folderNumber_, videoNumber_);
}

void PhotoZeltoViewImages::setNumberDisplay() {
    if (countLabel_) countLabel_->setText(footerText());
}

void PhotoZeltoViewImages::setNavTitle() {
    const auto& rows = const_cast<PhotoZeltoViewImages*>(this)->selectedRows();
    if (isPickerScreen() && !isPickDirectory()) {
        if (rows.empty()) navigationItem().setRightBarButtonItem(nullptr);
        else if (!navigationItem().rightBarButtonItem()) setRightButtonChooseItem();
    }
    if (!rows.empty()) {
        setFixedTitle(ELCAssetGrid::selectionTitle(rows.size()));
        return;
    }
    setFixedTitle(FileManagerUtil::trimLeftPoingOfFileName(folderpath()) + "(" + std::to_string(itemNumber_) + ")");
}

// ---- The album picker ----

void PhotoZeltoViewImages::setRightButtonChooseItem() {
    std::weak_ptr<PhotoZeltoViewImages> weak = self();
    navigationItem().setRightBarButtonItem(ui::BarButtonItem::withTitle(
        FileBundleLocalizedString("Choose"), ui::BarButtonItemStyle::Bordered, [weak](ui::BarButtonItem&) {
            if (auto s = weak.lock()) s->saveCategory();
        }));
}

void PhotoZeltoViewImages::moveToFolder(int type) {
    pickDirectoryForPicker_ = isEditing() && !selectedRows().empty();
    PhotoFileManagerController::moveToFolder(type);
}

std::shared_ptr<ui::ViewController> PhotoZeltoViewImages::createTransferManager() {
    auto picker = PhotoZeltoManager::instance();
    picker->setTransferType(transferType());
    picker->setTransferDelegate(std::weak_ptr<FileTransferDelete>(self()));
    picker->setIsPickDirectory(pickDirectoryForPicker_);
    return picker;
}

void PhotoZeltoViewImages::pasteActionEnd(bool isCopy) {
    PhotoFileManagerController::pasteActionEnd(isCopy);
    if (isPickerScreen() && isModalController()) {
        cancelAct();
        return;
    }
    // The picker this grid opened for choosing sources closes once their move is done.
    auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedViewController());
    if (!nav || nav->viewControllers().empty()) return;
    auto picker = std::dynamic_pointer_cast<PhotoFileManagerController>(nav->viewControllers().front());
    if (picker && picker->isPickerScreen() &&
        picker->transferDelegate().get() == static_cast<FileTransferDelete*>(this))
        myDismissModalViewControllerAnimated(true);
}

void PhotoZeltoViewImages::saveCategory() {
    clearWatcher();
    auto choose = navigationItem().rightBarButtonItem();
    if (choose) choose->setEnabled(false);
    auto opener = transferDelegate();
    if (!opener) return;
    opener->setIsStop(false);
    if (isPickDirectory()) {
        switch (opener->transferRole()) {
            case TransferRole::Documents:
                opener->onSelectedDirectory(fullFolderPath(), 1, currentIsSystem(), std::nullopt);
                cancelAct();
                return;
            case TransferRole::DeviceAlbum:
                // The opener's assets are copied into this folder; the picker closes when that ends.
                importPhotosStart(opener->transferSelectedAssets());
                return;
            case TransferRole::Browser:
                // The opener put its selection on the clipboard before the picker opened.
                pasteAction();
                if (!isExecuting() && choose) choose->setEnabled(true);  // refused: choose again
                return;
        }
        return;
    }
    // Source mode: the chosen items leave this folder for the opener, after the passwords of the
    // locked folders among them.
    std::weak_ptr<PhotoZeltoViewImages> weak = self();
    gateSelection(opener->transferRole() == TransferRole::DeviceAlbum ? kCopyTag : kCutTag, [weak] {
        auto s = weak.lock();
        if (!s) return;
        auto opener = s->transferDelegate();
        if (!opener) return;
        if (opener->transferRole() == TransferRole::DeviceAlbum) {
            CommonUtil::saveCopySystemPath(s->selectedRows(), true);
            s->onSelectedDirectory({}, 1, true, opener->assetGroup());
            return;
        }
        auto browser = std::dynamic_pointer_cast<FileManagerController>(opener);
        if (!browser) return;
        CommonUtil::saveCopySystemPath(s->selectedRows(), false);
        browser->pasteAction();
        if (!browser->isExecuting()) s->cancelAct();  // nothing to move: close at once
    });
    if (choose && !isExecuting()) choose->setEnabled(true);
}

// ---- Toolbar and segments ----

void PhotoZeltoViewImages::loadSegment() {
    auto t = tableView();
    if (!t) return;
    auto segments = ui::SegmentedControl::create(
        {FileBundleLocalizedString("Name"), FileBundleLocalizedString("Date"), FileBundleLocalizedString("Size")},
        {0, 0, view()->bounds().width(), isPad() ? 48.0 : 40.0});
    segments->setSelectedSegmentIndex(displayType() == kDisplayDate ? 1 : displayType() == kDisplaySize ? 2 : 0);
    std::weak_ptr<PhotoZeltoViewImages> weak = self();
    segments->addTarget(ui::ValueChanged, [weak](ui::Control& c) {
        auto s = weak.lock();
        if (!s) return;
        const int64_t index = static_cast<ui::SegmentedControl&>(c).selectedSegmentIndex();
        s->setDisplayType(index == 1 ? kDisplayDate : index == 2 ? kDisplaySize : kDisplayName);
        s->setDefaultAsc();
        s->reloadData();
    });
    t->setTableHeaderView(segments);
}

void PhotoZeltoViewImages::createToolbarItems(const std::shared_ptr<ui::Toolbar>&) {
    std::weak_ptr<PhotoZeltoViewImages> weak = self();
    auto act = [weak](void (PhotoZeltoViewImages::*fn)()) {
        return [weak, fn] {
            if (auto s = weak.lock()) ((*s).*fn)();
        };
    };
    auto order = ControlUtil::createCustomBarButtonItem("order_asc.png", act(&PhotoZeltoViewImages::orderChange));
    order->setTag(kOrderAscTag);
    if (auto b = std::dynamic_pointer_cast<ui::Button>(order->customView())) b->setTag(kOrderAscTag);
    auto add = ControlUtil::createSystemBarButtonItem(ui::SystemItem::Add, act(&PhotoZeltoViewImages::copyFolder));
    auto newFolder = ControlUtil::createCustomBarButtonItem("NewFolder.png", act(&PhotoZeltoViewImages::addFolder));
    auto camera =
        ControlUtil::createSystemBarButtonItem(ui::SystemItem::Camera, act(&PhotoZeltoViewImages::cameraImage));
    camera->setEnabled(isCameraAvailable());
    auto allSelect =
        ControlUtil::createCustomBarButtonItem("SelectAll.png", act(&PhotoZeltoViewImages::allSelectTiles));
    allSelect->setTag(kNotAllSelectedTag);
    if (auto b = std::dynamic_pointer_cast<ui::Button>(allSelect->customView())) b->setTag(kNotAllSelectedTag);
    auto trash = ControlUtil::createSystemBarButtonItem(ui::SystemItem::Trash, act(&PhotoZeltoViewImages::deleteItems));
    auto zip = ControlUtil::createCustomBarButtonItem("Compression.png", act(&PhotoZeltoViewImages::compressFile));
    auto copyItem = ControlUtil::createCustomBarButtonItem("Copy.png", act(&PhotoZeltoViewImages::copyFolder));
    auto cutItem = ControlUtil::createCustomBarButtonItem("Cut.png", act(&PhotoZeltoViewImages::moveFolder));
    auto rename =
        ControlUtil::createSystemBarButtonItem(ui::SystemItem::Compose, act(&PhotoZeltoViewImages::renameFiles));
    auto email = ControlUtil::createCustomBarButtonItem("mailto.png", act(&PhotoZeltoViewImages::emailFile));
    auto space = [] { return ControlUtil::createSpaceItem(); };
    if (isPickerScreen()) {
        // Inside the picker the grid makes folders, and (choosing sources) selects tiles.
        if (isPickDirectory()) setToolItems({{kAddFolderItem, newFolder}}, {newFolder, space()}, {newFolder, space()});
        else
            setToolItems({{kAddFolderItem, newFolder}, {kAllSelectItem, allSelect}}, {newFolder, space(), allSelect},
                         {newFolder, space(), allSelect});
        return;
    }
    setToolItems({{kOrderItem, order},
                  {kAddFolderItem, newFolder},
                  {kCameraItem, camera},
                  {kAllSelectItem, allSelect},
                  {kDeleteItem, trash},
                  {kZipItem, zip},
                  {kCopyItem, copyItem},
                  {kCutItem, cutItem},
                  {kEditItem, rename},
                  {kEmailItem, email}},
                 {order, space(), add, space(), newFolder, space(), camera, space(), allSelect},
                 {trash, space(), zip, space(), copyItem, space(), cutItem, space(), rename, space(), email, space(),
                  allSelect});
}

void PhotoZeltoViewImages::updateTableViewCellObj(const std::string& name) {
    if (name.empty()) return;
    const std::string path = fullFolderPath() + "/" + name;
    const size_t folders = std::min<size_t>(folderNumber_, elcAssets_.size());
    for (size_t i = 0; i < folders; ++i) {
        if (elcAssets_[i]->filepath() != path) continue;
        elcAssets_[i]->updateDirectoryTitle();
        return;
    }
}

void PhotoZeltoViewImages::refreshChangedItem(const std::string& path, bool) {
    ThumbnailCache::getFirstThumbnail(path);
    updateTableViewCellObj(FileUtil::getFileName(path));
}
