#include "platform/graphics/PictureDecoding.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vips/vips8>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "platform/graphics/Image.h"
#include "platform/graphics/VipsSetup.h"

namespace platform::decode {

namespace {

using vips::VImage;

// What a refused or failed decode says.
struct Refused {
    std::string why;
};

// The types a person's picture may be, by its first bytes where libvips has no loader of its own
// that reads from a descriptor (BMP and ICO go through ImageMagick, which reads a whole buffer).
enum class Magic { Other, Bmp, Ico };

Magic magicOf(int fd) {
    std::array<unsigned char, 4> head{};
    if (::pread(fd, head.data(), head.size(), 0) != ssize_t(head.size())) return Magic::Other;
    if (head[0] == 'B' && head[1] == 'M') return Magic::Bmp;
    if (head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0) return Magic::Ico;
    return Magic::Other;
}

// What every decode asks of its loader: a damaged file (cut short, its data broken) fails the
// decode, rather than giving black for what it could not read.
vips::VOption* decodeOptions() { return VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED); }

bool isLoadedBy(const VImage& header, std::string_view loader) {
    if (header.get_typeof("vips-loader") == 0) return false;
    return std::string_view(header.get_string("vips-loader")).starts_with(loader);
}

constexpr uint64_t kMagickBytesPerPixel = 8;

// Whether the decoder itself shrinks the picture while it reads it, a few rows at a time: a
// baseline JPEG, decoded at up to an eighth of its size. Every other picture is counted at its
// full size: most types are decoded whole before anything is reduced (GIF, TIFF, HEIC, BMP, ICO,
// an interlaced PNG, the coefficients of a progressive JPEG).
bool isShrunkWhileRead(const VImage& header) {
    if (header.get_typeof("interlaced") != 0 && header.get_int("interlaced") != 0) return false;
    return isLoadedBy(header, "jpegload");
}

// The bytes the decode of `header` holds: at its full size, or for a thumbnail of a picture shrunk
// while it is read, at the largest reduction (1, 2, 4 or 8) that still covers the thumbnail; a
// progressive JPEG's coefficients, held whole, at two bytes a sample.
uint64_t decodedBytes(const VImage& header, const Request& request) {
    uint64_t w = uint64_t(header.width()), h = uint64_t(header.height());
    if (request.kind == Kind::Thumbnail && isShrunkWhileRead(header) && request.width > 0 && request.height > 0) {
        const double across = double(w) / request.width, down = double(h) / request.height;
        const double ratio = request.fit == ThumbnailFit::Fill ? std::min(across, down) : std::max(across, down);
        uint64_t shrink = 1;
        while (shrink < 8 && double(shrink * 2) <= ratio) shrink *= 2;
        w = (w + shrink - 1) / shrink;
        h = (h + shrink - 1) / shrink;
    }
    // ImageMagick holds every picture it decodes at four 16-bit samples a pixel, whatever the file's
    // own depth.
    uint64_t bytes = isLoadedBy(header, "magickload")
                         ? w * h * kMagickBytesPerPixel
                         : w * h * uint64_t(header.bands()) * uint64_t(vips_format_sizeof(header.format()));
    // A progressive JPEG keeps every coefficient of the picture until its last scan is read: two
    // bytes a sample, whatever it is then reduced to.
    if (isLoadedBy(header, "jpegload") && !isShrunkWhileRead(header)) bytes *= 2;
    return bytes;
}

// Why the header refuses the decode, or "".
std::string refusal(const VImage& header, const Request& request) {
    const int64_t w = header.width(), h = header.height();
    if (request.kind == Kind::PictureSize) return {};  // a header alone, whatever it declares
    if (w > Image::kLongestSide || h > Image::kLongestSide)
        return fmt::format("{}x{} has a side longer than {}", w, h, Image::kLongestSide);
    if (isLoadedBy(header, "heifload") && header.get_typeof("heif-compression") != 0 &&
        std::string_view(header.get_string("heif-compression")) != "hevc")
        return fmt::format("a {} picture in a HEIF file is no HEIC picture", header.get_string("heif-compression"));
    if (const uint64_t bytes = decodedBytes(header, request); bytes > kMostDecodedBytes)
        return fmt::format("{}x{} with {} bands of {} bytes takes {} bytes, more than the {} a decode may take", w, h,
                           header.bands(), vips_format_sizeof(header.format()), bytes, kMostDecodedBytes);
    return {};
}

// What a decoder holds beside the decoded bytes counted above, as a share of them, at its most: the
// helper's peak resident size less its size at rest, over decodedBytes, measured on pictures of
// 8192 x 8192 and 16384 x 8192 and rounded up. A GIF is held whole as RGBA, by its decoder and again
// by libvips, and reduced from there (1.3 for a plain picture; 1.55 at 8192 x 8192 and 2.6 at
// 3000 x 3000 for a photograph's noise); a HEIC picture as its decoded planes and their conversion
// (1.9; 2.5 at 4096 x 4096); an interlaced PNG whole
// (1.1 to 1.2); ImageMagick its pixel cache and its copy for libvips (1.3). A progressive JPEG's
// coefficients are counted at two bytes a sample, which holds for 4:4:4 (its 4:2:0 form takes half).
// A PNG of rows in order and a baseline JPEG are read a few rows at a time (0.13 of a PNG at
// 8192 x 8192); a TIFF's strips are too, but one strip may hold every row.
double decoderShare(const VImage& header) {
    if (isLoadedBy(header, "heifload")) return 2.25;
    if (isLoadedBy(header, "gifload")) return 2.0;
    if (isLoadedBy(header, "magickload")) return 1.5;
    if (isLoadedBy(header, "pngload"))
        return header.get_typeof("interlaced") != 0 && header.get_int("interlaced") != 0 ? 1.5 : 0.25;
    if (isLoadedBy(header, "jpegload")) return isShrunkWhileRead(header) ? 0.25 : 1.0;
    if (isLoadedBy(header, "tiffload")) return 1.0;
    return 1.5;
}

// What the decode of `header` may hold at its most: what its decoder holds, and the pixels it
// answers with (at most four bytes a pixel: the whole picture, or the thumbnail's box).
uint64_t heldBytes(const VImage& header, const Request& request) {
    const uint64_t answered = request.kind == Kind::Thumbnail
                                  ? uint64_t(std::max(request.width, 0)) * uint64_t(std::max(request.height, 0)) * 4
                                  : uint64_t(header.width()) * uint64_t(header.height()) * 4;
    return uint64_t(double(decodedBytes(header, request)) * decoderShare(header)) + answered;
}

// Refuses the decode its header does not allow; else waits for room for what it may hold and grants
// it the processor time of its size.
void accept(const VImage& header, const Request& request, const Admit& admit) {
    if (const std::string why = refusal(header, request); !why.empty()) throw Refused{why};
    if (request.kind == Kind::PictureSize || !admit) return;
    admit({heldBytes(header, request), processorSecondsFor(decodedBytes(header, request),
                                                           isLoadedBy(header, "heifload") ? kHeicBytesPerProcessorSecond
                                                                                          : kBytesPerProcessorSecond)});
}

struct Sink {
    uint8_t* base;
    size_t rowBytes;
    size_t pixelBytes;
};

int writeRows(VipsRegion* region, VipsRect* area, void* a) {
    const auto* sink = static_cast<const Sink*>(a);
    for (int y = 0; y < area->height; ++y)
        std::memcpy(sink->base + size_t(area->top + y) * sink->rowBytes + size_t(area->left) * sink->pixelBytes,
                    VIPS_REGION_ADDR(region, area->left, area->top + y), size_t(area->width) * sink->pixelBytes);
    return 0;
}

// Computes the pixels of `image` straight into a memory file of the reply.
void computeInto(const VImage& source, Reply& reply) {
    const VImage image = vipsSetup::normalised(source);
    const size_t pixelBytes = size_t(image.bands());
    const size_t rowBytes = size_t(image.width()) * pixelBytes;
    const size_t size = rowBytes * size_t(image.height());
    void* at = nullptr;
    Error error;
    FileDescriptor memory = makeMemoryFile(size, &at, &error);
    if (!memory) throw Refused{error.localizedDescription()};
    Sink sink{static_cast<uint8_t*>(at), rowBytes, pixelBytes};
    const int rc = vips_sink_disc(image.get_image(), writeRows, &sink);
    ::munmap(at, size);
    if (rc != 0) throw vips::VError(vipsSetup::lastError());
    reply.width = image.width();
    reply.height = image.height();
    reply.bands = image.bands();
    reply.pixels = std::move(memory);
}

int orientationTag(const VImage& image) {
    return image.get_typeof(VIPS_META_ORIENTATION) != 0 ? image.get_int(VIPS_META_ORIENTATION) : 1;
}

// What a thumbnail asks of libvips: the height of its box, and filling it (cut at the centre) or
// fitting inside it without being enlarged.
vips::VOption* thumbnailOptions(const Request& request) {
    auto opts = VImage::option()->set("height", request.height);
    if (request.fit == ThumbnailFit::Fill) opts->set("crop", VIPS_INTERESTING_CENTRE);
    else opts->set("size", VIPS_SIZE_DOWN);
    return opts;
}

// The size a header tells, and the turn its orientation tag gives.
void tellSize(const VImage& header, Reply& reply) {
    reply.width = header.width();
    reply.height = header.height();
    reply.exifOrientation = orientationTag(header);
}

// The whole file, for ImageMagick; refused when it is larger than any picture a decode may take.
std::vector<uint8_t> wholeFile(int fd) {
    std::vector<uint8_t> bytes;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0 || uint64_t(size) > kMostDecodedBytes) throw Refused{"the file is too large for its type"};
    bytes.resize(size_t(size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n <= 0) throw Refused{"the file cannot be read"};
        done += size_t(n);
    }
    return bytes;
}

