// UIImageCategory.h — operations on one picture that the picture code shares (its alpha, crops,
// orientation-aware resizing, rounded corners, stretching), and the lookup of a bundle picture by
// name with its screen-scale variants. The picture is the first argument of each.
#pragma once
#include <optional>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class UIImageCategory {
public:
    UIImageCategory() = delete;

    // How a picture meets a box: 1 fits inside it, 2 fills it.
    static constexpr int kContentModeScaleAspectFit = 1;
    static constexpr int kContentModeScaleAspectFill = 2;

    // The picture named `name` ("Folder.png", "Skin/0/bar", no extension meaning png): from the
    // main bundle, else from FileBundle, taking "@3x" / "@2x" variants by the screen's scale (a
    // variant carries its scale). Found pictures are kept for the life of the process. Null when
    // no candidate loads or the name would leave the bundle.
    static platform::Image bundleImageName(const std::string& name);

    static bool hasAlpha(const platform::Image& image);
    // The picture itself when it has alpha, else an upright copy with an opaque alpha channel.
    static platform::Image imageWithAlpha(const platform::Image& image);
    // A copy enlarged by `borderSize` transparent pixels on every side.
    static platform::Image transparentBorderImage(const platform::Image& image, int borderSize);
    // The part of the bitmap inside `rect`, in pixels.
    static platform::Image croppedImage(const platform::Image& image, const platform::Rect& rect);
    // A square edge x edge thumbnail: filled into the square, centre cut, optional transparent
    // border, then rounded corners.
    static platform::Image thumbnailImage(const platform::Image& image, int thumbnailSize, int borderSize,
                                          int cornerRadius, int quality);
    // The picture redrawn upright at exactly `newSize` (made integral). The quality is a hint.
    static platform::Image resizedImage(const platform::Image& image, platform::Size newSize, int quality);
    static bool isDrawTransposed(const platform::Image& image);
    // resizedImage at the size newSizeWithContentMode gives; null for an unknown mode.
    static platform::Image resizedImageWithContentMode(const platform::Image& image, int contentMode,
                                                       platform::Size bounds, int quality);
    // The size that fits (mode 1) or fills then fits (mode 2) the box turned to the picture; none
    // for an unknown mode (the caller's fault).
    static std::optional<platform::Size> newSizeWithContentMode(const platform::Image& image, int contentMode,
                                                                platform::Size bounds);
    // The same arithmetic for a picture of displayed size `pictureSize` (a file not yet decoded).
    static std::optional<platform::Size> newSizeForPictureSize(platform::Size pictureSize, int contentMode,
                                                               platform::Size bounds);
    // newSizeWithContentMode with width and height exchanged for a picture drawn transposed.
    static std::optional<platform::Size> newSize(const platform::Image& image, int contentMode, platform::Size bounds);
    // A copy with alpha, clipped to a rectangle with corners of `cornerSize` inset by `borderSize`.
    static platform::Image roundedCornerImage(const platform::Image& image, int cornerSize, int borderSize);
    // A copy redrawn upright for orientation value 1-7 (the stored flag ignored); null for others.
    static platform::Image rotate(const platform::Image& image, int orient);
    // The picture stretched into exactly `size`, ignoring its aspect ratio.
    static platform::Image imageForceToSize(const platform::Image& image, platform::Size size);
};
