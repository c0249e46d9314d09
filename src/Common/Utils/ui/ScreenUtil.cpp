/*
 * Reads the screen's size from the device, in pixels or in points. Both bounds functions go
 * through one orientation correction, and the three height tests share the longer side, so turning
 * the device does not change their answers.
 */
#include "Common/Utils/ui/ScreenUtil.h"

#include <algorithm>

#include "platform/foundation/Device.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/View.h"

platform::Size ScreenUtil::screenRealSize() {
    const auto pixels = platform::Device::screenPixels();
    return {pixels.width, pixels.height};
}

platform::Rect ScreenUtil::corrected(platform::Rect b) {
    // The second test leaves bounds that are already landscape alone: in landscape 320 x 568
    // becomes 568 x 320, while 568 x 320 stays as it is.
    if (platform::ui::isLandscape(platform::ui::Application::shared().statusBarOrientation()) && b.width() < b.height())
        std::swap(b.size.width, b.size.height);
    return b;
}

platform::Rect ScreenUtil::currentBounds() {
    auto s = platform::Device::screenSize();
    return corrected({0, 0, s.width, s.height});
}

platform::Rect ScreenUtil::currentViewBounds(const platform::ui::View& view) { return corrected(view.bounds()); }

double ScreenUtil::longerSide() {
    auto s = platform::Device::screenSize();
    return std::max(s.width, s.height);
}

bool ScreenUtil::isGreaterThanOrEqualHeightIPhone5() { return longerSide() >= 568; }
bool ScreenUtil::isGreaterThanOrEqualHeightIPhone6() { return longerSide() >= 667; }
bool ScreenUtil::isGreaterThanOrEqualHeightIPhone6Plus() { return longerSide() >= 736; }
