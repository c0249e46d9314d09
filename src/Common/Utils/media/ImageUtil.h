// ImageUtil.h — the picture arithmetic shared by the thumbnail cache, the photo-library export,
// the listing rows and the background screens: crop-fill, fitting without enlarging, orientation
// normalising and badge compositing. Sizes are pixel sizes; results are drawn at scale 1.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

class ImageUtil {
public:
    ImageUtil() = delete;

    // A picture of exactly `targetSize` that the source fills, centred, the overflow cut off; null
    // for a null source or when it cannot be drawn.
    static platform::Image imageByScalingAndCroppingForSize(const platform::Image& sourceImage,
                                                            platform::Size targetSize);
    // The picture fitted into `size` keeping its aspect ratio and never enlarged; the very same
    // picture when nothing needs to change (already small enough, or exactly the box either way).
    static platform::Image resizedImage(const platform::Image& image, platform::Size size);
    // The fitted size that resizedImage would draw at for a box of `size`, in the picture's turn.
    static platform::Size getImageResizeSize(const platform::Image& image, platform::Size size);
    // The base picture with `badge` drawn at its pixel size at the left, its top at `topPadding`
    // (moved up so it never hangs below the bottom), and `text` in white, right-aligned over it.
    static platform::Image combinationImage(const platform::Image& image, const platform::Image& image2,
                                            double topPadding, const std::string& text);
    // The badge alone, across the bottom of the base picture.
    static platform::Image combinationImage(const platform::Image& image, const platform::Image& image2);
    // Whether the picture is drawn transposed (orientations left, right and their mirrors).
    static bool isTransepose(const platform::Image& image);
    // The picture itself when upright, else a copy redrawn upright.
    static platform::Image fixOrientation(const platform::Image& image);
    // The picture redrawn upright and scaled by width / its pixel width.
    static platform::Image straightenAndScaleImage(const platform::Image& image, double width);
    // Flag 0 redraws as it is, 1 turns by a half turn, 2 by three quarter turns mirrored, 3 by three
    // quarter turns (clockwise); null for any other flag.
    static platform::Image rotateImage(const platform::Image& image, int flag);
    // Writes 256-pixel PNG tiles of a half-size copy to Documents/tileImages/<name>/ as
    // "<name>_250_<column>_<row>.png"; false when the name is not one safe file name component.
    static bool sliceImageToPieces(const platform::Image& image, const std::string& name);

    // Writes `data` through platform::AtomicFile, so a reader sees the old file or the new one,
    // never a part, also after a crash; false (and nothing left behind) on failure.
    static bool writeDataAtomically(const std::string& path, const std::vector<uint8_t>& data);

    // The displayed size of the picture in pixels (bitmap size, turned when drawn transposed).
    static platform::Size displayedPixelSize(const platform::Image& image);
};
