// Image.h — an immutable picture: 8-bit sRGB pixels (with or without alpha), a scale (pixels per
// point) and an orientation flag, decoded and drawn with libvips.
//
// The pixel data is kept as it was stored, like a camera picture whose EXIF flag says how to turn
// it; `size()` answers the displayed size in points. Every drawing operation draws the picture
// upright and answers a new picture at scale 1 with orientation up. Images are cheap to copy (the
// pixels are shared) and safe to use from several threads at once.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace vips {
class VImage;
}
namespace platform::decode {
struct Reply;
}

namespace platform {

class Image {
public:
    // The platform's eight orientation values, in its numbering.
    enum class Orientation : int {
        Up = 0,
        Down = 1,
        Left = 2,
        Right = 3,
        UpMirrored = 4,
        DownMirrored = 5,
        LeftMirrored = 6,
        RightMirrored = 7,
    };
    enum class TextAlignment { Left, Center, Right };
    // How a thumbnail meets its box: filling it and cut at the centre, or fitted inside it without
    // ever being enlarged.
    enum class ThumbnailMode { Fill, FitDown };

    // The null picture: what a failed decode or drawing answers.
    Image() = default;
    bool isNull() const { return !pixels_; }
    explicit operator bool() const { return !isNull(); }

    // ---- Making pictures ----

    // The extensions (lower case) of the picture files the albums take, every one of which decodes
    // here: the one table of picture types.
    static const std::set<std::string>& pictureExtensions();

    // A side longer than this is refused before anything is decoded: no camera or editor makes
    // one, and JPEG and GIF cannot hold one. What else a decode may take (bytes and processor
    // time) is decode::kMostDecodedBytes and decode::kProcessorSeconds (DecodeWire.h).
    static constexpr int64_t kLongestSide = 65535;

    // ---- A person's pictures: decoded in a decode helper (DecodeService.h), never here ----
    //
    // Each reads the file with the decoder of its content among the types of pictureExtensions()
    // (a PNG named .jpg decodes; an SVG or a PDF named so does not), within the decode's bounds,
    // and answers null when the file is missing, is not such a picture, is damaged (cut short, its
    // data broken), is refused by its size, or its decode was given up (past its processor time, or
    // its job abandoned: the owner of the calling job waits for it to end, and the decode stops at
    // once). The calling thread waits for the helper: call them from a job, not the main loop.

    // The whole picture, its pixels as stored and the orientation taken from its EXIF flag.
    static Image contentsOfFile(const std::string& path, double scale = 1.0);
    static Image withData(const std::vector<uint8_t>& data, double scale = 1.0);
    // The picture of the file, upright, reduced while decoding so that it fills, or fits inside,
    // width x height pixels: a baseline JPEG decodes at a fraction of its size a few rows at a
    // time, and every other picture is reduced as it comes out of its decoder.
    static Image thumbnailOfFile(const std::string& path, int width, int height, ThumbnailMode mode);
    // The displayed pixel size of a picture file (width and height exchanged for a turned
    // picture), read from its header without decoding the pixels; none when unreadable.
    static std::optional<Size> pixelSizeOfFile(const std::string& path);

    // ---- The program's own pictures ----

    // A picture the program wrote (its thumbnail cache, previews, stored backgrounds) or ships (its
    // bundle), decoded here: only JPEG and PNG, at most a screen's size; null otherwise.
    static Image contentsOfOwnFile(const std::string& path, double scale = 1.0);
    // The pixels a decode helper answered with (null for a failed reply), mapped rather than copied;
    // for the platform's readers that ask DecodeService themselves (video frames).
    static Image fromDecodeReply(const decode::Reply& reply, double scale = 1.0, Orientation o = Orientation::Up);

    // A picture of one colour, width x height pixels, with alpha.
    static Image filled(int width, int height, const Color& color);
    // Wraps 8-bit RGB (3 bytes a pixel) or RGBA (4 bytes) rows, copied.
    static Image fromPixels(int width, int height, int bytesPerPixel, const uint8_t* data, size_t stride);

    // ---- What it is ----

    // The bitmap's own width and height, as stored.
    int pixelWidth() const;
    int pixelHeight() const;
    // The displayed size in points: the bitmap size, exchanged when drawn transposed, over the scale.
    Size size() const;
    double scale() const { return scale_; }
    Orientation orientation() const { return orientation_; }
    // The same pixels with another scale, respectively another orientation flag.
    Image withScale(double scale) const;
    Image withOrientation(Orientation orientation) const;
    // Whether the bitmap's rows run along the displayed height (left, right and their mirrors).
    bool isDrawTransposed() const { return isTransposed(orientation_); }
    static bool isTransposed(Orientation o);
    bool hasAlpha() const;
    // The colour of a bitmap pixel (as stored, not turned); transparent outside the bitmap.
    Color pixelAt(int x, int y) const;

    // ---- Drawing (each answers a new picture at scale 1, orientation up; null on failure) ----

    // The picture turned upright, keeping its scale.
    Image upright() const;
    // A transparent surface of width x height pixels with the upright picture stretched into
    // `dest` (in pixels; parts outside the surface are cut off).
    Image drawnInto(int width, int height, const Rect& dest) const;
    // The part of the bitmap inside `rect` (bitmap pixels, clipped to the bitmap).
    Image cropped(const Rect& rect) const;
    // A transparent surface of width x height pixels with the upright picture, mirrored left to
    // right first when asked, turned clockwise by `degrees` about its centre and centred on the
    // surface (parts outside are cut off).
    Image rotatedInto(int width, int height, double degrees, bool mirrored = false) const;
    // This picture with `overlay`, upright at its pixel size, drawn over it with its top-left
    // corner at `at` (pixels; may hang outside and is cut there).
    Image compositing(const Image& overlay, Point at) const;
    // This picture with `text` drawn in `color` in a sans-serif face of `fontPixelSize` pixels,
    // on one line inside `rect`; a text too wide for the rectangle is cut at its end with "…".
    Image drawingText(const std::string& text, const Rect& rect, double fontPixelSize, const Color& color,
                      TextAlignment alignment) const;
    // The upright picture with everything outside the rounded rectangle `rect` made transparent;
    // corners are quarter ovals of cornerWidth x cornerHeight (a plain rectangle when either is 0).
    Image clippedToRoundedRect(const Rect& rect, double cornerWidth, double cornerHeight) const;
    // The upright picture with an alpha channel (opaque where it had none).
    Image withAlpha() const;

    // ---- Encoding (empty data when it cannot be encoded) ----

    // JPEG of the upright picture at `quality` from 0 to 1 (0.8 for cached pictures); transparent
    // parts become black.
    std::vector<uint8_t> jpegData(double quality) const;
    std::vector<uint8_t> pngData() const;

    // The EXIF orientation tag (1-8) of a platform orientation, and back (unknown tags are up).
    static int exifOrientation(Orientation o);
    static Orientation orientationFromExif(int tag);

    // The libvips picture (8-bit sRGB, 3 or 4 bands, as stored); for code of the platform layer.
    const vips::VImage& vipsImage() const { return *pixels_; }
    static Image fromVips(const vips::VImage& image, double scale = 1.0, Orientation o = Orientation::Up);

private:
    std::shared_ptr<const vips::VImage> pixels_;
    double scale_ = 1.0;
    Orientation orientation_ = Orientation::Up;
};

}  // namespace platform
