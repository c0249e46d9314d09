/*
 * Shows a bundle picture as a background, either as a controller's whole new view or as a pattern
 * on an existing view.
 */
#include "Common/Utils/ui/BackgroundViewUtil.h"

#include "Common/Utils/ui/ControlUtil.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/ImageView.h"

void BackgroundViewUtil::setUIViewBackGround(platform::ui::ViewController& screen, const std::string& imageName) {
    auto picture = platform::ui::ImageView::create(ScreenUtil::currentBounds());
    picture->setImage(ControlUtil::bundleImage(imageName));
    picture->setUserInteractionEnabled(true);
    // This replaces the controller's view, so subviews have to be added after the call.
    screen.setView(picture);
}

void BackgroundViewUtil::setIndexBackGroundColor(platform::ui::View& view, const std::string& imageName) {
    view.setBackgroundPatternImage(ControlUtil::bundleImage(imageName));
}
