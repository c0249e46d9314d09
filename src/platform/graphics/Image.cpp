#include "platform/graphics/Image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vips/vips8>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Html.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/graphics/DecodeService.h"
#include "platform/graphics/VipsSetup.h"

namespace {
constexpr const char* kLogClass = "Image";
}  // namespace

namespace platform {

namespace {

using vips::VImage;

// libvips's vector path stays on (resizing takes a quarter less time with it): ResamplingPipeline
// below keeps it safe on several threads.
void ensureVips() { vipsSetup::ensure(); }

VImage addAlpha(const VImage& im) { return im.bands() == 4 ? im : im.bandjoin_const({255}); }

// A pipeline that resamples (a resize or a thumbnail), built and let go with one lock held.
//
// libvips compiles a small program with liborc for each vertical reduction of an 8-bit picture when
// such a pipeline is built, and frees it when the pipeline goes. liborc 0.4.33 hands out the memory
// of its programs under its own lock but takes it back without it: pictures resized on several
// threads at once (the album grid's thumbnails) corrupted liborc's list of code blocks and crashed
// the process. Building and letting go under this lock puts every hand-out and every return in
// turn, while the pixels, the long part, are still computed on all threads at once. The lock is
// only ever the outer one: libvips takes its own locks inside these calls, never around them.
//
// Every image made from image() must be gone before the pipeline is: declare the pipeline first, so
// that it is the last to go.
class ResamplingPipeline {
public:
    template <typename Build>
    explicit ResamplingPipeline(Build&& build) {
        MutexLock lock(mutex());
        image_ = build();
    }
    ~ResamplingPipeline() {
        MutexLock lock(mutex());
        image_ = VImage();
    }
    ResamplingPipeline(const ResamplingPipeline&) = delete;
    ResamplingPipeline& operator=(const ResamplingPipeline&) = delete;

    const VImage& image() const { return image_; }

private:
    static Mutex& mutex() {
        static auto* m = new Mutex;
        return *m;
    }
    VImage image_;
};

// Resamples to exactly w x h, keeping transparent edges clean. Only inside a ResamplingPipeline.
VImage resampled(VImage im, int w, int h) {
    if (im.width() == w && im.height() == h) return im;
    const bool alpha = im.bands() == 4;
    if (alpha) im = im.premultiply();
    im = im.resize(double(w) / im.width(), VImage::option()->set("vscale", double(h) / im.height()));
    if (alpha) im = im.unpremultiply();
    if (im.format() != VIPS_FORMAT_UCHAR) im = im.cast(VIPS_FORMAT_UCHAR);
    // Rounding inside resize can leave a pixel over or under: cut or repeat the edge.
    if (im.width() > w || im.height() > h)
        im = im.extract_area(0, 0, std::min(w, im.width()), std::min(h, im.height()));
    if (im.width() < w || im.height() < h) im = im.embed(0, 0, w, h, VImage::option()->set("extend", VIPS_EXTEND_COPY));
    return im;
}

// A one-band mask of the text, or a 1x1 empty mask for nothing to draw.
VImage textMask(const std::string& text, double px) {
    std::string font = "DejaVu Sans " + std::to_string(std::max(1, int(std::lround(px))));
    // The face comes from fontconfig (Debian's fonts-dejavu-core). libvips 8.14's "fontfile" option
    // keeps a freed name in its font table, so it is not used.
    return VImage::text(Html::escaped(text).c_str(), VImage::option()->set("font", font.c_str())->set("dpi", 72));
}

// Starts of the UTF-8 code points of `s`, so that text is cut between whole characters.
std::vector<size_t> codePointStarts(const std::string& s) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

}  // namespace

Image Image::fromVips(const VImage& image, double scale, Orientation o) {
    ensureVips();
    try {
        Image img;
        // Kept in memory: pixels are then read directly and every later drawing starts from decoded data.
        img.pixels_ = std::make_shared<const VImage>(vipsSetup::normalised(image).copy_memory());
        img.scale_ = scale > 0 ? scale : 1.0;
        img.orientation_ = o;
        return img;
    } catch (const vips::VError& e) {
        const std::string why = vipsSetup::failure(e);
        PZ_LOG_WARN(kLogClass, __func__, "{}", why);
        return {};
    }
}

namespace {

// A picture the program wrote or ships is at most a screen preview or a bundle picture: a larger
// one is not its own.
constexpr uint64_t kMostOwnPictureBytes = uint64_t(4096) * 4096 * 4;

// The decoded pixels of a reply, in the memory file the helper filled, as a picture: mapped, not
// copied, and unmapped when the last libvips image made from them goes.
struct Mapping {
    void* address;
    size_t size;
};

void unmap(VipsImage*, gpointer data) {
    auto* m = static_cast<Mapping*>(data);
    ::munmap(m->address, m->size);
    delete m;
}

}  // namespace

Image Image::fromDecodeReply(const decode::Reply& reply, double scale, Orientation o) {
    if (!reply.ok || !reply.pixels || reply.width <= 0 || reply.height <= 0 || (reply.bands != 3 && reply.bands != 4))
        return {};
    const size_t size = size_t(reply.width) * size_t(reply.height) * size_t(reply.bands);
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, reply.pixels.get(), 0);
    if (at == MAP_FAILED) {
        PZ_LOG_WARN(kLogClass, __func__, "cannot map {} bytes of pixels", size);
        return {};
    }
    ensureVips();
    VipsImage* raw = vips_image_new_from_memory(at, size, reply.width, reply.height, reply.bands, VIPS_FORMAT_UCHAR);
    if (!raw) {
        ::munmap(at, size);
        vipsSetup::lastError();
        return {};
    }
    raw->Type = VIPS_INTERPRETATION_sRGB;  // the helper answers sRGB pixels only
    auto* mapping = new Mapping{at, size};
    g_signal_connect(raw, "postclose", G_CALLBACK(unmap), mapping);
    VImage pixels(raw);  // takes the reference
    Image img;
    img.pixels_ = std::make_shared<const VImage>(pixels);
    img.scale_ = scale > 0 ? scale : 1.0;
    img.orientation_ = o;
    return img;
}

