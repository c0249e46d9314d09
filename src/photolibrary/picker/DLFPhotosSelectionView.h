// DLFPhotosSelectionView.h — the strip of the photo picker's selection: small thumbnails in
// selection order (DLFPhotosSelectionViewCell), a count label and a Clear button. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/photos/values/Asset.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/ScrollView.h"
#include "platform/ui/views/View.h"

// One thumbnail of the strip: an image view filling the cell, cut to its bounds.
class DLFPhotosSelectionViewCell : public platform::ui::View {
public:
    explicit DLFPhotosSelectionViewCell(platform::Rect frame);
    static std::shared_ptr<DLFPhotosSelectionViewCell> create(platform::Rect frame);
    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    std::string className() const override { return "DLFPhotosSelectionViewCell"; }

private:
    std::shared_ptr<platform::ui::ImageView> imageView_;
};

class DLFPhotosSelectionView : public platform::ui::View {
public:
    static constexpr double kHeight = 84;
    explicit DLFPhotosSelectionView(platform::Rect frame);
    static std::shared_ptr<DLFPhotosSelectionView> create(platform::Rect frame);

    const std::shared_ptr<platform::ui::Button>& clearSelectionButton() const { return clearSelectionButton_; }
    const std::shared_ptr<platform::ui::ScrollView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<platform::ui::Label>& numberOfPhotosLabel() const { return numberOfPhotosLabel_; }
    const std::vector<platform::photos::Asset>& items() const { return items_; }
    // The thumbnail cells, one per item in order.
    const std::vector<std::shared_ptr<DLFPhotosSelectionViewCell>>& cells() const { return cells_; }

    void addAsset(const platform::photos::Asset& asset);
    // Removes the first item with the asset's local identifier; nothing when there is none.
    void removeAsset(const platform::photos::Asset& asset);
    // Empties the strip; the count text stays as it was.
    void removeAllAssets();
    void setNumberOfPhotosText();

    void layoutSubviews() override;
    std::string className() const override { return "DLFPhotosSelectionView"; }

private:
    void build();
    void layoutCells();
    std::shared_ptr<DLFPhotosSelectionViewCell> makeCell(const platform::photos::Asset& asset);

    std::shared_ptr<platform::ui::Button> clearSelectionButton_;
    std::shared_ptr<platform::ui::ScrollView> collectionView_;
    std::shared_ptr<platform::ui::Label> numberOfPhotosLabel_;
    std::vector<platform::photos::Asset> items_;
    std::vector<std::shared_ptr<DLFPhotosSelectionViewCell>> cells_;
};
