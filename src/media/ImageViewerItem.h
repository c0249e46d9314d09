// ImageViewerItem.h — one entry of the picture viewer's list: a file (of a folder or a local
// album) or an item of the device photo library. Plain value; any thread.
#pragma once
#include <optional>
#include <string>
#include <variant>

#include "platform/photos/values/Asset.h"

struct ImageViewerItem {
    std::string filepath;                          // the file; "" for a library item without one
    std::optional<platform::photos::Asset> asset;  // the library item, when it is one

    static ImageViewerItem file(std::string path) { return {std::move(path), std::nullopt}; }
    static ImageViewerItem libraryAsset(platform::photos::Asset a) { return {{}, std::move(a)}; }

    bool isLibraryItem() const { return asset.has_value(); }
    // What is shown, mailed, printed and deleted: the asset when there is one, else the path.
    std::variant<platform::photos::Asset, std::string> fullItem() const {
        if (asset) return *asset;
        return filepath;
    }
    // The same entry: the same library item (by identifier) or the same file.
    bool isSameEntry(const ImageViewerItem& other) const {
        if (asset || other.asset) return asset && other.asset && asset->localIdentifier == other.asset->localIdentifier;
        return filepath == other.filepath;
    }
    bool operator==(const ImageViewerItem&) const = default;
};