namespace {

// Decodes what `file` holds in a decode helper; `name` names it in the log.
decode::Reply decodedElsewhere(const decode::Request& request, const FileDescriptor& file, const std::string& name,
                               const char* op) {
    decode::Reply reply = DecodeService::run(request, file.get(), name);
    if (!reply.ok) PZ_LOG_DEBUG(kLogClass, op, "not decoded {}: {}", name, reply.error);
    return reply;
}

// The file opened to be read as a picture: a regular file, never waited for (a pipe's writer).
FileDescriptor openPicture(const std::string& path) {
    Error error;
    FileDescriptor fd = FileDescriptor::openFile(path, 0, &error);
    if (!fd) PZ_LOG_DEBUG(kLogClass, __func__, "path={} {}", path, error.localizedDescription());
    return fd;
}

}  // namespace

const std::set<std::string>& Image::pictureExtensions() {
    static const std::set<std::string> extensions{"jpg", "jpeg", "bmp", "gif", "ico", "png", "tiff", "tif", "heic"};
    return extensions;
}

Image Image::contentsOfFile(const std::string& path, double scale) {
    if (path.empty()) return {};
    const FileDescriptor fd = openPicture(path);
    if (!fd) return {};
    decode::Request request;
    request.kind = decode::Kind::Picture;
    const decode::Reply reply = decodedElsewhere(request, fd, path, __func__);
    return fromDecodeReply(reply, scale, orientationFromExif(reply.exifOrientation));
}

Image Image::withData(const std::vector<uint8_t>& data, double scale) {
    if (data.empty()) return {};
    Error error;
    const FileDescriptor fd = decode::memoryFileOf(data.data(), data.size(), &error);
    if (!fd) {
        PZ_LOG_WARN(kLogClass, __func__, "{}", error.localizedDescription());
        return {};
    }
    decode::Request request;
    request.kind = decode::Kind::Picture;
    const decode::Reply reply = decodedElsewhere(request, fd, fmt::format("{} bytes", data.size()), __func__);
    return fromDecodeReply(reply, scale, orientationFromExif(reply.exifOrientation));
}

Image Image::thumbnailOfFile(const std::string& path, int width, int height, ThumbnailMode mode) {
    if (path.empty() || width <= 0 || height <= 0) return {};
    const FileDescriptor fd = openPicture(path);
    if (!fd) return {};
    decode::Request request;
    request.kind = decode::Kind::Thumbnail;
    request.width = width;
    request.height = height;
    request.fit = mode == ThumbnailMode::Fill ? decode::ThumbnailFit::Fill : decode::ThumbnailFit::FitDown;
    return fromDecodeReply(decodedElsewhere(request, fd, path, __func__), 1.0, Orientation::Up);
}

