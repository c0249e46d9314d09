#include "platform/graphics/PictureDecoding.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vips/vips8>

#include <algorithm>
#include <array>
#include <cstdlib>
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
// What ImageMagick holds beside its pixels: its copy of them for libvips (decoderShare).
constexpr double kMagickShare = 1.5;

// Whether the decoder itself shrinks the picture while it reads it, a few rows at a time: a
// baseline JPEG, decoded at up to an eighth of its size. Every other picture is counted at its
// full size: most types are decoded whole before anything is reduced (GIF, TIFF, HEIC, BMP, ICO,
// an interlaced PNG, the coefficients of a progressive JPEG).
bool isShrunkWhileRead(const VImage& header) {
    if (header.get_typeof("interlaced") != 0 && header.get_int("interlaced") != 0) return false;
    return isLoadedBy(header, "jpegload");
}

// The largest reduction (1, 2, 4 or 8) a picture shrunk while it is read is read at for a thumbnail,
// that still covers the thumbnail; 1 for every other picture and request.
uint64_t shrinkWhileRead(const VImage& header, const Request& request) {
    if (request.kind != Kind::Thumbnail || !isShrunkWhileRead(header) || request.width <= 0 || request.height <= 0)
        return 1;
    const double across = double(header.width()) / request.width, down = double(header.height()) / request.height;
    const double ratio = request.fit == ThumbnailFit::Fill ? std::min(across, down) : std::max(across, down);
    uint64_t shrink = 1;
    while (shrink < 8 && double(shrink * 2) <= ratio) shrink *= 2;
    return shrink;
}

// The width the decoder delivers the picture at.
uint64_t readWidth(const VImage& header, const Request& request) {
    const uint64_t shrink = shrinkWhileRead(header, request);
    return (uint64_t(header.width()) + shrink - 1) / shrink;
}

// The bytes the decode of `header` holds: at its full size, or for a thumbnail of a picture shrunk
// while it is read, at the size it is read at; a progressive JPEG's coefficients, held whole, at two
// bytes a sample.
uint64_t decodedBytes(const VImage& header, const Request& request) {
    const uint64_t shrink = shrinkWhileRead(header, request);
    const uint64_t w = readWidth(header, request), h = (uint64_t(header.height()) + shrink - 1) / shrink;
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
    if (isLoadedBy(header, "magickload")) return kMagickShare;
    if (isLoadedBy(header, "pngload"))
        return header.get_typeof("interlaced") != 0 && header.get_int("interlaced") != 0 ? 1.5 : 0.25;
    if (isLoadedBy(header, "jpegload")) return isShrunkWhileRead(header) ? 0.25 : 1.0;
    if (isLoadedBy(header, "tiffload")) return 1.0;
    return 1.5;
}

// What reducing a picture for a thumbnail holds beside its decoder, whatever the type: the rows in
// flight of its reduction, which takes the picture top to bottom and holds some 1200 rows of it
// along its way, as wide as the picture is read (the reduced size a baseline JPEG is read at), of
// the pixels the reduction works in: a picture with alpha is premultiplied first, four bytes a
// sample; one without is reduced in its own samples. Measured as the helper's peak resident size
// less its size at rest, at widths of 2000 to 16000 pixels and heights of 1200 to 16384: 14 to
// 19 KB a column of RGBA, 1.1 to 4.5 KB a column of grey and RGB; counted at 1600 rows.
constexpr uint64_t kReductionRows = 1600;

uint64_t reductionBytes(const VImage& header, const Request& request) {
    if (request.kind != Kind::Thumbnail) return 0;
    const uint64_t bands = uint64_t(std::max(header.bands(), 1));
    const uint64_t sample = vips_image_hasalpha(header.get_image()) ? 4 : uint64_t(vips_format_sizeof(header.format()));
    return kReductionRows * readWidth(header, request) * bands * sample;
}

