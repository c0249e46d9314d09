/*
 * Builds the album list in two passes: the first fetches the user's top-level collections and the
 * smart albums, the second drops what holds no picture or video and flattens folders into their
 * albums. The table's section 0 is the single All Photos row, and a later section n reads group n
 * - 1 of the filtered arrays. A library change runs both passes again and reloads the table.
 * Picking a row fetches its assets into a new grid, shown in the enclosing split view or, failing
 * that, pushed on the navigation stack.
 */
#include "photolibrary/picker/DLFMasterViewController.h"

#include <algorithm>

#include "Common/Utils/resources/BundleUtil.h"
#include "photolibrary/picker/DLFAssetsLayout.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/SplitViewController.h"
#include "platform/ui/views/TableViewCell.h"

namespace ui = platform::ui;
using platform::photos::AssetCollection;
using platform::photos::PhotoLibrary;

namespace {
// Albums are counted and their assets fetched with this same set, so an album is listed by the
// media types its grid then loads.
const std::set<platform::photos::MediaType> kPicturesAndVideos = {platform::photos::MediaType::Image,
                                                                  platform::photos::MediaType::Video};

// Stable, so albums with equal titles keep the order the library gave them.
void sortByTitle(std::vector<AssetCollection>& albums) {
    std::stable_sort(albums.begin(), albums.end(), [](const AssetCollection& a, const AssetCollection& b) {
        return a.localizedTitle < b.localizedTitle;
    });
}
}  // namespace

// The observer and the button capture the list weakly, which needs a shared owner to exist first;
// hence a factory and not the constructor. Fetching must come before the exclusion, which reads
// its result.
std::shared_ptr<DLFMasterViewController> DLFMasterViewController::create() {
    auto list = std::make_shared<DLFMasterViewController>();
    list->fetchCollections();
    list->titles_ = {BasicLocalizedString("Albums"), BasicLocalizedString("Smart Albums")};
    list->excludeEmptyCollections();
    std::weak_ptr<DLFMasterViewController> weak = list;
    // Changes arrive on the changing thread; the list follows on the main one.
    list->token_ = platform::NotificationCenter::defaultCenter().addObserver(
        PhotoLibrary::kDidChangeNotification, [weak](const platform::Notification&) {
            platform::performOnMain(
                [weak] {
                    // The list may be gone by the time this runs on the main thread; the change is
                    // then dropped.
                    if (auto self = weak.lock()) self->photoLibraryDidChange();
                },
                false);
        });
    list->setTitle(BasicLocalizedString("Albums"));
    list->navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        BasicLocalizedString("Cancel"), ui::BarButtonItemStyle::Done, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->didTapCancelButton();
        }));
    return list;
}

DLFMasterViewController::~DLFMasterViewController() {
    // The token is empty for a list constructed without create().
    if (token_) platform::NotificationCenter::defaultCenter().removeObserver(*token_);
}

// Group 0 holds the user's collections and group 1 the smart albums, the same order as titles_.
// Only the first group is sorted by title.
void DLFMasterViewController::fetchCollections() {
    collectionsFetchResults_.clear();
    auto library = PhotoLibrary::shared();
    if (!library) {
        // Two empty groups keep the sections in step with titles_: both headers remain, with no
        // rows under them.
        collectionsFetchResults_.resize(2);
        return;
    }
    auto user = library->fetchTopLevelUserCollections();
    sortByTitle(user);
    collectionsFetchResults_.push_back(std::move(user));
    collectionsFetchResults_.push_back(library->fetchAssetCollections(platform::photos::CollectionType::SmartAlbum));
}

