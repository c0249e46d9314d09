// ScreenUtil.h — the screen's size in pixels and the bounds of the current orientation. Thread-safe.
#pragma once
#include <memory>

#include "platform/graphics/Geometry.h"

namespace platform::ui {
class View;
}

class ScreenUtil {
public:
    ScreenUtil() = delete;

    // Pixels: the screen's points times its scale.
    static platform::Size screenRealSize();
    // The screen's bounds, width and height exchanged when the interface is landscape and the
    // bounds are portrait (older systems report portrait bounds in every orientation).
    static platform::Rect currentBounds();
    // The same correction for a view's bounds.
    static platform::Rect currentViewBounds(const platform::ui::View& view);
    // Whether the longer side of the screen is at least 568, 667, 736 points.
    static bool isGreaterThanOrEqualHeightIPhone5();
    static bool isGreaterThanOrEqualHeightIPhone6();
    static bool isGreaterThanOrEqualHeightIPhone6Plus();

private:
    static platform::Rect corrected(platform::Rect bounds);
    static double longerSide();
};
