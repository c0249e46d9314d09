/*
 * Keeps the list of chosen assets and the thumbnail strip in step: the methods that change the
 * selection update items_ and pass the change to the strip. They also decide when the strip is
 * seen, showing it on an add and hiding it once nothing is left. Identity goes by local identifier
 * throughout, never by comparing whole assets.
 */
#include "photolibrary/picker/DLFPhotosSelectionManager.h"

#include <algorithm>

#include "platform/photos/PhotoLibrary.h"
#include "platform/ui/Animation.h"

namespace ui = platform::ui;
using platform::photos::Asset;

DLFPhotosSelectionManager& DLFPhotosSelectionManager::sharedManager() {
    static DLFPhotosSelectionManager* shared = new DLFPhotosSelectionManager(nullptr);  // made once, never torn down
    return *shared;
}

DLFPhotosSelectionManager::DLFPhotosSelectionManager(const std::shared_ptr<ui::View>& host) {
    platform::Rect frame{};
    if (host) {
        const auto b = host->frame();
        // For a host 320 wide and 480 high the strip gets {0, 396, 320, 84}. The flexible top
        // margin set below keeps it at the bottom when the host changes height.
        frame = {0, b.height() - DLFPhotosSelectionView::kHeight, b.width(), DLFPhotosSelectionView::kHeight};
    }
    selectedPhotosView_ = DLFPhotosSelectionView::create(frame);
    selectedPhotosView_->setHidden(true);
    selectedPhotosView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    if (host) host->addSubview(selectedPhotosView_);
}

bool DLFPhotosSelectionManager::containsAsset(const Asset& asset) const {
    return std::any_of(items_.begin(), items_.end(),
                       [&](const Asset& a) { return a.localIdentifier == asset.localIdentifier; });
}

// Does not look for duplicates; callers that may offer the same asset twice use
// addSelectedAssetChecked().
void DLFPhotosSelectionManager::addSelectedAsset(const Asset& asset) {
    items_.push_back(asset);
    selectedPhotosView_->addAsset(asset);
    selectedPhotosView_->setHidden(false);
}

void DLFPhotosSelectionManager::addSelectedAssetChecked(const Asset& asset) {
    if (!containsAsset(asset)) addSelectedAsset(asset);
}

void DLFPhotosSelectionManager::addSelectedAssets(const std::vector<Asset>& assets) {
    for (const auto& a : assets) {
        items_.push_back(a);
        selectedPhotosView_->addAsset(a);
    }
    selectedPhotosView_->setHidden(false);
}

void DLFPhotosSelectionManager::removeAsset(const Asset& asset) {
    std::erase_if(items_, [&](const Asset& a) { return a.localIdentifier == asset.localIdentifier; });
    selectedPhotosView_->removeAsset(asset);
    if (items_.empty()) selectedPhotosView_->setHidden(true);
}

void DLFPhotosSelectionManager::removeAllAssets() {
    items_.clear();
    selectedPhotosView_->removeAllAssets();
    // The animation holds the strip weakly, so a fade still running does not keep it alive.
    std::weak_ptr<DLFPhotosSelectionView> weak = selectedPhotosView_;
    ui::Animation::animate(
        kFadeDuration,
        [weak] {
            if (auto v = weak.lock()) v->setAlpha(0);
        },
        [weak](bool) {
            if (auto v = weak.lock()) {
                v->setHidden(true);
                // Back to full opacity once hidden; otherwise the next add would show a strip that
                // is still transparent.
                v->setAlpha(1);
            }
        });
}

void DLFPhotosSelectionManager::refreshFromLibrary(const platform::photos::PhotoLibrary& library) {
    // Survivors go into a second list because items_ is being walked; they keep the order in which
    // they were chosen.
    std::vector<Asset> kept;
    for (const auto& a : items_) {
        if (auto fresh = library.assetWithLocalIdentifier(a.localIdentifier)) {
            kept.push_back(*fresh);
        } else {
            selectedPhotosView_->removeAsset(a);
        }
    }
    items_ = std::move(kept);
    if (items_.empty()) selectedPhotosView_->setHidden(true);
}
