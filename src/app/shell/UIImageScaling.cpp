/*
 * Computes canvas sizes and angles for pictures and leaves the drawing to platform::Image.
 * Proportional scaling ends in scaleToSize(), and rotateDegrees() in rotateRadians(). A picture or
 * target without a usable size gives a null picture.
 */
#include "app/shell/UIImageScaling.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "UIImageScaling";
}

platform::Image UIImageScaling::scaleToSize(const platform::Image& image, platform::Size size) {
    // Sides round to the nearest pixel, so one below 0.5 becomes 0 and yields a null picture.
    const int w = int(std::lround(size.width)), h = int(std::lround(size.height));
    if (w <= 0 || h <= 0) return {};
    return image.drawnInto(w, h, platform::Rect{0, 0, double(w), double(h)});
}

platform::Image UIImageScaling::scaleProportionalToSize(const platform::Image& image, platform::Size size) {
    const platform::Size own = image.size();
    if (own.width <= 0 || own.height <= 0) return {};
    // The result may exceed the target: 400x200 into 100x100 becomes 200x100, and 200x400 becomes
    // 100x200.
    if (own.width > own.height) {
        PZ_LOG_DEBUG(kLogClass, __func__, "LandScape");
        size.width = size.height * own.width / own.height;
    } else {
        PZ_LOG_DEBUG(kLogClass, __func__, "Potrait");
        size.height = size.width * own.height / own.width;
    }
    return scaleToSize(image, size);
}

platform::Image UIImageScaling::rotateRadians(const platform::Image& image, float radians) {
    const int side = std::max(image.pixelWidth(), image.pixelHeight());
    if (side <= 0) return {};
    return image.rotatedInto(side, side, double(radians) * 180.0 / std::numbers::pi);
}

platform::Image UIImageScaling::rotateDegrees(const platform::Image& image, double degrees) {
    // The detour through float radians rounds slightly: 90 arrives as about 90.0000025.
    return rotateRadians(image, float(degrees * std::numbers::pi / 180.0));
}

platform::Image UIImageScaling::scaleAndRotateImage(const platform::Image& image, double degrees) {
    const platform::Image up = image.upright();
    if (!up) return {};
    // Sides are read from the upright copy, so an upright 300x200 picture gets a 200x300 canvas.
    return up.rotatedInto(up.pixelHeight(), up.pixelWidth(), degrees, true);
}
