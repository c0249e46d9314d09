// DLFPhotoCell.h — a square tile of the photo picker's grid: the thumbnail filling it, a white
// veil with a red border while the asset is selected, and a video's duration along the bottom.
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/View.h"

class DLFPhotoCell : public platform::ui::View {
public:
    static constexpr const char* kReuseIdentifier = "photoCell";
    static constexpr int64_t kDurationLabelTag = 10010;

    explicit DLFPhotoCell(platform::Rect frame);
    static std::shared_ptr<DLFPhotoCell> create(platform::Rect frame);

    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    // Made on first use.
    std::shared_ptr<platform::ui::View> highlightedView();
    void setThumbnailImage(const platform::Image& image);
    const platform::Image& thumbnailImage() const { return thumbnailImage_; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on);
    // The duration label for a video (seconds), removed for none.
    void setDuration(std::optional<double> seconds);
    std::shared_ptr<platform::ui::Label> durationLabel() const;
    // "m:ss" below an hour, else "h:mm:ss".
    static std::string getDurationText(double seconds);
    // The asset shown (its local identifier), kept for the grid.
    const std::string& assetIdentifier() const { return assetIdentifier_; }
    void setAssetIdentifier(std::string id) { assetIdentifier_ = std::move(id); }

    // What a screen reader says: "Image <number>"; the console shows it.
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

    std::string className() const override { return "DLFPhotoCell"; }
    std::string describeSelf() const override;

private:
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<platform::ui::View> highlightedView_;
    platform::Image thumbnailImage_;
    bool highlighted_ = false;
    std::string assetIdentifier_;
    std::string accessibilityLabel_;
};
