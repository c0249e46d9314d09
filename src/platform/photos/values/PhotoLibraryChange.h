// PhotoLibraryChange.h — what one applied change of the photo library changed, as the library
// reports it to whoever follows it (the object of PhotoLibrary::kDidChangeNotification): the
// assets made and deleted, and every collection whose contents changed with them (the albums they
// were put into or taken out of, the smart albums whose rule takes them, new albums and the
// folders that got them). A plain value. Thread-safe (values).
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "platform/photos/values/Asset.h"

namespace platform::photos {

struct PhotoLibraryChange {
    std::vector<std::string> insertedAssets;      // local identifiers of the assets made
    std::vector<std::string> removedAssets;       // local identifiers of the assets deleted
    std::vector<std::string> changedCollections;  // local identifiers, each once

    // Whether the assets `collection` holds changed; for none (the whole library), whether any
    // asset was made or deleted.
    bool changesContentsOf(const AssetCollection* collection) const {
        if (!collection) return !insertedAssets.empty() || !removedAssets.empty();
        return std::find(changedCollections.begin(), changedCollections.end(), collection->localIdentifier) !=
               changedCollections.end();
    }
};

}  // namespace platform::photos
