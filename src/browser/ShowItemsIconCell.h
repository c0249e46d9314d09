// ShowItemsIconCell.h — one row of the icon grid: the tiles of up to colsNumber items, laid out
// at the listing's gap. A reused row throws its tiles away and builds new ones. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "browser/ShowItemsIcon.h"
#include "platform/ui/views/TableViewCell.h"

class ShowItemsIconCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "whatevericon";

    static std::shared_ptr<ShowItemsIconCell> create(const std::vector<std::string>& paths,
                                                     const std::string& reuseIdentifier,
                                                     std::weak_ptr<IShowItemsIcon> delegate);
    ShowItemsIconCell(const std::string& reuseIdentifier, std::weak_ptr<IShowItemsIcon> delegate);

    const std::vector<std::string>& items() const { return items_; }
    const std::vector<std::shared_ptr<ShowItemsIcon>>& rowAssets() const { return rowAssets_; }
    // New paths for a reused row.
    void setAssets(const std::vector<std::string>& paths);
    // The first tile's frame at the current gap.
    platform::Rect startFrame() const;

    void layoutSubviews() override;
    // A tap between tiles selects nothing.
    bool touchUpInside() override { return true; }

private:
    void addAssetsView();

    std::vector<std::shared_ptr<ShowItemsIcon>> rowAssets_;
    std::weak_ptr<IShowItemsIcon> delegate_;
    std::vector<std::string> items_;
};
