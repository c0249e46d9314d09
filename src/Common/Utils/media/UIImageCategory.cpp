/*
 * Finds bundle pictures by name and derives new pictures from existing ones. The lookup tries
 * scale variants in two bundles and keeps what it finds in a process-wide cache behind a mutex;
 * the other operations keep no state and leave their input untouched. Resizing runs in two steps:
 * newSizeForPictureSize works out the target size, then resizedImage draws it, and thumbnailImage
 * chains these with crop, border and rounded corners.
 */
#include "Common/Utils/media/UIImageCategory.h"

#include <cmath>
#include <map>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/SafePath.h"

using platform::Image;
using platform::Rect;
using platform::Size;

namespace {
constexpr const char* kLogClass = "UIImageCategory";

// The first candidate of `folder` that loads: base@3x, base@2x, base by the screen's scale.
Image loadScaled(const std::string& folder, const std::string& dir, const std::string& base, const std::string& ext) {
    const double screen = platform::Device::screenScale();
    std::vector<std::pair<std::string, double>> candidates;
    if (screen == 3) candidates.push_back({"@3x", 3});
    if (screen == 3 || screen == 2) candidates.push_back({"@2x", 2});
    candidates.push_back({"", 1});
    const std::string prefix = folder + "/" + (dir.empty() ? "" : dir + "/");
    for (const auto& [suffix, scale] : candidates) {
        // The scale belongs to the file found, not to the screen: a 60-pixel "@2x" file used on a
        // 3x screen still measures 30 points.
        Image img = Image::contentsOfOwnFile(prefix + base + suffix + "." + ext, scale);
        if (img) return img;
    }
    return {};
}

// Pictures by name are asked for again and again (rows, tiles): each is decoded once per scale.
struct BundleImages {
    platform::Mutex mutex;
    std::map<std::pair<std::string, double>, Image> cache PZ_GUARDED_BY(mutex);
};

}  // namespace

Image UIImageCategory::bundleImageName(const std::string& name) {
    if (!platform::SafePath::isSafeRelativePath(name)) return {};  // stays inside the bundle folder
    static BundleImages images;
    // The screen scale is part of the key, so a variant picked for one scale is not served for
    // another.
    const auto key = std::make_pair(name, platform::Device::screenScale());
    {
        // The lock covers the map only and is released while files are loaded, so a slow decode
        // does not hold up other lookups. Two threads may then load the same picture at once.
        platform::MutexLock lock(images.mutex);
        if (auto it = images.cache.find(key); it != images.cache.end()) return it->second;
    }
    const std::string dir = FileUtil::getFileDirectory(name);
    const std::string base = FileUtil::getFileNameNoExtension(name);
    std::string ext = FileUtil::getFileExtension(name);
    if (ext.empty()) ext = "png";
    Image img = loadScaled(platform::Bundle::main().resourcePath().string(), dir, base, ext);
    if (!img) {
        if (auto bundle = BundleUtil::fileShareBundle())
            img = loadScaled(bundle->resourcePath().string(), dir, base, ext);
    }
    if (img) {
        platform::MutexLock lock(images.mutex);
        // emplace keeps an entry that another thread added meanwhile. Misses are not stored, so an
        // unknown name searches both bundles on each call.
        images.cache.emplace(key, img);
    }
    return img;
}

bool UIImageCategory::hasAlpha(const Image& image) { return image.hasAlpha(); }

Image UIImageCategory::imageWithAlpha(const Image& image) {
    if (!image || image.hasAlpha()) return image;
    return image.withAlpha();
}

Image UIImageCategory::transparentBorderImage(const Image& image, int borderSize) {
    if (!image) return {};
    const int b = std::max(0, borderSize);
    // Measured upright, so that a picture stored sideways gets a canvas of its displayed shape:
    // 100x50 with a border of 10 gives 120x70, drawn at (10, 10).
    const Size s{double(image.upright().pixelWidth()), double(image.upright().pixelHeight())};
    return image.drawnInto(int(s.width) + 2 * b, int(s.height) + 2 * b, Rect(b, b, s.width, s.height));
}

Image UIImageCategory::croppedImage(const Image& image, const Rect& rect) { return image.cropped(rect); }