std::optional<Size> Image::pixelSizeOfFile(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const FileDescriptor fd = openPicture(path);
    if (!fd) return std::nullopt;
    decode::Request request;
    request.kind = decode::Kind::PictureSize;
    const decode::Reply reply = decodedElsewhere(request, fd, path, __func__);
    if (!reply.ok || reply.width <= 0 || reply.height <= 0) return std::nullopt;
    Size s{double(reply.width), double(reply.height)};
    if (isTransposed(orientationFromExif(reply.exifOrientation))) std::swap(s.width, s.height);
    return s;
}

Image Image::contentsOfOwnFile(const std::string& path, double scale) {
    ensureVips();
    if (path.empty()) return {};
    const FileDescriptor fd = openPicture(path);
    if (!fd) return {};
    // Only JPEG and PNG load in this process (VipsSetup): anything else is no file of ours.
    unsigned char head[4] = {};
    const bool jpeg = ::pread(fd.get(), head, 3, 0) == 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    const bool png = !jpeg && ::pread(fd.get(), head, 4, 0) == 4 && std::memcmp(head, "\x89PNG", 4) == 0;
    if (!jpeg && !png) {
        PZ_LOG_DEBUG(kLogClass, __func__, "path={} is no JPEG or PNG of the program's", path);
        return {};
    }
    try {
        const vips::VSource source = vips::VSource::new_from_descriptor(fd.get());
        VImage im = VImage::new_from_source(source, "", VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
        const uint64_t bytes = uint64_t(im.width()) * uint64_t(im.height()) * uint64_t(im.bands()) *
                               uint64_t(vips_format_sizeof(im.format()));
        if (bytes > kMostOwnPictureBytes) {
            PZ_LOG_WARN(kLogClass, __func__, "refused {}: {}x{} is larger than any picture of the program's", path,
                        im.width(), im.height());
            return {};
        }
        const int tag = im.get_typeof(VIPS_META_ORIENTATION) != 0 ? im.get_int(VIPS_META_ORIENTATION) : 1;
        return fromVips(im, scale, orientationFromExif(tag));
    } catch (const vips::VError& e) {
        const std::string why = vipsSetup::failure(e);
        PZ_LOG_DEBUG(kLogClass, __func__, "path={} {}", path, why);
        return {};
    }
}

Image Image::filled(int width, int height, const Color& c) {
    ensureVips();
    if (width <= 0 || height <= 0) return {};
    try {
        auto v = [](double x) { return std::clamp(std::round(x * 255.0), 0.0, 255.0); };
        VImage im = VImage::black(width, height, VImage::option()->set("bands", 4))
                        .new_from_image({v(c.red), v(c.green), v(c.blue), v(c.alpha)})
                        .cast(VIPS_FORMAT_UCHAR);
        return fromVips(im);
    } catch (const vips::VError& e) {
        vipsSetup::failure(e);
        return {};
    }
}

Image Image::fromPixels(int width, int height, int bytesPerPixel, const uint8_t* data, size_t stride) {
    ensureVips();
    if (width <= 0 || height <= 0 || !data || (bytesPerPixel != 3 && bytesPerPixel != 4)) return {};
    std::vector<uint8_t> packed(size_t(width) * height * bytesPerPixel);
    for (int y = 0; y < height; ++y)
        std::copy_n(data + y * stride, size_t(width) * bytesPerPixel,
                    packed.data() + size_t(y) * width * bytesPerPixel);
    try {
        VImage im =
            VImage::new_from_memory(packed.data(), packed.size(), width, height, bytesPerPixel, VIPS_FORMAT_UCHAR);
        return fromVips(im);
    } catch (const vips::VError& e) {
        vipsSetup::failure(e);
        return {};
    }
}

int Image::pixelWidth() const { return pixels_ ? pixels_->width() : 0; }
int Image::pixelHeight() const { return pixels_ ? pixels_->height() : 0; }

Size Image::size() const {
    Size s{pixelWidth() / scale_, pixelHeight() / scale_};
    if (isDrawTransposed()) std::swap(s.width, s.height);
    return s;
}

Image Image::withScale(double scale) const {
    Image img = *this;
    img.scale_ = scale > 0 ? scale : 1.0;
    return img;
}

Image Image::withOrientation(Orientation o) const {
    Image img = *this;
    img.orientation_ = o;
    return img;
}

bool Image::isTransposed(Orientation o) {
    return o == Orientation::Left || o == Orientation::Right || o == Orientation::LeftMirrored ||
           o == Orientation::RightMirrored;
}

bool Image::hasAlpha() const { return pixels_ && pixels_->bands() == 4; }

Color Image::pixelAt(int x, int y) const {
    if (!pixels_ || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clearColor();
    const auto* p = static_cast<const uint8_t*>(VIPS_IMAGE_ADDR(pixels_->get_image(), x, y));
    const double a = pixels_->bands() == 4 ? p[3] / 255.0 : 1.0;
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, a};
}

int Image::exifOrientation(Orientation o) {
    switch (o) {
        case Orientation::Up:
            return 1;
        case Orientation::Down:
            return 3;
        case Orientation::Left:
            return 8;
        case Orientation::Right:
            return 6;
        case Orientation::UpMirrored:
            return 2;
        case Orientation::DownMirrored:
            return 4;
        case Orientation::LeftMirrored:
            return 5;
        case Orientation::RightMirrored:
            return 7;
    }
    return 1;
}

Image::Orientation Image::orientationFromExif(int tag) {
    switch (tag) {
        case 3:
            return Orientation::Down;
        case 8:
            return Orientation::Left;
        case 6:
            return Orientation::Right;
        case 2:
            return Orientation::UpMirrored;
        case 4:
            return Orientation::DownMirrored;
        case 5:
            return Orientation::LeftMirrored;
        case 7:
            return Orientation::RightMirrored;
        default:
            return Orientation::Up;
    }
}

Image Image::upright() const {
    if (!pixels_) return {};
    if (orientation_ == Orientation::Up) return *this;
    try {
        VImage im = pixels_->copy();
        im.set(VIPS_META_ORIENTATION, exifOrientation(orientation_));
        return fromVips(im.autorot(), scale_);
    } catch (const vips::VError& e) {
        const std::string why = vipsSetup::failure(e);
        PZ_LOG_WARN(kLogClass, __func__, "{}", why);
        return {};
    }
}

Image Image::drawnInto(int width, int height, const Rect& dest) const {
    if (!pixels_ || width <= 0 || height <= 0) return {};
    Image up = upright();
    if (!up) return {};
    const int w = int(std::lround(dest.width()));
    const int h = int(std::lround(dest.height()));
    const int x = int(std::lround(dest.minX()));
    const int y = int(std::lround(dest.minY()));
    try {
        if (w <= 0 || h <= 0 || x >= width || y >= height || x + w <= 0 || y + h <= 0) {
            return filled(width, height, Color::clearColor());
        }
        const int pw = up.pixelWidth(), ph = up.pixelHeight();
        const bool oneWay = (w <= pw && h <= ph) || (w >= pw && h >= ph);
        if (!up.hasAlpha() && oneWay && x <= 0 && y <= 0 && x + w >= width && y + h >= height) {
            // An opaque picture that covers the whole surface leaves nothing transparent: it is
            // resampled in its own 8 bits, many times faster than through premultiplied alpha,
            // then cut and given its opaque alpha. Levels differ by a rounding step or two; a
            // picture shrunk one way and enlarged the other would lose more to the 8-bit step
            // between the two passes, so it keeps the alpha path.
            const ResamplingPipeline resized([&] { return resampled(up.vipsImage(), w, h); });
            VImage im = resized.image();
            if (x != 0 || y != 0 || w != width || h != height) im = im.extract_area(-x, -y, width, height);
            return fromVips(addAlpha(im));
        }
        // Only the part of the source that lands on the surface is resampled.
        const ResamplingPipeline resized([&] { return resampled(addAlpha(up.vipsImage()), w, h); });
        VImage im = resized.image();
        if (x != 0 || y != 0 || w != width || h != height) im = im.embed(x, y, width, height);
        return fromVips(im);
    } catch (const vips::VError& e) {
        const std::string why = vipsSetup::failure(e);
        PZ_LOG_WARN(kLogClass, __func__, "{}", why);
        return {};
    }
}

Image Image::rotatedInto(int width, int height, double degrees, bool mirrored) const {
    if (!pixels_ || width <= 0 || height <= 0) return {};
    Image up = upright();
    if (!up) return {};
    try {
        VImage im = addAlpha(up.vipsImage());
        if (mirrored) im = im.flip(VIPS_DIRECTION_HORIZONTAL);
        if (std::fmod(degrees, 360.0) != 0)
            im = im.similarity(VImage::option()
                                   ->set("angle", degrees)
                                   ->set("background", std::vector<double>(size_t(im.bands()), 0.0)));
        return fromVips(im.gravity(VIPS_COMPASS_DIRECTION_CENTRE, width, height));
    } catch (const vips::VError& e) {
        const std::string why = vipsSetup::failure(e);
        PZ_LOG_WARN(kLogClass, __func__, "{}", why);
        return {};
    }
}

Image Image::cropped(const Rect& rect) const {
    if (!pixels_) return {};
    int x0 = std::max(0, int(std::floor(rect.minX())));
    int y0 = std::max(0, int(std::floor(rect.minY())));
    int x1 = std::min(pixelWidth(), int(std::ceil(rect.maxX())));
    int y1 = std::min(pixelHeight(), int(std::ceil(rect.maxY())));
    if (x1 <= x0 || y1 <= y0) return {};
    try {
        return fromVips(pixels_->extract_area(x0, y0, x1 - x0, y1 - y0));
    } catch (const vips::VError& e) {
        vipsSetup::failure(e);
        return {};
    }
}

Image Image::compositing(const Image& overlay, Point at) const {
    if (!pixels_) return {};
    Image base = upright();
    if (!overlay) return base.withScale(1.0);
    Image over = overlay.upright();
    if (!base || !over) return {};
    try {
        VImage b = addAlpha(base.vipsImage());
        VImage o = addAlpha(over.vipsImage());
        const int x = int(std::lround(at.x));
        const int y = int(std::lround(at.y));
        // Cut the overlay to the surface first: composite wants it inside.
        int ox0 = std::max(0, -x), oy0 = std::max(0, -y);
        int ox1 = std::min(o.width(), b.width() - x), oy1 = std::min(o.height(), b.height() - y);
        if (ox1 <= ox0 || oy1 <= oy0) return fromVips(b);
        o = o.extract_area(ox0, oy0, ox1 - ox0, oy1 - oy0);
        VImage out = b.composite2(o, VIPS_BLEND_MODE_OVER, VImage::option()->set("x", x + ox0)->set("y", y + oy0));
        if (out.format() != VIPS_FORMAT_UCHAR) out = out.cast(VIPS_FORMAT_UCHAR);
        return fromVips(out);
    } catch (const vips::VError& e) {
        const std::string why = vipsSetup::failure(e);
        PZ_LOG_WARN(kLogClass, __func__, "{}", why);
        return {};
    }
}

Image Image::drawingText(const std::string& text, const Rect& rect, double fontPixelSize, const Color& color,
                         TextAlignment alignment) const {
    if (!pixels_) return {};
    if (text.empty() || rect.isEmpty()) return upright().withScale(1.0);
    try {
        VImage mask = textMask(text, fontPixelSize);
        if (mask.width() > rect.width()) {
            // Keep the longest start of the text (k whole characters) that fits with an ellipsis.
            const std::vector<size_t> starts = codePointStarts(text);
            size_t lo = 0, hi = starts.size() - 1;
            VImage best = textMask("…", fontPixelSize);
            while (lo < hi) {
                size_t k = (lo + hi + 1) / 2;
                VImage candidate = textMask(text.substr(0, starts[k]) + "…", fontPixelSize);
                if (candidate.width() <= rect.width()) {
                    best = candidate;
                    lo = k;
                } else {
                    hi = k - 1;
                }
            }
            mask = best;
        }
        double x = rect.minX();
        if (alignment == TextAlignment::Right) x = rect.maxX() - mask.width();
        if (alignment == TextAlignment::Center) x = rect.minX() + (rect.width() - mask.width()) / 2;
        if (mask.height() > rect.height())
            mask = mask.extract_area(0, 0, mask.width(), std::max(1, int(rect.height())));
        auto v = [](double c) { return std::clamp(std::round(c * 255.0), 0.0, 255.0); };
        VImage rgb = mask.new_from_image({v(color.red), v(color.green), v(color.blue)}).cast(VIPS_FORMAT_UCHAR);
        VImage alpha = (mask * std::clamp(color.alpha, 0.0, 1.0)).cast(VIPS_FORMAT_UCHAR);
        Image ink =
            fromVips(rgb.bandjoin(alpha).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)));
        return compositing(ink, {x, rect.minY()});
    } catch (const vips::VError& e) {
        const std::string why = vipsSetup::failure(e);
        PZ_LOG_WARN(kLogClass, __func__, "{}", why);
        return upright().withScale(1.0);
    }
}

