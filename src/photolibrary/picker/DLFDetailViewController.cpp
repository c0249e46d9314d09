/*
 * Shows the assets of one collection, or of the whole library, as a scrolling grid from which the
 * user picks. loadFetchResults fills assets_, and layoutCells then keeps tiles only for the rows
 * near the visible part, taking them from a pool of used ones. The item number, an index into
 * assets_, links tiles, layout and gestures. Taps and sideways slides change the selection
 * manager's choice, while a pinch or a long press sets the layout's one enlarged item, whose
 * invalidation leads back to layoutCells. Callbacks hold the screen weakly, so a late one finds it
 * gone and does nothing.
 */
#include "photolibrary/picker/DLFDetailViewController.h"

#include <algorithm>
#include <cmath>

#include "Common/Utils/resources/BundleUtil.h"
#include "photolibrary/picker/DLFPhotosLibrary.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/graphics/Color.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Animation.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/PinchGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/views/Button.h"

namespace ui = platform::ui;
using platform::photos::Asset;
using platform::photos::PhotoLibrary;

namespace {
constexpr const char* kAllSelectItem = "ALLSELECT_ITEM";
constexpr const char* kOrderItem = "ORDER_ITEM";
constexpr int64_t kHintButtonTag = 10011;
}  // namespace

// ---- The scrolling surface ----

void DLFCollectionView::layoutSubviews() {
    // The owner is held weakly, so a layout pass that comes after the screen has gone does
    // nothing.
    if (auto self = owner.lock()) self->layoutCells();
}

// ---- The screen ----

std::shared_ptr<DLFDetailViewController> DLFDetailViewController::create(std::shared_ptr<DLFAssetsLayout> layout) {
    // The weak pointer and listen() both need an object already owned by a shared_ptr, which it is
    // not yet inside its constructor. That is why the wiring is done here, and a screen built
    // without this function would have neither the layout handler nor the library observer at
    // first.
    auto grid = std::make_shared<DLFDetailViewController>(std::move(layout));
    std::weak_ptr<DLFDetailViewController> weak = grid;
    grid->layout_->setInvalidationHandler([weak] {
        // The layout may be invalidated before viewDidLoad has made the collection view, hence the
        // second check.
        if (auto self = weak.lock(); self && self->collectionView_) self->collectionView_->setNeedsLayout();
    });
    grid->listen();
    return grid;
}

// A null layout is replaced by a default one, so the methods below use layout_ without checking
// it.
DLFDetailViewController::DLFDetailViewController(std::shared_ptr<DLFAssetsLayout> layout)
    : layout_(layout ? std::move(layout) : std::make_shared<DLFAssetsLayout>()) {
    options_.version = 0;       // current
    options_.resizeMode = 1;    // fast
    options_.deliveryMode = 0;  // opportunistic
}

DLFDetailViewController::~DLFDetailViewController() {
    imagesCache_.clear();
    stopListening();
}

// Does nothing while a token is held, so the calls from create and from viewWillAppear leave one
// observer and a library change is handled once. Needs a shared_ptr owner, because
// shared_from_this throws without one.
void DLFDetailViewController::listen() {
    if (changeToken_) return;
    std::weak_ptr<DLFDetailViewController> weak = std::static_pointer_cast<DLFDetailViewController>(shared_from_this());
    changeToken_ = platform::NotificationCenter::defaultCenter().addObserver(DLFPhotosLibrary::kDidChangeNotification,
                                                                             [weak](const platform::Notification&) {
                                                                                 // Changes arrive on the changing
                                                                                 // thread; the grid refetches on the
                                                                                 // main one.
                                                                                 platform::performOnMain(
                                                                                     [weak] {
                                                                                         if (auto self = weak.lock())
                                                                                             self->libraryDidChange();
                                                                                     },
                                                                                     false);
                                                                             });
}

void DLFDetailViewController::stopListening() {
    if (changeToken_) platform::NotificationCenter::defaultCenter().removeObserver(*changeToken_);
    // Clearing the token is what lets a later listen() register again.
    changeToken_.reset();
}

