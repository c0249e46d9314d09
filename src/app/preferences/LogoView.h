// LogoView.h — the About screen's header: the application's icon (tag 100) and, beside it, its
// name and version (tag 101).
#pragma once
#include <memory>

#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/View.h"

class LogoView : public platform::ui::View {
public:
    static constexpr int64_t kImageTag = 100;
    static constexpr int64_t kLabelTag = 101;
    static constexpr double kImageSide = 50;
    static constexpr double kPaddingLeft = 10;

    explicit LogoView(platform::Rect frame);
    // Makes the header with its picture and label.
    static std::shared_ptr<LogoView> create(platform::Rect frame);

    // The icon "AppIconFree60x60.png", on a pad else "AppIconFreeHD72x72~ipad.png"; empty when none.
    static platform::ui::ImageRef getImage();
    std::shared_ptr<platform::ui::ImageView> getImageView();
    std::shared_ptr<platform::ui::Label> getLabel();
    // 44 points from the left on a pad, 10 elsewhere.
    static double startX();
    // The picture centred vertically when the view is taller than it.
    double startY() const;
    platform::Rect getImageFrame() const;
    platform::Rect getLabelFrame() const;

    void layoutSubviews() override;
    std::string className() const override { return "LogoView"; }
};
