// AlAssetMethod.h — deletes a list of items in one go: library assets in one change of the
// library (the user confirms once), or else files and folders of the folder tree.
#pragma once
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/photos/values/Asset.h"

class IActionProgress;

// A library asset or the absolute path of a file or folder.
using LibraryItem = std::variant<platform::photos::Asset, std::string>;

class AlAssetMethod {
public:
    static std::shared_ptr<AlAssetMethod> instanseWithItems(std::vector<LibraryItem> items,
                                                            std::shared_ptr<IActionProgress> delegate);
    AlAssetMethod(std::vector<LibraryItem> items, std::shared_ptr<IActionProgress> delegate);

    // When the first item is an asset, deletes every asset of the list in one change (all or
    // none); otherwise deletes every item as a path. Whether everything was deleted.
    [[nodiscard]] bool deleteItems();
    // One change deleting the assets of these identifiers (or "file://" URLs of identifiers).
    [[nodiscard]] bool deleteItems(const std::vector<std::string>& assetURLs);
    // One change deleting the asset, found again by its identifier; false for a path.
    [[nodiscard]] bool deleteItem(const LibraryItem& item);

    const std::vector<LibraryItem>& items() const { return items_; }
    void setItems(std::vector<LibraryItem> items) { items_ = std::move(items); }
    const std::shared_ptr<IActionProgress>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<IActionProgress> d) { delegate_ = std::move(d); }
    bool isFinished() const { return isFinished_; }
    void setIsFinished(bool f) { isFinished_ = f; }

private:
    std::vector<LibraryItem> items_;
    std::shared_ptr<IActionProgress> delegate_;  // held; told nothing (callers post their own news)
    bool isFinished_ = false;
};
