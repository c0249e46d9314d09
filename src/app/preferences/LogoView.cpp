/*
 * Lays out an icon with a label to its right. create() makes both subviews and marks them with
 * tags; the view holds no fields for them, so later access goes through the tag lookups. Both
 * frames are computed from the same startX and startY, which keeps the two in line when
 * layoutSubviews places them again.
 */
#include "app/preferences/LogoView.h"

#include "Common/Utils/media/UIImageCategory.h"
#include "Common/Utils/services/SoftUtil.h"
#include "platform/foundation/Device.h"

namespace ui = platform::ui;

namespace {
bool isPad() { return platform::Device::idiom() == platform::UserInterfaceIdiom::Pad; }
}  // namespace

LogoView::LogoView(platform::Rect frame) : View(frame) {}

std::shared_ptr<LogoView> LogoView::create(platform::Rect frame) {
    auto view = std::make_shared<LogoView>(frame);
    auto image = std::make_shared<ui::ImageView>(view->getImageFrame());
    image->setTag(kImageTag);
    image->setImage(getImage());
    view->addSubview(image);
    auto label = std::make_shared<ui::Label>(view->getLabelFrame());
    label->setTag(kLabelTag);
    label->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleRightMargin);
    label->setFont(ui::Font::boldSystemFont(isPad() ? 22 : 18));
    label->setBackgroundColor(platform::Color::clearColor());
    label->setText(SoftUtil::soft_title_version());
    view->addSubview(label);
    return view;
}

ui::ImageRef LogoView::getImage() {
    const char* phone = "AppIconFree60x60.png";
    const char* pad = "AppIconFreeHD72x72~ipad.png";
    // The phone icon is tried first on a pad too, so the pad icon serves only where the phone one
    // is not in the bundle.
    if (UIImageCategory::bundleImageName(phone)) return ui::ImageRef::named(phone, {kImageSide, kImageSide});
    if (isPad() && UIImageCategory::bundleImageName(pad)) return ui::ImageRef::named(pad, {kImageSide, kImageSide});
    return {};
}

std::shared_ptr<ui::ImageView> LogoView::getImageView() {
    // Null when no subview has the tag or when it is of another type; layoutSubviews therefore
    // tests the result.
    return std::dynamic_pointer_cast<ui::ImageView>(viewWithTag(kImageTag));
}

std::shared_ptr<ui::Label> LogoView::getLabel() { return std::dynamic_pointer_cast<ui::Label>(viewWithTag(kLabelTag)); }

double LogoView::startX() { return isPad() ? 44 : 10; }

double LogoView::startY() const {
    const double h = frame().size.height;
    // A height of 80 gives 15; at 50 or less the result is 0, so the icon never starts above the
    // top edge.
    return h > kImageSide ? (h - kImageSide) / 2 : 0;
}

platform::Rect LogoView::getImageFrame() const { return {startX(), startY(), kImageSide, kImageSide}; }

platform::Rect LogoView::getLabelFrame() const {
    // Off a pad x is 10 + 50 + 10 = 70, so a view 320 wide leaves 250 for the label. A view
    // narrower than x gives width 0 instead of a negative one.
    const double x = startX() + kImageSide + kPaddingLeft;
    return {x, startY(), std::max(0.0, frame().size.width - x), kImageSide};
}

void LogoView::layoutSubviews() {
    View::layoutSubviews();
    if (auto image = getImageView()) image->setFrame(getImageFrame());
    if (auto label = getLabel()) label->setFrame(getLabelFrame());
}