// Before the view is loaded there are no tiles to refresh, so the change is left to
// viewWillAppear, which compares change numbers.
void DLFDetailViewController::libraryDidChange() {
    if (isViewLoaded()) loadFetchResults();
}

// Marks the list as fetched so that viewDidLoad shows it instead of querying the library.
// appliedChange_ is left as it was, so viewWillAppear still replaces the list if the library's
// change number differs from it.
void DLFDetailViewController::setAssetsFetchResults(std::vector<Asset> assets) {
    assets_ = std::move(assets);
    fetched_ = true;
}

// Several photos may be chosen unless a delegate explicitly says otherwise: no delegate, or one
// that gives no answer, counts as yes.
bool DLFDetailViewController::allowsMultipleSelections() const {
    auto d = delegate();
    if (!d) return true;
    return d->multipleSelectionsInDetailViewController(const_cast<DLFDetailViewController&>(*this)).value_or(true);
}

// The collection view has to exist before the first fetch, since layoutCells returns at once
// without it. The toolbar is made after that fetch, so the first load finds no order button and
// isOrderAsc answers ascending.
void DLFDetailViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto nav = navigationController()) nav->setToolbarHidden(false);
    view()->setBackgroundColor(platform::Color::whiteColor());
    collectionView_ = std::make_shared<DLFCollectionView>(view()->bounds());
    collectionView_->owner = std::static_pointer_cast<DLFDetailViewController>(shared_from_this());
    collectionView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    collectionView_->setBackgroundColor(platform::Color::whiteColor());
    view()->addSubview(collectionView_);
    layout_->setWidth(view()->bounds().width(), platform::Device::screenScale());
    if (!fetched_) loadFetchResults();

    auto weak = platform::weakSelf(this);
    pinchGesture_ = std::make_shared<ui::PinchGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto self = weak.lock()) self->handlePinchGesture(g);
    });
    longGesture_ = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto self = weak.lock()) self->handleLongGesture(g);
    });
    tapGesture_ = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto self = weak.lock()) self->handleTapGesture(g);
    });
    auto pan = std::make_shared<ui::PanGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        if (auto self = weak.lock()) self->handlePanGesture(g);
    });
    // One finger only, so that a two-finger pinch does not also select by sliding.
    pan->setMaximumNumberOfTouches(1);
    // A slide starts sideways; anything else is the grid's own scrolling.
    pan->setShouldBegin([weak](ui::GestureRecognizer& g) {
        auto self = weak.lock();
        if (!self) return false;
        const platform::Point t = static_cast<ui::PanGestureRecognizer&>(g).translation();
        // With a side of 96 the finger may drift 32 points up or down: 12 across and 30 down
        // starts a slide, 12 across and 40 down does not and is left to scrolling.
        return std::abs(t.x) >= 10 && std::abs(t.y) <= self->layout_->itemSide() / 3;
    });
    panGesture_ = pan;
    collectionView_->addGestureRecognizer(pinchGesture_);
    collectionView_->addGestureRecognizer(longGesture_);
    collectionView_->addGestureRecognizer(tapGesture_);
    collectionView_->addGestureRecognizer(panGesture_);

    // In single choice a tap already hands the photo over, so there is no Next button and
    // nextButton_ stays null; code that uses it has to check.
    if (allowsMultipleSelections()) {
        nextButton_ = ui::BarButtonItem::withTitle(BasicLocalizedString("Next"), ui::BarButtonItemStyle::Done,
                                                   [weak](ui::BarButtonItem&) {
                                                       if (auto self = weak.lock()) self->didTapNextButton();
                                                   });
        auto space = ui::BarButtonItem::withSystemItem(ui::SystemItem::FixedSpace);
        space->setWidth(20);
        auto info = ui::Button::create(ui::ButtonType::InfoLight, {0, 0, 22, 22});
        info->setTag(kHintButtonTag);
        info->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
            if (auto self = weak.lock()) self->didTapHintButton();
        });
        navigationItem().setRightBarButtonItems({nextButton_, space, ui::BarButtonItem::withCustomView(info)});
        updateNextButton();
    }
    createToolbarItems();
    layoutCells();
}

void DLFDetailViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    listen();
    // The observer is removed while the screen is hidden, so changes made in that time are noticed
    // by comparing the library's change number with the one of the last fetch.
    if (DLFPhotosLibrary::sharedLibrary().changeInstance() != appliedChange_) loadFetchResults();
    auto clear = selectionManager().selectedPhotosView()->clearSelectionButton();
    // The button belongs to the selection manager's view and each appearance adds a target to it.
    // Removing the earlier ones first keeps one tap from running several handlers.
    clear->removeAllTargets();
    auto weak = platform::weakSelf(this);
    clear->addTarget(ui::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock()) self->didTapClearButton();
    });
}

void DLFDetailViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Paired with listen() in viewWillAppear; a hidden grid does not refetch on each library
    // change.
    stopListening();
}

std::shared_ptr<ui::BarButtonItem> DLFDetailViewController::toolItem(const std::string& key) const {
    // Looks the key up with find because operator[] would insert a null item for an unknown key.
    auto it = toolDictionary_.find(key);
    return it == toolDictionary_.end() ? nullptr : it->second;
}

void DLFDetailViewController::createToolbarItems() {
    auto weak = platform::weakSelf(this);
    auto selectAll = ui::BarButtonItem::withImage(ui::ImageRef::named("SelectAll.png"), ui::BarButtonItemStyle::Plain,
                                                  [weak](ui::BarButtonItem&) {
                                                      if (auto self = weak.lock()) self->allSelectFile();
                                                  });
    selectAll->setTag(kNoneSelectedTag);
    // The direction is kept only in the old button's tag, so it is read before that button is
    // replaced. This way a rebuilt toolbar keeps a descending order.
    const bool asc = toolItem(kOrderItem) ? isOrderAsc() : true;
    auto order = ui::BarButtonItem::withImage(ui::ImageRef::named(asc ? "order_asc.png" : "order_dec.png"),
                                              ui::BarButtonItemStyle::Plain, [weak](ui::BarButtonItem&) {
                                                  if (auto self = weak.lock()) self->orderChange();
                                              });
    if (!asc) order->setTag(kOrderDescendingTag);
    toolDictionary_[kAllSelectItem] = selectAll;
    toolDictionary_[kOrderItem] = order;
    setToolbarItems({order, ui::BarButtonItem::withSystemItem(ui::SystemItem::FlexibleSpace), selectAll});
}

bool DLFDetailViewController::isOrderAsc() const {
    auto order = toolItem(kOrderItem);
    // The button's tag is the one record of the sort direction. Any value other than
    // kOrderDescendingTag means ascending, so a new button without a tag of its own sorts
    // ascending, as does a missing button.
    return !order || order->tag() != kOrderDescendingTag;
}

void DLFDetailViewController::orderChange() {
    auto order = toolItem(kOrderItem);
    if (!order) return;
    if (isOrderAsc()) {
        order->setTag(kOrderDescendingTag);
        order->setImage(ui::ImageRef::named("order_dec.png"));
    } else {
        // One more than the descending tag is a different value, which isOrderAsc reads as
        // ascending.
        order->setTag(order->tag() + 1);
        order->setImage(ui::ImageRef::named("order_asc.png"));
    }
    // The tag must be changed before this call, because the fetch reads its direction through
    // isOrderAsc.
    loadFetchResults();
}

