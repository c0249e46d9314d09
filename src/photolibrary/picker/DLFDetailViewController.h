// DLFDetailViewController.h — the grid side of the split-view photo picker: the pictures and
// videos of one album (or of the whole library) as square tiles; a tap, a horizontal slide across
// tiles and select-all choose them into the shared selection; a long press (or a pinch) enlarges
// one tile while held; Next hands the selection to the delegate. Main thread only.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "photolibrary/picker/DLFAssetsLayout.h"
#include "photolibrary/picker/DLFPhotoCell.h"
#include "photolibrary/picker/DLFPhotosSelectionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/values/Asset.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/views/ScrollView.h"

class DLFDetailViewController;

class DLFDetailViewControllerDelegate {
public:
    virtual ~DLFDetailViewControllerDelegate() = default;
    // Whether several assets may be chosen; none: the delegate has no opinion (several).
    virtual std::optional<bool> multipleSelectionsInDetailViewController(DLFDetailViewController&) {
        return std::nullopt;
    }
    virtual void detailViewControllerDidSelectPhoto(DLFDetailViewController&, const platform::photos::Asset&) {}
    virtual void detailViewControllerDidTapNextButton(DLFDetailViewController&,
                                                      const std::vector<platform::photos::Asset>&) {}
    virtual void detailViewControllerConfigureCell(DLFDetailViewController&, DLFPhotoCell&, int64_t,
                                                   const platform::photos::Asset&) {}
};

// The grid's scrolling surface: it lays out the visible tiles; a vertical drag scrolls it, a
// sideways slide selects (the screen's pan).
class DLFCollectionView : public platform::ui::ScrollView {
public:
    using ScrollView::ScrollView;
    std::weak_ptr<DLFDetailViewController> owner;
    void layoutSubviews() override;
    std::string className() const override { return "CollectionView"; }
};

class DLFDetailViewController : public platform::ui::ViewController {
public:
    static constexpr int64_t kOrderDescendingTag = 9765;
    static constexpr int64_t kAllSelectedTag = 8765;
    static constexpr int64_t kNoneSelectedTag = 8766;
    static constexpr double kLongPressScale = 2.5;
    static constexpr double kLongPressAnimation = 0.3;

    // A grid over `layout`; set the album (none: the whole library) before it loads.
    static std::shared_ptr<DLFDetailViewController> create(std::shared_ptr<DLFAssetsLayout> layout);
    explicit DLFDetailViewController(std::shared_ptr<DLFAssetsLayout> layout);
    ~DLFDetailViewController() override;

    void setDelegate(std::weak_ptr<DLFDetailViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<DLFDetailViewControllerDelegate> delegate() const { return delegate_.lock(); }
    const std::optional<platform::photos::AssetCollection>& assetCollection() const { return assetCollection_; }
    void setAssetCollection(std::optional<platform::photos::AssetCollection> album) {
        assetCollection_ = std::move(album);
    }
    const std::vector<platform::photos::Asset>& assetsFetchResults() const { return assets_; }
    void setAssetsFetchResults(std::vector<platform::photos::Asset> assets);
    const std::shared_ptr<DLFCollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<DLFAssetsLayout>& layout() const { return layout_; }
    const std::shared_ptr<platform::ui::BarButtonItem>& nextButton() const { return nextButton_; }
    std::shared_ptr<platform::ui::BarButtonItem> toolItem(const std::string& key) const;
    DLFPhotosSelectionManager& selectionManager() const { return DLFPhotosSelectionManager::sharedManager(); }

    void loadFetchResults();
    bool isOrderAsc() const;
    void orderChange();
    void createToolbarItems();
    // The tile of an item when it is laid out now.
    std::shared_ptr<DLFPhotoCell> cellForItem(int64_t item) const;
    std::optional<int64_t> indexPathForItemAtPoint(platform::Point contentPoint) const;

    void toggleSelectedIndexPath(int64_t item);
    void allSelectFile();
    void didTapClearButton();
    void didTapNextButton();
    void didTapHintButton();
    void handleTapGesture(platform::ui::GestureRecognizer& g);
    void handleLongGesture(platform::ui::GestureRecognizer& g);
    void handlePinchGesture(platform::ui::GestureRecognizer& g);
    void handlePanGesture(platform::ui::GestureRecognizer& g);
    // A slide across tiles: each tile entered toggles once.
    void slideBegan(platform::Point contentPoint);
    void slideMoved(platform::Point contentPoint);
    void slideEnded();
    void viewWillTransitionToSize(platform::Size size);
    size_t cachedThumbnailCount() const { return imagesCache_.size(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::string className() const override { return "DLFDetailViewController"; }

private:
    friend class DLFCollectionView;
    bool allowsMultipleSelections() const;
    void layoutCells();
    void configureCell(DLFPhotoCell& cell, int64_t item);
    void applyHighlights();
    void updateNextButton();
    void listen();
    void stopListening();
    void libraryDidChange();

    std::shared_ptr<DLFAssetsLayout> layout_;
    std::weak_ptr<DLFDetailViewControllerDelegate> delegate_;
    std::optional<platform::photos::AssetCollection> assetCollection_;
    std::vector<platform::photos::Asset> assets_;
    bool fetched_ = false;
    platform::photos::ImageRequestOptions options_;
    std::map<std::string, platform::Image> imagesCache_;  // thumbnails by local identifier
    std::shared_ptr<DLFCollectionView> collectionView_;
    std::map<int64_t, std::shared_ptr<DLFPhotoCell>> visible_;  // laid-out tiles by item
    std::vector<std::shared_ptr<DLFPhotoCell>> reusable_;
    std::map<std::string, std::shared_ptr<platform::ui::BarButtonItem>> toolDictionary_;
    std::shared_ptr<platform::ui::BarButtonItem> nextButton_;
    std::shared_ptr<platform::ui::GestureRecognizer> pinchGesture_, longGesture_, tapGesture_, panGesture_;
    platform::Point initialLongGesturePoint_{}, initialLongGestureCellCenter_{};
    std::optional<int64_t> currentPannedIndexPath_;
    std::optional<platform::NotificationCenter::Token> changeToken_;
    uint64_t appliedChange_ = 0;
};
