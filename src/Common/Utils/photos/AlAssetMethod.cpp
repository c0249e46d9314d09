/*
 * Deletes photo library assets through UPickPhotoUtil and plain paths through FileUtil. An
 * instance keeps the list it was made with, and the type of the first item settles which of the
 * two routes the whole list takes. The overloads with arguments leave that list alone and look
 * assets up by identifier first.
 */
#include "Common/Utils/photos/AlAssetMethod.h"

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"

std::shared_ptr<AlAssetMethod> AlAssetMethod::instanseWithItems(std::vector<LibraryItem> items,
                                                                std::shared_ptr<IActionProgress> delegate) {
    return std::make_shared<AlAssetMethod>(std::move(items), std::move(delegate));
}

AlAssetMethod::AlAssetMethod(std::vector<LibraryItem> items, std::shared_ptr<IActionProgress> delegate)
    : items_(std::move(items)), delegate_(std::move(delegate)) {}

bool AlAssetMethod::deleteItems() {
    if (items_.empty()) return false;
    if (std::holds_alternative<platform::photos::Asset>(items_.front())) {
        std::vector<platform::photos::Asset> assets;
        // Paths further down a list that starts with an asset are passed over here and do not
        // affect the result.
        for (const auto& item : items_)
            if (auto* a = std::get_if<platform::photos::Asset>(&item)) assets.push_back(*a);
        return UPickPhotoUtil::deleteAssets(assets);
    }
    bool all = true;
    // deleteFile stands left of && so that one failure does not keep the later paths from being
    // tried.
    for (const auto& item : items_)
        if (auto* path = std::get_if<std::string>(&item)) all = FileUtil::deleteFile(*path) && all;
    return all;
}

bool AlAssetMethod::deleteItems(const std::vector<std::string>& assetURLs) {
    return UPickPhotoUtil::deleteAssets(PhotoLibraryUtil::getItemByIds(assetURLs));
}

bool AlAssetMethod::deleteItem(const LibraryItem& item) {
    auto* asset = std::get_if<platform::photos::Asset>(&item);
    if (!asset) return false;
    // The asset is fetched anew, so one that has left the library since gives false.
    auto found = PhotoLibraryUtil::getItemById(asset->localIdentifier);
    return found && UPickPhotoUtil::deleteAsset(*found);
}