// Replaces the list and rebuilds the grid from it. With no shared library the list ends up empty
// and the title shows a count of 0.
void DLFDetailViewController::loadFetchResults() {
    platform::photos::FetchOptions options;
    options.sort = isOrderAsc() ? platform::photos::FetchOptions::Sort::CreationDateAscending
                                : platform::photos::FetchOptions::Sort::CreationDateDescending;
    options.mediaTypes = {platform::photos::MediaType::Image, platform::photos::MediaType::Video};
    assets_.clear();
    // Taken before the fetch: a change that lands during it leaves an older number here, so the
    // next appearance fetches again rather than missing it.
    appliedChange_ = DLFPhotosLibrary::sharedLibrary().changeInstance();
    if (auto library = PhotoLibrary::shared()) {
        assets_ = assetCollection_ ? library->fetchAssetsInCollection(*assetCollection_, options)
                                   : library->fetchAssets(options);
        // The selection follows its assets by identifier: a changed asset is taken anew, a
        // deleted one leaves the selection.
        selectionManager().refreshFromLibrary(*library);
    }
    fetched_ = true;
    const std::string name = assetCollection_ ? assetCollection_->localizedTitle : BasicLocalizedString("All Photos");
    setTitle(name + "(" + std::to_string(assets_.size()) + ")");
    // Reload: every tile is configured again.
    for (auto& [item, cell] : visible_) {
        cell->removeFromSuperview();
        reusable_.push_back(cell);
    }
    // layoutCells configures only the items that have no tile, so the map must be emptied for the
    // new assets to show. It also drops item numbers that may lie past the end of a shorter list.
    visible_.clear();
    layoutCells();
    updateNextButton();
}

