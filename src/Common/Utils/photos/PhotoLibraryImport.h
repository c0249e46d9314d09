// PhotoLibraryImport.h — the job that saves files of the folder tree into the photo library (an
// instance per run): folders are expanded to their pictures and videos, each is added to the
// library and the album, and the counts are posted when it ends.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/photos/values/Asset.h"

class IActionProgress;

class PhotoLibraryImport {
public:
    using LibraryAlbum = platform::photos::AssetCollection;

    static constexpr const char* kPhotoImportFinishedNotification = "PhotoImportFinishedNotification";
    static std::shared_ptr<PhotoLibraryImport> instanse(std::shared_ptr<IActionProgress> target, bool isCopy);
    PhotoLibraryImport(std::shared_ptr<IActionProgress> target, bool isCopy);
    // Saves the files (folders expanded to their pictures and videos) into the library and the
    // album, on the calling thread, until it is cancelled; then posts
    // "PhotoImportFinishedNotification" (object 0, user info "total", "saved", "failed",
    // "skipped", "cancelled"). The same counts stay in importResult().
    void importFilesToLibrary(const std::vector<std::string>& paths);
    // Class-level shortcuts: a job with that target (may be null) and album (null: none).
    static std::shared_ptr<PhotoLibraryImport> importFilesToLibrary(const std::vector<std::string>& paths,
                                                                    std::shared_ptr<IActionProgress> target);
    static std::shared_ptr<PhotoLibraryImport> importFilesToLibrary(const std::vector<std::string>& paths,
                                                                    std::shared_ptr<IActionProgress> target,
                                                                    const std::optional<LibraryAlbum>& assetGroup);
    const std::shared_ptr<IActionProgress>& target() const { return target_; }
    void setTarget(std::shared_ptr<IActionProgress> t) { target_ = std::move(t); }
    const std::optional<LibraryAlbum>& assetGroup() const { return assetGroup_; }
    void setAssetGroup(std::optional<LibraryAlbum> g) { assetGroup_ = std::move(g); }
    const std::vector<std::string>& importFiles() const { return importFiles_; }
    bool isCopy() const { return isCopy_; }
    bool isSearching() const { return isSearching_; }
    bool isSuccess() const { return isSuccess_; }
    const platform::Value& importResult() const { return importResult_; }
    int64_t objectTag() const { return objectTag_; }
    void setObjectTag(int64_t tag) { objectTag_ = tag; }

private:
    std::shared_ptr<IActionProgress> target_;
    bool isCopy_ = false;
    std::vector<std::string> importFiles_;
    std::optional<LibraryAlbum> assetGroup_;
    bool isSearching_ = false;
    bool isSuccess_ = false;
    platform::Value importResult_;
    int64_t objectTag_ = 0;
};
