// PhotoLibraryWork.h — the photo library's work for the screens outside it (PhotoLibraryService),
// done by the device library and this folder's helpers. The program installs one at launch.
// Thread-safe.
#pragma once
#include "platform/photos/values/PhotoLibraryService.h"

class PhotoLibraryWork : public platform::photos::PhotoLibraryService {
public:
    using Asset = platform::photos::Asset;

    bool isAvailable() const override { return true; }
    std::vector<Asset> pickableAssets() override;
    platform::Image fullPicture(const Asset& asset) override;
    platform::Image screenPicture(const Asset& asset) override;
    std::vector<std::string> exportAssets(const std::vector<Asset>& assets, const std::string& folder,
                                          IActionProgress* progress) override;
    void importFiles(const std::vector<std::string>& files, std::shared_ptr<IActionProgress> progress,
                     const std::optional<platform::photos::AssetCollection>& album) override;
    [[nodiscard]] bool deleteAssets(const std::vector<Asset>& assets) override;
};