// Brings the tiles in line with the scroll position and the layout. It can be called again at any
// time on the main thread: tiles already in place only get their frame set, and pictures are
// requested just for items that come into range.
void DLFDetailViewController::layoutCells() {
    if (!collectionView_) return;
    const auto b = collectionView_->bounds();
    layout_->setWidth(b.width(), platform::Device::screenScale());
    const int64_t count = int64_t(assets_.size());
    collectionView_->setContentSize({b.width(), layout_->contentHeight(count)});
    const double row = layout_->itemSide() + DLFAssetsLayout::kSpacing;
    // An empty range: with no assets or no height, every tile fails the test below and is
    // recycled, and the placing loop does not run.
    int64_t first = 0, last = -1;
    if (row > 0 && count > 0) {
        // Keeps one spare row above and below. With a side of 96, rows are 97 apart; for 4 columns
        // and bounds from 970 to 1640, first is (10 - 1) * 4 = 36 and last is (17 + 1) * 4 - 1 =
        // 71, that is rows 9 to 17 while rows 10 to 16 are in view.
        first = std::max<int64_t>(0, int64_t(std::floor(b.minY() / row)) - 1) * layout_->columns();
        last = std::min<int64_t>(count - 1, (int64_t(std::ceil(b.maxY() / row)) + 1) * layout_->columns() - 1);
    }
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (it->first < first || it->first > last) {
            it->second->removeFromSuperview();
            reusable_.push_back(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    std::shared_ptr<DLFPhotoCell> front;
    for (int64_t item = first; item <= last; ++item) {
        // The lookup inserts a null entry for an item without a tile, and the block below fills it
        // at once, so visible_ holds no null after the loop.
        auto& cell = visible_[item];
        if (!cell) {
            if (!reusable_.empty()) {
                cell = reusable_.back();
                reusable_.pop_back();
            } else {
                cell = DLFPhotoCell::create({0, 0, layout_->itemSide(), layout_->itemSide()});
            }
            cell->setFrame({0, 0, layout_->itemSide(), layout_->itemSide()});
            configureCell(*cell, item);
            collectionView_->addSubview(cell);
        }
        const auto attributes = layout_->layoutAttributesForItemAtIndexPath(item);
        cell->setFrame(attributes.frame);
        if (attributes.zIndex > 0) front = cell;
    }
    // Done after the loop because tiles added later in it would otherwise lie over the enlarged
    // one.
    if (front) collectionView_->bringSubviewToFront(front);
}

void DLFDetailViewController::configureCell(DLFPhotoCell& cell, int64_t item) {
    // Each configuring gives the tile a new number, and an image request remembers the number it
    // was made under. A tile with number 5 that is recycled gets 6, so the late answer to request
    // 5 no longer matches and leaves its picture alone.
    cell.setTag(cell.tag() + 1);
    const int64_t token = cell.tag();
    cell.setAccessibilityLabel("Image " + std::to_string(item + 1));
    const Asset& asset = assets_[size_t(item)];
    cell.setAssetIdentifier(asset.localIdentifier);
    if (auto cached = imagesCache_.find(asset.localIdentifier); cached != imagesCache_.end()) {
        cell.setThumbnailImage(cached->second);
    } else {
        // Clears the picture left from the tile's former asset while the new one is on its way.
        cell.setThumbnailImage({});
        const double scale = platform::Device::screenScale();
        // The request is in pixels: a side of 96 points at scale 3 asks for 288.
        const double side = layout_->itemSide() * scale;
        std::weak_ptr<DLFPhotoCell> weakCell = std::static_pointer_cast<DLFPhotoCell>(cell.shared_from_this());
        auto weak = platform::weakSelf(this);
        const std::string id = asset.localIdentifier;
        platform::photos::ImageManager::defaultManager().requestImage(
            asset, {side, side}, platform::photos::ContentMode::AspectFill, options_,
            [weakCell, weak, token, id](const platform::Image& image, const platform::Value& info) {
                // Opportunistic delivery may send a rough image first and the final one later, so
                // this handler can run more than once for a request.
                const bool degraded = info["PHImageResultIsDegradedKey"].boolValue();
                platform::performOnMain(
                    [weakCell, weak, token, id, image, degraded] {
                        auto self = weak.lock();
                        // Only a final image is cached, under the asset's identifier and even if
                        // the tile has moved on. A rough one would otherwise be found in the cache
                        // next time and no better one requested.
                        if (self && !image.isNull() && !degraded) self->imagesCache_[id] = image;
                        // A tile given another asset meanwhile keeps its own picture.
                        auto c = weakCell.lock();
                        if (c && c->tag() == token) c->setThumbnailImage(image);
                    },
                    false);
            });
    }
    cell.setHighlighted(selectionManager().containsAsset(asset));
    cell.setDuration(asset.mediaType == platform::photos::MediaType::Video ? std::optional<double>(asset.duration)
                                                                           : std::nullopt);
    // Called last, so that what the delegate sets on the tile is not overwritten by the steps
    // above.
    if (auto d = delegate()) d->detailViewControllerConfigureCell(*this, cell, item, asset);
}

std::shared_ptr<DLFPhotoCell> DLFDetailViewController::cellForItem(int64_t item) const {
    auto it = visible_.find(item);
    // Null for an item outside the rows laid out at the moment, so callers must check.
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<int64_t> DLFDetailViewController::indexPathForItemAtPoint(platform::Point p) const {
    return layout_->indexPathForItemAtPoint(p, int64_t(assets_.size()));
}

void DLFDetailViewController::applyHighlights() {
    // Relies on each key of visible_ being a valid index into assets_; whoever replaces the list
    // has to empty the map as well, as loadFetchResults does.
    for (auto& [item, cell] : visible_) cell->setHighlighted(selectionManager().containsAsset(assets_[size_t(item)]));
}

void DLFDetailViewController::updateNextButton() {
    if (nextButton_) nextButton_->setEnabled(selectionManager().count() > 0);
}

// ---- Choosing ----

void DLFDetailViewController::handleTapGesture(ui::GestureRecognizer& g) {
    auto item = indexPathForItemAtPoint(g.locationInView());
    if (!item) return;
    // In single choice the photo goes straight to the delegate and the selection manager is not
    // touched.
    if (!allowsMultipleSelections()) {
        if (auto d = delegate()) d->detailViewControllerDidSelectPhoto(*this, assets_[size_t(*item)]);
        return;
    }
    toggleSelectedIndexPath(*item);
}

void DLFDetailViewController::toggleSelectedIndexPath(int64_t item) {
    if (item < 0 || size_t(item) >= assets_.size()) return;
    const Asset asset = assets_[size_t(item)];
    auto& selection = selectionManager();
    // Read before the selection changes, since the highlight and the inset below depend on which
    // way the toggle went.
    const bool adding = !selection.containsAsset(asset);
    if (adding) {
        selection.addSelectedAsset(asset);
    } else {
        selection.removeAsset(asset);
    }
    if (auto cell = cellForItem(item)) cell->setHighlighted(adding);
    auto insets = collectionView_->contentInset();
    insets.bottom = adding ? selection.selectedPhotosView()->frame().height() : 0;
    collectionView_->setContentInset(insets);
    updateNextButton();
}

void DLFDetailViewController::allSelectFile() {
    platform::assertMainThread();
    auto button = toolItem(kAllSelectItem);
    if (!button) return;
    auto& selection = selectionManager();
    // The button's tag decides between selecting and clearing, not the current selection; choosing
    // tiles one by one does not alter it.
    if (button->tag() == kAllSelectedTag) {
        button->setImage(ui::ImageRef::named("SelectAll.png"));
        button->setTag(kNoneSelectedTag);
        selection.removeAllAssets();
    } else {
        button->setTag(kAllSelectedTag);
        button->setImage(ui::ImageRef::named("DeselectAll.png"));
        for (const auto& asset : assets_) selection.addSelectedAssetChecked(asset);
    }
    applyHighlights();
    updateNextButton();
}

void DLFDetailViewController::didTapClearButton() {
    selectionManager().removeAllAssets();
    // The reload configures each tile anew, which takes the highlights off the photos that were
    // chosen.
    loadFetchResults();
    if (nextButton_) nextButton_->setEnabled(false);
}

void DLFDetailViewController::didTapNextButton() {
    // A copy of the selection, so the list given to the delegate stays the same even if the
    // delegate changes the selection while handling it.
    const auto chosen = selectionManager().selectedAssets();
    if (auto d = delegate()) d->detailViewControllerDidTapNextButton(*this, chosen);
}

void DLFDetailViewController::didTapHintButton() {
    auto first = ui::AlertController::create(ui::AlertStyle::Alert, BasicLocalizedString("Long Tap Gesture"),
                                             BasicLocalizedString("Tap and hold a photo to zoom in"));
    // The second hint opens from the first one's button, so the two are not shown at once. The
    // handler captures nothing of the screen and works even if that has gone.
    first->addButton(BasicLocalizedString("Next"), ui::AlertActionStyle::Default, [](ui::AlertController&, int64_t) {
        auto second = ui::AlertController::create(
            ui::AlertStyle::Alert, BasicLocalizedString("Slide to Select"),
            BasicLocalizedString("Slide to left or right to quickly select multiple photos."));
        second->addButton(BasicLocalizedString("Close"), ui::AlertActionStyle::Cancel);
        second->show();
    });
    first->show();
}

void DLFDetailViewController::handlePanGesture(ui::GestureRecognizer& g) {
    const platform::Point p = g.locationInView();
    switch (g.state()) {
        case ui::GestureState::Began: {
            collectionView_->setScrollEnabled(false);
            const platform::Point t = static_cast<ui::PanGestureRecognizer&>(g).translation();
            // The slide is recognised only after the finger has moved at least 10 points, so the
            // touch began at the current point less the translation: now at x 212 after moving 12,
            // it started at 200. Without this the tile first touched could be skipped.
            slideBegan({p.x - t.x, p.y - t.y});
            slideMoved(p);
            break;
        }
        case ui::GestureState::Changed:
            slideMoved(p);
            break;
        // Covers cancelled and failed slides as well as ended ones, so scrolling does not stay
        // switched off.
        default:
            slideEnded();
            collectionView_->setScrollEnabled(true);
            break;
    }
}

void DLFDetailViewController::slideBegan(platform::Point p) {
    currentPannedIndexPath_ = indexPathForItemAtPoint(p);
    if (currentPannedIndexPath_) toggleSelectedIndexPath(*currentPannedIndexPath_);
}

void DLFDetailViewController::slideMoved(platform::Point p) {
    auto item = indexPathForItemAtPoint(p);
    // A tile is toggled when the finger enters it, not for each movement inside it. Sliding from
    // unselected tile 4 to 5 and back selects both and then deselects 4. A point that hits no item
    // leaves the current tile as it was.
    if (!item || item == currentPannedIndexPath_) return;
    currentPannedIndexPath_ = item;
    toggleSelectedIndexPath(*item);
}

void DLFDetailViewController::slideEnded() { currentPannedIndexPath_.reset(); }

// ---- Enlarging ----

void DLFDetailViewController::handlePinchGesture(ui::GestureRecognizer& g) {
    auto& pinch = static_cast<ui::PinchGestureRecognizer&>(g);
    switch (g.state()) {
        case ui::GestureState::Began: {
            auto item = indexPathForItemAtPoint(g.locationInView());
            // Stored even when no tile was hit: the empty value makes the later steps of this
            // pinch do nothing.
            layout_->setPinchedCellPath(item);
            if (item)
                if (auto cell = cellForItem(*item)) cell->setClipsToBounds(false);
            break;
        }
        case ui::GestureState::Changed:
            if (layout_->pinchedCellPath()) {
                // Each setter invalidates the layout, whose handler asks the collection view for a
                // new pass; that pass gives the tile its new frame. At scale 1.5 a side of 96
                // becomes 144, centred between the fingers.
                layout_->setPinchedCellScale(pinch.scale());
                layout_->setPinchedCellCenter(g.locationInView());
            }
            break;
        default: {
            // Read before the path is cleared below, as the tile could not be found afterwards.
            auto item = layout_->pinchedCellPath();
            if (item)
                if (auto cell = cellForItem(*item)) cell->setClipsToBounds(true);
            layout_->setPinchedCellPath(std::nullopt);
            layoutCells();  // the empty batch update: the tile goes back
            break;
        }
    }
}

void DLFDetailViewController::handleLongGesture(ui::GestureRecognizer& g) {
    const platform::Point p = g.locationInView();
    switch (g.state()) {
        case ui::GestureState::Began: {
            auto item = indexPathForItemAtPoint(p);
            if (!item) return;
            auto cell = cellForItem(*item);
            if (!cell) return;
            const platform::Rect f = layout_->layoutAttributesForItemAtIndexPath(*item).frame;
            // The tile grows away from the finger: its centre goes to the corner opposite the
            // quarter that was touched.
            const bool left = p.x < f.midX(), top = p.y < f.midY();
            // For a tile spanning x 97 to 193 and y 0 to 96, a touch at (110, 20) is left of 145
            // and above 48, so the centre becomes (193, 96), the lower right corner.
            const platform::Point center{left ? f.maxX() : f.minX(), top ? f.maxY() : f.minY()};
            // Both starting points are kept so that a moving finger shifts the centre by the same
            // distance: 5 right and 3 up turns (193, 96) into (198, 93).
            initialLongGesturePoint_ = p;
            initialLongGestureCellCenter_ = center;
            auto weak = platform::weakSelf(this);
            ui::Animation::animate(kLongPressAnimation, [weak, item, center, cell] {
                auto self = weak.lock();
                if (!self) return;
                cell->setHighlighted(false);
                self->layout_->setPinchedCellPath(item);
                self->layout_->setPinchedCellScale(kLongPressScale);
                self->layout_->setPinchedCellCenter(center);
                // Laid out here and not in a later pass, so that the change of frame falls inside
                // the animation.
                self->layoutCells();
            });
            break;
        }
        case ui::GestureState::Changed:
            // Empty when the press began on no tile, and then there is nothing to move.
            if (layout_->pinchedCellPath())
                layout_->setPinchedCellCenter({initialLongGestureCellCenter_.x + p.x - initialLongGesturePoint_.x,
                                               initialLongGestureCellCenter_.y + p.y - initialLongGesturePoint_.y});
            break;
        default: {
            auto item = layout_->pinchedCellPath();
            layout_->setPinchedCellPath(std::nullopt);
            if (item)
                if (auto cell = cellForItem(*item)) {
                    cell->setClipsToBounds(true);
                    // The highlight was switched off for the enlargement and is set again from the
                    // selection itself, so it is right even if the choice changed meanwhile. The
                    // index is valid because a tile was found for the item.
                    cell->setHighlighted(selectionManager().containsAsset(assets_[size_t(*item)]));
                }
            layoutCells();
            break;
        }
    }
}

void DLFDetailViewController::viewWillTransitionToSize(platform::Size) {
    // The cached images were requested for the old tile side, so they are dropped; layoutCells
    // works out the new side from the collection view's bounds on its next pass.
    imagesCache_.clear();
    layout_->invalidateLayout();
}
