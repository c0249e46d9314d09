/*
 * Scales, crops, turns and composites pictures, and cuts one into tile files on disk. The picture
 * methods hand a null source back as a null picture, so calls can be chained and checked once at
 * the end. displayedPixelSize gives the measure wherever a bitmap may be stored turned, and the
 * fitting arithmetic is left to UIImageCategory. No state is kept between calls.
 */
#include "Common/Utils/media/ImageUtil.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "ImageUtil";
}  // namespace

using platform::Image;
using platform::Rect;
using platform::Size;

bool ImageUtil::writeDataAtomically(const std::string& path, const std::vector<uint8_t>& data) {
    return platform::AtomicFile::write(path, data);
}

Size ImageUtil::displayedPixelSize(const Image& image) {
    Size s{double(image.pixelWidth()), double(image.pixelHeight())};
    if (image.isDrawTransposed()) std::swap(s.width, s.height);
    return s;
}

Image ImageUtil::imageByScalingAndCroppingForSize(const Image& sourceImage, Size targetSize) {
    if (!sourceImage) return {};
    const Size s = sourceImage.size();
    const int tw = int(std::lround(targetSize.width)), th = int(std::lround(targetSize.height));
    Rect dest(0, 0, s.width, s.height);
    if (!(s == targetSize) && s.width > 0 && s.height > 0) {
        const double wf = targetSize.width / s.width, hf = targetSize.height / s.height;
        // The larger factor covers the target on both sides, and a negative offset splits the
        // surplus evenly. A 400x300 picture into 150x150 has factors 0.375 and 0.5, so it is drawn
        // at 200x150 from x = -25.
        const double scale = std::max(wf, hf);
        const double sw = s.width * scale, sh = s.height * scale;
        if (wf > hf) dest = Rect(0, (targetSize.height - sh) / 2, sw, sh);
        else if (hf > wf) dest = Rect((targetSize.width - sw) / 2, 0, sw, sh);
        else dest = Rect(0, 0, sw, sh);
    }
    Image out = sourceImage.drawnInto(tw, th, dest);
    if (!out) PZ_LOG(kLogClass, __func__, "could not scale image");
    return out;
}

Image ImageUtil::resizedImage(const Image& image, Size size) {
    if (!image) return {};
    const Size s = image.size();
    // The box's shorter side is held against the picture's longer one, so the picture fits
    // whichever way it is turned: 300x200 comes back untouched for a 400x320 box but goes on to
    // the fitting call for 400x250.
    if (std::min(size.width, size.height) >= std::max(s.width, s.height)) return image;
    if (s == size || (s.width == size.height && s.height == size.width)) return image;
    return UIImageCategory::resizedImageWithContentMode(image, UIImageCategory::kContentModeScaleAspectFit, size, 3);
}

Size ImageUtil::getImageResizeSize(const Image& image, Size size) {
    return UIImageCategory::newSize(image, UIImageCategory::kContentModeScaleAspectFill, size).value_or(Size{});
}

Image ImageUtil::combinationImage(const Image& image, const Image& image2, double topPadding, const std::string& text) {
    if (!image) return {};
    const Size base = displayedPixelSize(image);
    const int W = int(base.width), H = int(base.height);
    Image out = image.drawnInto(W, H, Rect(0, 0, W, H));
    if (!out) return {};
    const Size badge = displayedPixelSize(image2);
    double y = topPadding;
    // With a height of 150, a badge of 20 and a padding of 140, y becomes 130. A badge taller than
    // the picture gets a negative y and loses its top.
    if (H < badge.height + topPadding) y = H - badge.height;
    if (image2) out = out.compositing(image2, {0, y});
    if (!text.empty() && out) {
        const double scale = platform::Device::screenScale();
        // The text box ends at the picture's right edge: at scale 2 on a width of 150 it runs from
        // x = 60 to 150.
        out = out.drawingText(text, Rect(30 * scale, y + 2 * scale, W - 30 * scale, badge.height), 11 * scale,
                              platform::Color::whiteColor(), Image::TextAlignment::Right);
    }
    return out;
}

Image ImageUtil::combinationImage(const Image& image, const Image& image2) {
    return combinationImage(image, image2, displayedPixelSize(image).height - displayedPixelSize(image2).height, {});
}

bool ImageUtil::isTransepose(const Image& image) { return image.isDrawTransposed(); }

Image ImageUtil::fixOrientation(const Image& image) {
    if (!image || image.orientation() == Image::Orientation::Up) return image;
    return image.upright().withScale(1.0);
}

Image ImageUtil::straightenAndScaleImage(const Image& image, double width) {
    if (!image || image.pixelWidth() <= 0) return {};
    // The ratio comes from the stored bitmap's width, not the displayed one. A 400x300 bitmap
    // drawn transposed, with a width of 200, gives 0.5 and a result of 150x200.
    const double ratio = width / image.pixelWidth();
    const Size s = displayedPixelSize(image);
    const int w = std::max(1, int(std::lround(s.width * ratio))), h = std::max(1, int(std::lround(s.height * ratio)));
    return image.drawnInto(w, h, Rect(0, 0, w, h));
}

Image ImageUtil::rotateImage(const Image& image, int flag) {
    if (!image) return {};
    // The picture's own orientation is drawn in first; the orientation set below would otherwise
    // replace it, and the turn would start from the wrong position.
    Image up = image.upright();
    switch (flag) {
        case 0:
            return up.withScale(1.0);
        case 1:
            return up.withOrientation(Image::Orientation::Down).upright().withScale(1.0);
        case 2:
            return up.withOrientation(Image::Orientation::LeftMirrored).upright().withScale(1.0);
        case 3:
            return up.withOrientation(Image::Orientation::Left).upright().withScale(1.0);
        default:
            return {};
    }
}

bool ImageUtil::sliceImageToPieces(const Image& image, const std::string& name) {
    if (!image || !FileUtil::isSafeComponent(name)) return false;
    const Size s = image.size();
    Image half = UIImageCategory::resizedImageWithContentMode(image, UIImageCategory::kContentModeScaleAspectFit,
                                                              Size{s.width / 2, s.height / 2}, 3);
    if (!half) return false;
    const std::string folder = FileUtil::documentDirectory() + "/tileImages/" + name;
    if (!FileUtil::createFolder(folder)) return false;
    constexpr int kTile = 256;
    // A half-size copy of 600x300 gives columns 0 to 2 and rows 0 and 1, the last column starting
    // at 512 with 88 pixels left.
    for (int row = 0; row * kTile < half.pixelHeight(); ++row) {
        for (int col = 0; col * kTile < half.pixelWidth(); ++col) {
            Image tile = half.cropped(Rect(col * kTile, row * kTile, kTile, kTile));
            const std::string file =
                folder + "/" + name + "_250_" + std::to_string(col) + "_" + std::to_string(row) + ".png";
            writeDataAtomically(file, tile.pngData());  // failures are ignored: the tiles are a convenience
        }
    }
    // True tells that the copy and its folder were made, not that each tile was written.
    return true;
}