Image UIImageCategory::thumbnailImage(const Image& image, int thumbnailSize, int borderSize, int cornerRadius,
                                      int quality) {
    if (!image || thumbnailSize <= 0) return {};
    const double edge = thumbnailSize;
    Image resized = resizedImageWithContentMode(image, kContentModeScaleAspectFill, Size{edge, edge}, quality);
    if (!resized) return {};
    const Rect crop(std::round((resized.pixelWidth() - edge) / 2), std::round((resized.pixelHeight() - edge) / 2), edge,
                    edge);
    Image out = resized.cropped(crop);
    if (borderSize) out = transparentBorderImage(out, borderSize);
    // The border is passed on again because roundedCornerImage insets its clip by it; the corners
    // are cut on the picture, not on the transparent margin.
    return roundedCornerImage(out, cornerRadius, borderSize);
}

Image UIImageCategory::resizedImage(const Image& image, Size newSize, int) {
    if (!image) return {};
    // Fractions are dropped, so 100.9 becomes 100 and an edge below 1 becomes 0, which yields a
    // null picture. The quality argument is ignored.
    const int w = int(std::floor(newSize.width)), h = int(std::floor(newSize.height));
    if (w <= 0 || h <= 0) return {};
    return image.drawnInto(w, h, Rect(0, 0, w, h));
}

bool UIImageCategory::isDrawTransposed(const Image& image) { return image.isDrawTransposed(); }

Image UIImageCategory::resizedImageWithContentMode(const Image& image, int contentMode, Size bounds, int quality) {
    auto size = newSizeWithContentMode(image, contentMode, bounds);
    if (!size) return {};
    return resizedImage(image, *size, quality);
}

std::optional<Size> UIImageCategory::newSizeWithContentMode(const Image& image, int contentMode, Size bounds) {
    return newSizeForPictureSize(image.size(), contentMode, bounds);
}

std::optional<Size> UIImageCategory::newSizeForPictureSize(Size s, int contentMode, Size bounds) {
    if (contentMode != kContentModeScaleAspectFit && contentMode != kContentModeScaleAspectFill) {
        PZ_LOG_ERROR(kLogClass, __func__, "Unsupported content mode: {}", contentMode);
        return std::nullopt;
    }
    // Keeps the divisions below from meeting a zero edge.
    if (s.width <= 0 || s.height <= 0) return std::nullopt;
    double X = bounds.width, Y = bounds.height;
    // The box is turned to the picture's own turn.
    if ((X > Y && s.height > s.width) || (Y > X && s.width > s.height)) std::swap(X, Y);
    const double wr = X / s.width, hr = Y / s.height;
    // Fitting 4000x3000 into a 100x200 box: the box is turned to 200x100, the ratios are 0.05 and
    // 0.033, the smaller wins and the size becomes 133x100.
    const double ratio = contentMode == kContentModeScaleAspectFit ? std::min(wr, hr) : std::max(wr, hr);
    const double w = std::round(s.width * ratio), h = std::round(s.height * ratio);
    // Rounding can bring a very thin picture to zero: 1000x1 fitted into 100x100 gives 100x0. It
    // is returned here, before the divisions, and resizedImage turns it into null.
    if (w <= 0 || h <= 0) return Size{w, h};
    if (X / w > Y / h) return Size{std::round(w * Y / h), Y};
    if (X / w < Y / h) return Size{X, std::round(h * X / w)};
    return Size{w, h};
}

std::optional<Size> UIImageCategory::newSize(const Image& image, int contentMode, Size bounds) {
    auto size = newSizeWithContentMode(image, contentMode, bounds);
    if (size && image.isDrawTransposed()) std::swap(size->width, size->height);
    return size;
}

Image UIImageCategory::roundedCornerImage(const Image& image, int cornerSize, int borderSize) {
    if (!image) return {};
    // Alpha comes first so that the cut corners can become transparent, and upright second so that
    // the rectangle is measured on the displayed picture. A 104x104 picture with border 2 is
    // clipped to 100x100 at (2, 2).
    Image up = imageWithAlpha(image).upright();
    const double b = std::max(0, borderSize);
    return up
        .clippedToRoundedRect(Rect(b, b, up.pixelWidth() - 2 * b, up.pixelHeight() - 2 * b), cornerSize, cornerSize)
        .withScale(1.0);
}

Image UIImageCategory::rotate(const Image& image, int orient) {
    // The range is checked before the cast, so no number outside 1 to 7 reaches withOrientation.
    if (!image || orient < 1 || orient > 7) return {};
    return image.withOrientation(static_cast<Image::Orientation>(orient)).upright().withScale(1.0);
}

Image UIImageCategory::imageForceToSize(const Image& image, Size size) {
    // Rounds to the nearest pixel, unlike resizedImage: 99.6 becomes 100 here and 99 there.
    const int w = int(std::lround(size.width)), h = int(std::lround(size.height));
    return image.drawnInto(w, h, Rect(0, 0, w, h));
}