Image Image::clippedToRoundedRect(const Rect& rect, double cornerWidth, double cornerHeight) const {
    Image up = upright();
    if (!up) return {};
    try {
        const int w = up.pixelWidth(), h = up.pixelHeight();
        // The clip is drawn as a shape by the SVG loader: antialiased, and exact for any radius.
        const double rx = std::max(0.0, cornerWidth), ry = std::max(0.0, cornerHeight);
        const std::string svg = fmt::format(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{}\" height=\"{}\"><rect x=\"{}\" y=\"{}\" "
            "width=\"{}\" height=\"{}\" rx=\"{}\" ry=\"{}\" fill=\"#fff\"/></svg>",
            w, h, rect.minX(), rect.minY(), std::max(0.0, rect.width()), std::max(0.0, rect.height()),
            rx > 0 && ry > 0 ? rx : 0, rx > 0 && ry > 0 ? ry : 0);
        VipsBlob* blob = vips_blob_copy(svg.data(), svg.size());
        VImage mask;
        try {
            mask = VImage::svgload_buffer(blob).copy_memory();
        } catch (...) {
            vips_area_unref(VIPS_AREA(blob));
            throw;
        }
        vips_area_unref(VIPS_AREA(blob));
        VImage im = addAlpha(up.vipsImage());
        const ResamplingPipeline fitted(
            [&] { return mask.width() != w || mask.height() != h ? resampled(mask, w, h) : mask; });
        const VImage& cover = fitted.image();
        VImage alpha = (im.extract_band(3) * (cover.extract_band(cover.bands() - 1) / 255.0)).cast(VIPS_FORMAT_UCHAR);
        return fromVips(im.extract_band(0, VImage::option()->set("n", 3)).bandjoin(alpha), up.scale());
    } catch (const vips::VError& e) {
        const std::string why = vipsSetup::failure(e);
        PZ_LOG_WARN(kLogClass, __func__, "{}", why);
        return {};
    }
}