Reply decodeWithMagick(const Request& request, int fd, const Admit& admit) {
    Reply reply;
    const std::vector<uint8_t> bytes = wholeFile(fd);
    VipsBlob* blob = vips_blob_new(nullptr, bytes.data(), bytes.size());
    try {
        const VImage image = VImage::magickload_buffer(blob, decodeOptions());
        vips_area_unref(VIPS_AREA(blob));
        blob = nullptr;
        accept(image, request, admit);
        if (request.kind == Kind::PictureSize) {
            tellSize(image, reply);
        } else if (request.kind == Kind::Thumbnail) {
            computeInto(image.thumbnail_image(request.width, thumbnailOptions(request)), reply);
        } else {
            reply.exifOrientation = orientationTag(image);
            computeInto(image, reply);
        }
    } catch (...) {
        if (blob) vips_area_unref(VIPS_AREA(blob));
        throw;
    }
    reply.ok = true;
    return reply;
}

// A source reading `fd` from its start: each reading of the file begins there, whatever an earlier
// one of the same descriptor left its offset at.
vips::VSource sourceAtStart(int fd) {
    if (::lseek(fd, 0, SEEK_SET) != 0) throw Refused{"the file cannot be read"};
    return vips::VSource::new_from_descriptor(fd);
}

Reply decodeWithVips(const Request& request, int fd, const Admit& admit) {
    Reply reply;
    const vips::VSource source = sourceAtStart(fd);
    // Only the loaders of the listed types are open in the helper: anything else finds none.
    const char* loader = vips_foreign_find_load_source(source.get_source());
    if (!loader) throw Refused{"not a picture of a type the albums take"};
    // The size alone is read from a header however the data after it is damaged; a decode is refused
    // at once when its header is.
    auto headerOptions = VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL);
    if (request.kind != Kind::PictureSize) headerOptions->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
    const VImage header = VImage::new_from_source(source, "", headerOptions);
    accept(header, request, admit);
    if (request.kind == Kind::PictureSize) {
        tellSize(header, reply);
    } else if (request.kind == Kind::Thumbnail) {
        // The thumbnail reads the file again from its start and chooses how to reduce it.
        const vips::VSource again = sourceAtStart(fd);
        // The loader's options go as its option string: the thumbnail of a source passes on no other.
        computeInto(VImage::thumbnail_source(again, request.width,
                                             thumbnailOptions(request)->set("option_string", "fail_on=truncated")),
                    reply);
    } else {
        // Read top to bottom straight into the reply's memory file: a whole decode is never held a
        // second time (nor spilled to a scratch file) on its way there.
        const vips::VSource again = sourceAtStart(fd);
        const VImage image = VImage::new_from_source(again, "", decodeOptions()->set("access", VIPS_ACCESS_SEQUENTIAL));
        reply.exifOrientation = orientationTag(image);
        computeInto(image, reply);
    }
    reply.ok = true;
    return reply;
}

}  // namespace

Reply decodePicture(const Request& request, int file, const Admit& admit) {
    vipsSetup::ensure();
    try {
        switch (magicOf(file)) {
            case Magic::Bmp:
            case Magic::Ico:
                return decodeWithMagick(request, file, admit);
            case Magic::Other:
                return decodeWithVips(request, file, admit);
        }
    } catch (const Refused& r) {
        Reply reply;
        reply.error = r.why;
        return reply;
    } catch (const vips::VError& e) {
        Reply reply;
        reply.error = vipsSetup::failure(e);
        return reply;
    }
    return {};
}

}  // namespace platform::decode