// What the decode of `header` may hold at its most: what its decoder holds, what a thumbnail's
// reduction holds, and the pixels it answers with (at most four bytes a pixel: the whole picture,
// or the thumbnail's box).
uint64_t heldBytes(const VImage& header, const Request& request) {
    const uint64_t answered = request.kind == Kind::Thumbnail
                                  ? uint64_t(std::max(request.width, 0)) * uint64_t(std::max(request.height, 0)) * 4
                                  : uint64_t(header.width()) * uint64_t(header.height()) * 4;
    return uint64_t(double(decodedBytes(header, request)) * decoderShare(header)) + reductionBytes(header, request) +
           answered;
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

// The whole file, for ImageMagick, which reads a buffer: mapped, not read, so that its bytes stay
// the file's pages, which the system shares and takes back, rather than memory the helper holds
// before the picture's header has been accepted. Refused when it is larger than any picture a
// decode may take.
class MappedFile {
public:
    explicit MappedFile(int fd) {
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (size <= 0 || uint64_t(size) > kMostDecodedBytes) throw Refused{"the file is too large for its type"};
        void* at = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (at == MAP_FAILED) throw Refused{"the file cannot be read"};
        at_ = at;
        size_ = size_t(size);
    }
    ~MappedFile() { ::munmap(at_, size_); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const void* data() const { return at_; }
    size_t size() const { return size_; }

private:
    void* at_ = nullptr;
    size_t size_ = 0;
};

// What the header of a file that ImageMagick decodes declares, read here: ImageMagick reads every
// picture a file holds whole while it reads its header (a BMP of 4000 x 3000 takes its helper to
// 140 MB before its size is known), so the room for that is asked for before it begins, by what the
// file says of itself.
struct MagickHeader {
    uint64_t width = 0, height = 0;  // its first picture, the one shown
    uint64_t pixels = 0;             // of every picture it holds, which ImageMagick reads them all
};

MagickHeader magickHeader(const MappedFile& file, Magic magic) {
    const auto* at = static_cast<const uint8_t*>(file.data());
    const size_t size = file.size();
    auto le16 = [&](size_t i) { return i + 2 <= size ? uint32_t(at[i]) | uint32_t(at[i + 1]) << 8 : 0u; };
    auto le32 = [&](size_t i) { return i + 4 <= size ? le16(i) | le16(i + 2) << 16 : 0u; };
    auto be32 = [&](size_t i) {
        return i + 4 <= size ? uint32_t(at[i]) << 24 | uint32_t(at[i + 1]) << 16 | uint32_t(at[i + 2]) << 8 | at[i + 3]
                             : 0u;
    };
    // A side stored as a signed number (a BMP stored top to bottom has a negative height).
    auto side = [](uint32_t stored) { return uint64_t(std::abs(int64_t(int32_t(stored)))); };
    // The size of the picture whose information header (a BMP's, from its size on) is at `i`.
    auto bitmapSize = [&](size_t i, uint64_t& w, uint64_t& h) {
        const uint32_t header = le32(i);
        if (header == 12) {
            w = le16(i + 4);
            h = le16(i + 6);
        } else if (header >= 40) {
            w = side(le32(i + 4));
            h = side(le32(i + 8));
        }
    };
    MagickHeader declared;
    if (magic == Magic::Bmp) {
        bitmapSize(14, declared.width, declared.height);
        declared.pixels = declared.width * declared.height;
    } else {
        // An icon: a directory of pictures, each a PNG or a bitmap (twice its height: its colours, then
        // its mask), whatever size its entry says (one byte a side, 0 for 256 and more).
        const uint32_t count = le16(4);
        for (uint32_t i = 0; i < count && 6 + 16 * size_t(i) + 16 <= size; ++i) {
            const size_t entry = 6 + 16 * size_t(i), data = le32(entry + 12);
            uint64_t w = at[entry] == 0 ? 256 : at[entry], h = at[entry + 1] == 0 ? 256 : at[entry + 1];
            if (data + 24 <= size && std::memcmp(at + data, "\x89PNG", 4) == 0) {
                w = be32(data + 16);
                h = be32(data + 20);
            } else if (data + 12 <= size) {
                bitmapSize(data, w, h);
                h /= 2;
            }
            if (i == 0) {
                declared.width = w;
                declared.height = h;
            }
            declared.pixels += w * h;
        }
    }
    if (declared.width == 0 || declared.height == 0) throw Refused{"its header declares no picture"};
    return declared;
}

Reply decodeWithMagick(const Request& request, int fd, const Admit& admit) {
    Reply reply;
    const MappedFile bytes(fd);
    const MagickHeader declared = magickHeader(bytes, magicOf(fd));
    if (declared.width > uint64_t(Image::kLongestSide) || declared.height > uint64_t(Image::kLongestSide))
        throw Refused{
            fmt::format("{}x{} has a side longer than {}", declared.width, declared.height, Image::kLongestSide)};
    // ImageMagick holds every picture at four 16-bit samples a pixel, whatever the file's own depth.
    const uint64_t decoded = declared.pixels * kMagickBytesPerPixel;
    if (decoded > kMostDecodedBytes)
        throw Refused{fmt::format("its pictures of {} pixels take {} bytes, more than the {} a decode may take",
                                  declared.pixels, decoded, kMostDecodedBytes)};
    if (admit) {
        // Its reduction counted in four samples of four bytes (an icon has alpha).
        const uint64_t reduction = request.kind == Kind::Thumbnail ? kReductionRows * declared.width * 16 : 0;
        const uint64_t answered = request.kind == Kind::Thumbnail
                                      ? uint64_t(std::max(request.width, 0)) * uint64_t(std::max(request.height, 0)) * 4
                                  : request.kind == Kind::Picture ? declared.width * declared.height * 4
                                                                  : 0;
        admit({uint64_t(double(decoded) * kMagickShare) + reduction + answered, processorSecondsFor(decoded)});
    }
    VipsBlob* blob = vips_blob_new(nullptr, bytes.data(), bytes.size());
    try {
        const VImage image = VImage::magickload_buffer(blob, decodeOptions());
        vips_area_unref(VIPS_AREA(blob));
        blob = nullptr;
        if (uint64_t(image.width()) > declared.width || uint64_t(image.height()) > declared.height)
            throw Refused{fmt::format("it holds a picture of {}x{}, larger than the {}x{} its header declares",
                                      image.width(), image.height(), declared.width, declared.height)};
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
