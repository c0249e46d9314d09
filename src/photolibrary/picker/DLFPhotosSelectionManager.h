// DLFPhotosSelectionManager.h — the photo picker's selection, shared by its screens: the chosen
// library assets in the order they were chosen, mirrored in a strip of thumbnails. Assets are
// told apart by their local identifier, so that a change of the library never turns a choice
// into another asset. Main thread only (the shared instance is created thread-safely).
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "photolibrary/picker/DLFPhotosSelectionView.h"
#include "platform/photos/values/Asset.h"

namespace platform::photos {
class PhotoLibrary;
}

class DLFPhotosSelectionManager {
public:
    static constexpr double kFadeDuration = 0.3;

    static DLFPhotosSelectionManager& sharedManager();
    // A strip 84 points high along the bottom of `host`, hidden; with no host the strip has no
    // size and no superview.
    explicit DLFPhotosSelectionManager(const std::shared_ptr<platform::ui::View>& host);

    void addSelectionViewToView(const std::shared_ptr<platform::ui::View>&) {}
    const std::vector<platform::photos::Asset>& selectedAssets() const { return items_; }
    size_t count() const { return items_.size(); }
    bool containsAsset(const platform::photos::Asset& asset) const;
    void addSelectedAsset(const platform::photos::Asset& asset);
    // Only when the asset is not selected yet.
    void addSelectedAssetChecked(const platform::photos::Asset& asset);
    void addSelectedAssets(const std::vector<platform::photos::Asset>& assets);
    // Every entry with the asset's identifier; the strip hides once the selection is empty.
    void removeAsset(const platform::photos::Asset& asset);
    // Empties the selection; the strip fades out and hides.
    void removeAllAssets();
    // After a change of the library: each choice takes its asset's new state; choices whose asset
    // is gone leave the selection.
    void refreshFromLibrary(const platform::photos::PhotoLibrary& library);

    const std::shared_ptr<DLFPhotosSelectionView>& selectedPhotosView() const { return selectedPhotosView_; }

private:
    std::shared_ptr<DLFPhotosSelectionView> selectedPhotosView_;
    std::vector<platform::photos::Asset> items_;
};
