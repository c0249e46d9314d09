// UIImageScaling.h — scaling and turning of pictures: exact and proportional scaling, rotation on
// a square canvas, and the mirrored turn of a picture onto a canvas of swapped sides.
// Thread-safe (pure functions of their arguments).
#pragma once
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class UIImageScaling {
public:
    UIImageScaling() = delete;

    // The picture stretched to exactly size.width x size.height pixels (upright first, so a
    // picture taken turned right comes out the right way up); null for an empty size.
    static platform::Image scaleToSize(const platform::Image& image, platform::Size size);
    // Keeps the aspect ratio: a landscape picture takes the target height, any other the target
    // width; the other side follows.
    static platform::Image scaleProportionalToSize(const platform::Image& image, platform::Size size);
    // A square canvas as wide as the picture's larger side with the picture turned clockwise by the
    // angle about the canvas's centre.
    static platform::Image rotateRadians(const platform::Image& image, float radians);
    static platform::Image rotateDegrees(const platform::Image& image, double degrees);
    // A canvas of the picture's height by its width with the picture mirrored left to right and
    // then turned by the angle.
    static platform::Image scaleAndRotateImage(const platform::Image& image, double degrees);
};