// Walks depth first and sorts each level by itself, so a subfolder's albums stand where the
// subfolder sorted. Albums A and C beside a subfolder B holding Z and X come out as A, X, Z, C.
// Empty albums are still included; the caller filters them.
std::vector<AssetCollection> DLFMasterViewController::doExtractAssetCollectionsFrom(
    const AssetCollection& folder) const {
    std::vector<AssetCollection> out;
    auto library = PhotoLibrary::shared();
    if (!library) return out;
    auto inside = library->fetchCollectionsInFolder(folder);
    sortByTitle(inside);
    for (const auto& c : inside) {
        if (c.isFolder()) {
            auto deeper = doExtractAssetCollectionsFrom(c);
            out.insert(out.end(), deeper.begin(), deeper.end());
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void DLFMasterViewController::excludeEmptyCollections() {
    collectionsArrays_.clear();
    auto library = PhotoLibrary::shared();
    for (const auto& result : collectionsFetchResults_) {
        std::vector<AssetCollection> kept;
        for (const auto& c : result) {
            if (c.isFolder()) {
                for (const auto& album : doExtractAssetCollectionsFrom(c))
                    if (library && library->countOfAssets(&album, kPicturesAndVideos) > 0) kept.push_back(album);
            } else if (library && library->countOfAssets(&c, kPicturesAndVideos) > 0) {
                kept.push_back(c);
            }
        }
        // Pushed even when nothing was kept, since a group's position decides its section and
        // header.
        collectionsArrays_.push_back(std::move(kept));
    }
}

// Before the view loads there is no table yet; the rebuilt arrays are then picked up by the reload
// in viewDidLoad.
void DLFMasterViewController::photoLibraryDidChange() {
    fetchCollections();
    excludeEmptyCollections();
    if (tableView_) tableView_->reloadData();
}

void DLFMasterViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    tableView_ = ui::TableView::create(view()->bounds(), ui::TableViewStyle::Grouped);
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // Requires the list to be held by a shared_ptr already; shared_from_this throws otherwise.
    auto self = std::static_pointer_cast<DLFMasterViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    tableView_->reloadData();
}

void DLFMasterViewController::didTapCancelButton() {
    if (auto d = delegate()) d->masterViewControllerDidTapCancelButton(*this);
}

int64_t DLFMasterViewController::numberOfSectionsInTableView(ui::TableView&) {
    // The extra section is All Photos: two groups give three sections.
    return 1 + int64_t(collectionsArrays_.size());
}

int64_t DLFMasterViewController::numberOfRowsInSection(ui::TableView&, int64_t section) {
    if (section == 0) return 1;
    // With two groups, section 2 reads index 1 and section 3 has no rows.
    if (section < 1 || size_t(section) > collectionsArrays_.size()) return 0;
    return int64_t(collectionsArrays_[size_t(section - 1)].size());
}

std::optional<std::string> DLFMasterViewController::titleForHeaderInSection(ui::TableView&, int64_t section) {
    // Section 0 has no header; section 1 takes titles_[0].
    if (section < 1 || size_t(section) > titles_.size()) return std::nullopt;
    return titles_[size_t(section - 1)];
}

std::shared_ptr<ui::TableViewCell> DLFMasterViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                  const ui::IndexPath& ip) {
    const std::string identifier = ip.section == 0 ? "AllPhotosCell" : "CollectionCell";
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = ui::TableViewCell::create(ui::CellStyle::Default, identifier);
    if (ip.section == 0) {
        cell->textLabel()->setText(BasicLocalizedString("All Photos"));
    } else if (size_t(ip.section) <= collectionsArrays_.size() &&
               size_t(ip.row) < collectionsArrays_[size_t(ip.section - 1)].size()) {
        cell->textLabel()->setText(collectionsArrays_[size_t(ip.section - 1)][size_t(ip.row)].localizedTitle);
    }
    return cell;
}

// Each selection makes a fresh grid and gives it its album, title, assets and delegate before it
// is shown. Assets come newest first; without a library the grid opens empty.
void DLFMasterViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    auto grid = DLFDetailViewController::create(std::make_shared<DLFAssetsLayout>());
    platform::photos::FetchOptions options;
    options.sort = platform::photos::FetchOptions::Sort::CreationDateDescending;
    options.mediaTypes = kPicturesAndVideos;
    auto library = PhotoLibrary::shared();
    std::vector<platform::photos::Asset> assets;
    if (ip.section > 0 && size_t(ip.section) <= collectionsArrays_.size() &&
        size_t(ip.row) < collectionsArrays_[size_t(ip.section - 1)].size()) {
        const AssetCollection album = collectionsArrays_[size_t(ip.section - 1)][size_t(ip.row)];
        if (library) assets = library->fetchAssetsInCollection(album, options);
        grid->setAssetCollection(album);
        grid->setTitle(album.localizedTitle);
    } else if (ip.section == 0) {
        if (library) assets = library->fetchAssets(options);
        grid->setTitle(BasicLocalizedString("All Photos"));
    } else {
        // A row outside the current arrays leaves the present detail as it is.
        return;
    }
    grid->setAssetsFetchResults(std::move(assets));
    // The list's delegate type derives from the grid's, so the grid reports straight to the same
    // object.
    grid->setDelegate(delegate_);
    auto detail = ui::NavigationController::create(grid);
    // The split view holding this list shows the grid as its detail.
    for (auto p = parentViewController(); p; p = p->parentViewController()) {
        // Climbs through the ancestors because the split view need not be the direct parent, for
        // instance when a navigation controller sits between them. The nearest one wins.
        if (auto split = std::dynamic_pointer_cast<ui::SplitViewController>(p)) {
            split->showDetailViewController(detail, this);
            return;
        }
    }
    if (auto nav = navigationController()) nav->pushViewController(grid, true);
}
