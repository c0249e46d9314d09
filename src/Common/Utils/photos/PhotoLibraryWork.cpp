/*
 * Answers the photo library service by passing each request on to the device library, the image
 * manager, UPickPhotoUtil or an import job. It keeps no state of its own between calls.
 */
#include "Common/Utils/photos/PhotoLibraryWork.h"

#include "Common/Utils/photos/PhotoLibraryImport.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"

using platform::photos::Asset;

std::vector<Asset> PhotoLibraryWork::pickableAssets() {
    auto library = platform::photos::PhotoLibrary::shared();
    // Without a library the list is empty, which callers cannot tell from a library with no items.
    return library ? library->fetchAssets() : std::vector<Asset>{};
}

platform::Image PhotoLibraryWork::fullPicture(const Asset& asset) {
    // A video gives the null image here, so callers must test the result before using it.
    if (asset.isVideo()) return {};
    return platform::photos::ImageManager::renderImage(asset, platform::photos::kImageManagerMaximumSize,
                                                       platform::photos::ContentMode::AspectFit);
}

platform::Image PhotoLibraryWork::screenPicture(const Asset& asset) {
    return UPickPhotoUtil::CreateFullScreenFromALAsset(asset);
}

std::vector<std::string> PhotoLibraryWork::exportAssets(const std::vector<Asset>& assets, const std::string& folder,
                                                        IActionProgress* progress) {
    return UPickPhotoUtil::exportAssetsFromLibrary(assets, folder, progress);
}

void PhotoLibraryWork::importFiles(const std::vector<std::string>& files, std::shared_ptr<IActionProgress> progress,
                                   const std::optional<platform::photos::AssetCollection>& album) {
    auto job = PhotoLibraryImport::instanse(std::move(progress), true);
    if (album) job->setAssetGroup(album);
    // Runs to its end before returning. The job is dropped afterwards, so the counts reach others
    // through the notification it posts.
    job->importFilesToLibrary(files);
}

bool PhotoLibraryWork::deleteAssets(const std::vector<Asset>& assets) { return UPickPhotoUtil::deleteAssets(assets); }
