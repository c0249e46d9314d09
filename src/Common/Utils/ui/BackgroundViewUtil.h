// BackgroundViewUtil.h — a screen's or a view's background made of a bundle picture in one call.
// Main thread only (it makes views).
#pragma once
#include <string>

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui

class BackgroundViewUtil {
public:
    BackgroundViewUtil() = delete;

    // Makes the screen's view a new picture view over the screen's bounds showing the bundle
    // picture `imageName`, taking touches.
    static void setUIViewBackGround(platform::ui::ViewController& screen, const std::string& imageName);
    // The view's background becomes the bundle picture `imageName` repeated over it.
    static void setIndexBackGroundColor(platform::ui::View& view, const std::string& imageName);
};