Image Image::withAlpha() const {
    Image up = upright();
    if (!up || up.hasAlpha()) return up;
    try {
        return fromVips(addAlpha(up.vipsImage()), up.scale());
    } catch (const vips::VError& e) {
        vipsSetup::failure(e);
        return {};
    }
}

std::vector<uint8_t> Image::jpegData(double quality) const {
    Image up = upright();
    if (!up) return {};
    try {
        VImage im = up.vipsImage();
        if (im.bands() == 4) im = im.flatten(VImage::option()->set("background", std::vector<double>{0, 0, 0}));
        if (im.format() != VIPS_FORMAT_UCHAR) im = im.cast(VIPS_FORMAT_UCHAR);
        const int q = std::clamp(int(std::lround(quality * 100.0)), 1, 100);
        void* buf = nullptr;
        size_t len = 0;
        im.write_to_buffer(".jpg", &buf, &len, VImage::option()->set("Q", q)->set("strip", true));
        std::vector<uint8_t> out(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + len);
        g_free(buf);
        return out;
    } catch (const vips::VError& e) {
        const std::string why = vipsSetup::failure(e);
        PZ_LOG_WARN(kLogClass, __func__, "{}", why);
        return {};
    }
}

std::vector<uint8_t> Image::pngData() const {
    Image up = upright();
    if (!up) return {};
    try {
        void* buf = nullptr;
        size_t len = 0;
        up.vipsImage().write_to_buffer(".png", &buf, &len, VImage::option()->set("strip", true));
        std::vector<uint8_t> out(static_cast<uint8_t*>(buf), static_cast<uint8_t*>(buf) + len);
        g_free(buf);
        return out;
    } catch (const vips::VError& e) {
        const std::string why = vipsSetup::failure(e);
        PZ_LOG_WARN(kLogClass, __func__, "{}", why);
        return {};
    }
}

}  // namespace platform
