#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <orc/orc.h>
#include <vips/vips8>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"

using platform::Color;
using platform::Image;
using platform::Rect;

PZ_LSAN_IGNORE_MEDIA_LIBRARY_CACHES()

namespace {

bool near(const Color& a, const Color& b, double tol = 0.2) {
    return std::abs(a.red - b.red) <= tol && std::abs(a.green - b.green) <= tol && std::abs(a.blue - b.blue) <= tol;
}

const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1}, kBlack{0, 0, 0, 1};

// The colours a little inside the four corners of the (upright) picture.
struct Corners {
    Color tl, tr, bl, br;
};
Corners cornersOf(const Image& img) {
    const int w = img.pixelWidth(), h = img.pixelHeight(), dx = w / 8, dy = h / 8;
    return {img.pixelAt(dx, dy), img.pixelAt(w - 1 - dx, dy), img.pixelAt(dx, h - 1 - dy),
            img.pixelAt(w - 1 - dx, h - 1 - dy)};
}

std::string writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

}  // namespace

TEST(ImageDecode, EveryPictureTypeOfTheMediaTableDecodes) {
    TestContainer tc;
    for (const char* ext : {"jpg", "jpeg", "bmp", "gif", "ico", "png", "tiff", "tif", "heic"}) {
        const std::string path = (tc.home() / (std::string("q.") + ext)).string();
        ASSERT_TRUE(fixtures::writeQuadrantPicture(path, 64, 48)) << ext;
        Image img = Image::contentsOfFile(path);
        ASSERT_FALSE(img.isNull()) << ext;
        EXPECT_EQ(img.pixelWidth(), 64) << ext;
        EXPECT_EQ(img.pixelHeight(), 48) << ext;
        EXPECT_EQ(img.orientation(), Image::Orientation::Up) << ext;
        Corners c = cornersOf(img);
        EXPECT_TRUE(near(c.tl, kRed)) << ext;
        EXPECT_TRUE(near(c.tr, kGreen)) << ext;
        EXPECT_TRUE(near(c.bl, kBlue)) << ext;
        EXPECT_TRUE(near(c.br, kWhite)) << ext;
        // The header alone gives the same size.
        auto size = Image::pixelSizeOfFile(path);
        ASSERT_TRUE(size.has_value()) << ext;
        EXPECT_EQ(size->width, 64) << ext;
    }
}

TEST(ImageDecode, DamagedOrMissingFilesGiveNullWithoutCrashing) {
    TestContainer tc;
    const std::string good = (tc.home() / "good.jpg").string();
    ASSERT_TRUE(fixtures::writeQuadrantPicture(good, 200, 100));
    std::string bytes = fixtures::readText(good);
    const std::string garbage = writeBytes(tc.home() / "garbage.jpg", std::string(5000, '\x5a'));
    const std::string headerOnly = writeBytes(tc.home() / "cut.jpg", bytes.substr(0, 20));
    const std::string empty = writeBytes(tc.home() / "empty.png", "");
    for (const std::string& p : {garbage, headerOnly, empty, (tc.home() / "missing.jpg").string(), std::string()}) {
        EXPECT_TRUE(Image::contentsOfFile(p).isNull()) << p;
        EXPECT_TRUE(Image::thumbnailOfFile(p, 75, 75, Image::ThumbnailMode::Fill).isNull()) << p;
        EXPECT_FALSE(Image::pixelSizeOfFile(p).has_value()) << p;
    }
    // A file cut in the middle of its data does not crash whatever it gives.
    const std::string half = writeBytes(tc.home() / "half.jpg", bytes.substr(0, bytes.size() / 2));
    Image partial = Image::contentsOfFile(half);
    (void)partial.jpegData(0.8);
    EXPECT_TRUE(Image::withData({}).isNull());
}

TEST(ImageDecode, PicturesCutShortAreRefusedAsDamaged) {
    // Cut after its header, a picture's decoder would give what it read and black for the rest. (A
    // TIFF's directory comes after its data: cut, it has no header left. A JPEG decoded at a
    // fraction of its size is found cut only between the strips it is read in, which a reduced
    // decode may end before: its reduced decodes are left out.)
    TestContainer tc;
    const std::pair<const char*, bool> types[] = {{"jpg", false}, {"png", true}, {"gif", true}};
    for (const auto& [ext, reduced] : types) {
        const std::string whole = (tc.home() / (std::string("whole.") + ext)).string();
        ASSERT_TRUE(fixtures::writeNoisePicture(whole, 400, 300)) << ext;
        ASSERT_FALSE(Image::thumbnailOfFile(whole, 75, 75, Image::ThumbnailMode::Fill).isNull()) << ext;
        const std::string bytes = fixtures::readText(whole);
        const std::string cut = writeBytes(tc.home() / (std::string("cut.") + ext), bytes.substr(0, bytes.size() / 2));
        ASSERT_TRUE(Image::pixelSizeOfFile(cut).has_value()) << ext << ": the header is whole";
        EXPECT_TRUE(Image::contentsOfFile(cut).isNull()) << ext;
        EXPECT_TRUE(
            Image::withData(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2))).isNull())
            << ext;
        if (!reduced) continue;
        EXPECT_TRUE(Image::thumbnailOfFile(cut, 75, 75, Image::ThumbnailMode::Fill).isNull()) << ext;
        EXPECT_TRUE(Image::thumbnailOfFile(cut, 750, 1334, Image::ThumbnailMode::FitDown).isNull()) << ext;
    }
}

TEST(ImageDecode, TheHeaderBoundsTheBytesADecodeTakes) {
    TestContainer tc;
    // Declared by files of a few dozen bytes: refused before a pixel is read, by the bytes their
    // pixels would take (width x height x samples x bytes a sample), not by their count of pixels.
    struct Declared {
        const char* name;
        uint32_t width, height;
        fixtures::DeclaredForm form;
    };
    const Declared declared[] = {
        {"wide.png", 65536, 16, {}},  // a side longer than any picture's
        {"tall.png", 16, 65536, {}},
        {"deep.png", 16384, 8192, {16, 6, true, 3}},  // 16-bit RGBA, interlaced: 1 GiB
        {"many.tif", 8192, 4096, {8, 2, false, 64}},  // 64 samples a pixel: 2 GiB
        {"wide.gif", 16384, 10923, {}},               // 8-bit RGB just past 512 MiB
        {"rgba.png", 16384, 8193, {8, 6, false, 3}},  // 8-bit RGBA one row past 512 MiB
    };
    for (const auto& d : declared) {
        const std::string path = (tc.home() / d.name).string();
        ASSERT_TRUE(fixtures::writeDeclaredPicture(path, d.width, d.height, d.form)) << d.name;
        const auto header = Image::pixelSizeOfFile(path);
        ASSERT_TRUE(header.has_value()) << d.name;
        EXPECT_EQ(header->width, d.width) << d.name;
        EXPECT_TRUE(Image::thumbnailOfFile(path, 75, 75, Image::ThumbnailMode::Fill).isNull()) << d.name;
        EXPECT_TRUE(Image::contentsOfFile(path).isNull()) << d.name;
    }
    (void)Image::filled(1, 1, kBlack);  // starts libvips
    // A real panorama of 16384 x 8192 takes less than the bound: its thumbnail is made and it is
    // decoded whole, as the viewer does.
    const std::string panorama = (tc.home() / "panorama.png").string();
    vips::VImage::black(16384, 8192, vips::VImage::option()->set("bands", 3)).pngsave(panorama.c_str());
    EXPECT_EQ(Image::thumbnailOfFile(panorama, 200, 200, Image::ThumbnailMode::FitDown).pixelWidth(), 200);
    EXPECT_EQ(Image::contentsOfFile(panorama).pixelWidth(), 16384);
    // A baseline JPEG past the bound is shrunk by its decoder while it reads it: its thumbnail is
    // made, while a decode at its own size is refused.
    const std::string jpeg = (tc.home() / "large.jpg").string();
    vips::VImage::black(16400, 11000, vips::VImage::option()->set("bands", 3)).jpegsave(jpeg.c_str());
    const Image thumbnail = Image::thumbnailOfFile(jpeg, 200, 200, Image::ThumbnailMode::FitDown);
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_EQ(thumbnail.pixelWidth(), 200);
    EXPECT_TRUE(Image::contentsOfFile(jpeg).isNull());
}

TEST(ImageOrientation, ExifFlagsMapToThePlatformValuesAndBack) {
    const std::pair<int, Image::Orientation> table[] = {
        {1, Image::Orientation::Up},           {3, Image::Orientation::Down},
        {8, Image::Orientation::Left},         {6, Image::Orientation::Right},
        {2, Image::Orientation::UpMirrored},   {4, Image::Orientation::DownMirrored},
        {5, Image::Orientation::LeftMirrored}, {7, Image::Orientation::RightMirrored},
    };
    for (auto [exif, o] : table) {
        EXPECT_EQ(Image::orientationFromExif(exif), o) << exif;
        EXPECT_EQ(Image::exifOrientation(o), exif) << exif;
    }
    EXPECT_EQ(Image::orientationFromExif(0), Image::Orientation::Up);
    EXPECT_EQ(Image::orientationFromExif(9), Image::Orientation::Up);
}

TEST(ImageOrientation, TurnedCameraPicturesReportDisplayedSizeAndComeOutUpright) {
    TestContainer tc;
    struct Case {
        int exif;
        Image::Orientation o;
        Color tl, tr, bl, br;  // displayed corners
    };
    // Stored: red TL, green TR, blue BL, white BR, 80 x 40.
    const Case cases[] = {
        {6, Image::Orientation::Right, kBlue, kRed, kWhite, kGreen},
        {5, Image::Orientation::LeftMirrored, kRed, kBlue, kGreen, kWhite},
        {3, Image::Orientation::Down, kWhite, kBlue, kGreen, kRed},
    };
    for (const Case& c : cases) {
        const std::string path = (tc.home() / ("o" + std::to_string(c.exif) + ".jpg")).string();
        ASSERT_TRUE(fixtures::writeQuadrantPicture(path, 80, 40, c.exif));
        Image img = Image::contentsOfFile(path, 2.0);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.orientation(), c.o) << c.exif;
        const bool turned = Image::isTransposed(c.o);
        EXPECT_EQ(img.isDrawTransposed(), turned);
        EXPECT_EQ(img.size().width, (turned ? 40 : 80) / 2.0) << c.exif;
        EXPECT_EQ(img.pixelWidth(), 80);  // stored as it came

        for (const Image& up : {img.upright(), Image::thumbnailOfFile(path, 200, 200, Image::ThumbnailMode::FitDown)}) {
            ASSERT_FALSE(up.isNull());
            EXPECT_EQ(up.orientation(), Image::Orientation::Up);
            EXPECT_EQ(up.pixelWidth(), turned ? 40 : 80) << c.exif;
            Corners k = cornersOf(up);
            EXPECT_TRUE(near(k.tl, c.tl)) << c.exif;
            EXPECT_TRUE(near(k.tr, c.tr)) << c.exif;
            EXPECT_TRUE(near(k.bl, c.bl)) << c.exif;
            EXPECT_TRUE(near(k.br, c.br)) << c.exif;
        }
        // Encoding writes the upright pixels.
        Image back = Image::withData(img.jpegData(1.0));
        EXPECT_EQ(back.orientation(), Image::Orientation::Up);
        EXPECT_EQ(back.pixelWidth(), turned ? 40 : 80);
    }
}

TEST(ImageThumbnail, FillCutsAtTheCentreAndFitNeverEnlarges) {
    TestContainer tc;
    const std::string big = (tc.home() / "big.jpg").string();
    ASSERT_TRUE(fixtures::writeQuadrantPicture(big, 3000, 2000));
    const std::string small = (tc.home() / "small.png").string();
    ASSERT_TRUE(fixtures::writeQuadrantPicture(small, 100, 60));
    struct Case {
        std::string path;
        int w, h;
        Image::ThumbnailMode mode;
        int ew, eh;
    } cases[] = {
        {big, 225, 225, Image::ThumbnailMode::Fill, 225, 225},
        {big, 1125, 750, Image::ThumbnailMode::FitDown, 1125, 750},
        {big, 750, 750, Image::ThumbnailMode::FitDown, 750, 500},
        {small, 225, 225, Image::ThumbnailMode::Fill, 225, 225},
        {small, 1125, 750, Image::ThumbnailMode::FitDown, 100, 60},
    };
    for (const Case& c : cases) {
        Image t = Image::thumbnailOfFile(c.path, c.w, c.h, c.mode);
        ASSERT_FALSE(t.isNull());
        EXPECT_EQ(t.pixelWidth(), c.ew) << c.path << " " << c.w;
        EXPECT_EQ(t.pixelHeight(), c.eh) << c.path << " " << c.w;
    }
    // Filling a square from a landscape picture cuts its left and right: the four colours stay.
    Corners k = cornersOf(Image::thumbnailOfFile(big, 225, 225, Image::ThumbnailMode::Fill));
    EXPECT_TRUE(near(k.tl, kRed));
    EXPECT_TRUE(near(k.br, kWhite));
}

// The album grid makes thumbnails on several workers at once. libvips compiles a small program with
// liborc for each vertical reduction of an 8-bit picture and frees it with its pipeline, and liborc
// 0.4.33 takes a program's memory back without its lock: a free while another thread compiled
// corrupted liborc's list of code blocks, and the process crashed now and then. The race itself is
// too narrow to hit on demand, so this program watches the two calls (the dynamic linker finds the
// definitions below before liborc's own): no free may overlap a compile or another free.
namespace {
std::atomic<int> orcCompiling{0}, orcFreeing{0}, orcOverlaps{0}, orcCompiles{0};
}  // namespace

extern "C" OrcCompileResult orc_program_compile(OrcProgram* program) {
    static const auto real = reinterpret_cast<OrcCompileResult (*)(OrcProgram*)>(dlsym(RTLD_NEXT, __func__));
    ++orcCompiles;
    ++orcCompiling;
    if (orcFreeing.load() > 0) ++orcOverlaps;
    const OrcCompileResult result = real(program);
    --orcCompiling;
    return result;
}

extern "C" void orc_program_free(OrcProgram* program) {
    static const auto real = reinterpret_cast<void (*)(OrcProgram*)>(dlsym(RTLD_NEXT, __func__));
    if (orcFreeing++ > 0 || orcCompiling.load() > 0) ++orcOverlaps;
    real(program);
    --orcFreeing;
}

TEST(ImageThumbnail, PicturesResizedOnSeveralThreadsNeverFreeAProgramWhileOneIsCompiled) {
    TestContainer tc;
    const std::string picture = (tc.home() / "quadrants.jpg").string(), tiny = (tc.home() / "tiny.jpg").string();
    ASSERT_TRUE(fixtures::writeQuadrantPicture(picture, 640, 480));
    ASSERT_TRUE(fixtures::writeQuadrantPicture(tiny, 16, 48));
    // Opaque: resampled in its own 8 bits, each a compiled program.
    const Image small = Image::contentsOfFile(tiny);
    ASSERT_FALSE(small.hasAlpha());
    const int compilesBefore = orcCompiles.load(), overlapsBefore = orcOverlaps.load();
    constexpr int kThreads = 8, kEach = 100;
    std::vector<int> whole(kThreads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const int h = 8 + (i + t) % 32;
                const Image drawn = small.drawnInto(8, h, Rect(0, 0, 8, h));
                bool ok = drawn.pixelWidth() == 8 && drawn.pixelHeight() == h;
                if (i % 20 == 0) {
                    const Image thumb = Image::thumbnailOfFile(picture, 150, 150, Image::ThumbnailMode::Fill);
                    ok = ok && thumb.pixelWidth() == 150 && thumb.pixelHeight() == 150;
                }
                if (ok) ++whole[t];
            }
        });
    for (auto& w : workers) w.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(whole[t], kEach) << t;
    // The vector path is on (the pictures were reduced by compiled programs), and never unsafely.
    EXPECT_GT(orcCompiles.load(), compilesBefore);
    EXPECT_EQ(orcOverlaps.load(), overlapsBefore);
}

TEST(ImageDrawing, DrawnIntoPlacesAndCutsTheStretchedPicture) {
    Image src = Image::filled(40, 20, kRed);
    Image out = src.drawnInto(30, 30, Rect(-10, 5, 50, 20));
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.pixelWidth(), 30);
    EXPECT_EQ(out.pixelHeight(), 30);
    EXPECT_EQ(out.scale(), 1.0);
    EXPECT_TRUE(near(out.pixelAt(0, 10), kRed));
    EXPECT_EQ(out.pixelAt(0, 2).alpha, 0.0);   // above the drawn rectangle: transparent
    EXPECT_EQ(out.pixelAt(5, 28).alpha, 0.0);  // below it
    EXPECT_TRUE(Image().drawnInto(10, 10, Rect(0, 0, 10, 10)).isNull());
}

TEST(ImageDrawing, AnOpaquePictureCoveringTheSurfaceDrawsLikeOneWithAlpha) {
    // A checkerboard of 3-pixel squares: a surface cut one pixel off, or a picture not turned,
    // differs by whole squares; the two ways of resampling differ by a rounding step.
    const int w = 61, h = 45;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            const bool dark = (x / 3 + y / 3) % 2;
            p[0] = dark ? 20 : 230;
            p[1] = uint8_t(x * 4);
            p[2] = uint8_t(y * 5);
        }
    const Image stored = Image::fromPixels(w, h, 3, rgb.data(), size_t(w) * 3);
    const struct {
        const char* what;
        Image::Orientation orientation;
        int width, height;
        Rect dest;
    } cases[] = {
        {"cut left and right at half a pixel", Image::Orientation::Up, 150, 150, Rect(-12.5, 0, 203, 150)},
        {"turned, cut top and bottom", Image::Orientation::Right, 150, 150, Rect(0, -50, 150, 250)},
        {"mirrored, enlarged one way and shrunk the other", Image::Orientation::LeftMirrored, 90, 40,
         Rect(0, 0, 90, 40)},
        {"enlarged past every edge", Image::Orientation::Down, 80, 80, Rect(-7, -9, 100, 95)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Image opaque = stored.withOrientation(c.orientation);
        ASSERT_FALSE(opaque.hasAlpha());
        const Image fast = opaque.drawnInto(c.width, c.height, c.dest);
        const Image reference = opaque.withAlpha().drawnInto(c.width, c.height, c.dest);
        ASSERT_FALSE(fast.isNull());
        ASSERT_EQ(fast.pixelWidth(), c.width);
        ASSERT_EQ(fast.pixelHeight(), c.height);
        EXPECT_TRUE(fast.hasAlpha());  // the same kind of surface as before
        double worst = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const Color a = fast.pixelAt(x, y), b = reference.pixelAt(x, y);
                EXPECT_EQ(a.alpha, 1.0);
                worst =
                    std::max({worst, std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
            }
        EXPECT_LE(worst, 3 / 255.0 + 1e-9) << worst * 255;
    }
    // A picture that leaves part of the surface uncovered keeps the transparent edge.
    EXPECT_EQ(stored.drawnInto(50, 50, Rect(10, 0, 40, 50)).pixelAt(2, 25).alpha, 0.0);
}

TEST(ImageDrawing, CompositingAndTextStayInsideTheSurface) {
    Image base = Image::filled(120, 60, kBlack);
    Image badge = Image::filled(50, 20, kGreen);
    Image out = base.compositing(badge, {-10, 50});  // hangs off the left and the bottom
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.pixelWidth(), 120);
    EXPECT_EQ(out.pixelHeight(), 60);
    EXPECT_TRUE(near(out.pixelAt(0, 55), kGreen));
    EXPECT_TRUE(near(out.pixelAt(45, 55), kBlack));

    // Right-aligned white text lands at the right of its rectangle and nowhere left of it, even
    // when far too long (it is then cut with an ellipsis).
    for (const std::string& text : {std::string("1:05"), std::string(200, 'W'), std::string("<a&b>")}) {
        Image t = base.drawingText(text, Rect(30, 10, 90, 30), 22, kWhite, Image::TextAlignment::Right);
        ASSERT_FALSE(t.isNull()) << text;
        int lit = 0, outside = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x) {
                const bool on = t.pixelAt(x, y).red > 0.5;
                if (on && (x >= 30 && y >= 10 && y < 40)) ++lit;
                if (on && (x < 30 || y >= 40)) ++outside;
            }
        EXPECT_GT(lit, 10) << text;
        EXPECT_EQ(outside, 0) << text;
    }
    // Nothing to draw gives the picture back.
    Image same = base.drawingText("", Rect(0, 0, 50, 20), 22, kWhite, Image::TextAlignment::Right);
    EXPECT_TRUE(near(same.pixelAt(60, 30), kBlack));
}

TEST(ImageEncoding, JpegAndPngRoundTrip) {
    Image src = Image::filled(33, 17, Color{0, 0, 1, 1});
    for (const std::vector<uint8_t>& data : {src.jpegData(0.8), src.jpegData(1.0), src.pngData()}) {
        ASSERT_GT(data.size(), 4u);
        Image back = Image::withData(data);
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.pixelWidth(), 33);
        EXPECT_EQ(back.pixelHeight(), 17);
        EXPECT_TRUE(near(back.pixelAt(16, 8), kBlue));
    }
    EXPECT_EQ(src.jpegData(0.8)[0], 0xFF);
    EXPECT_EQ(src.pngData()[1], 'P');
    EXPECT_TRUE(Image().jpegData(0.8).empty());
    EXPECT_TRUE(Image().pngData().empty());
    EXPECT_TRUE(src.hasAlpha());
    EXPECT_FALSE(Image::withData(src.jpegData(0.8)).hasAlpha());
}

// ---- What libvips says ----

// A truncated JPEG: libvips reads what there is and warns about the rest.
std::string truncatedJpeg(const TestContainer& container) {
    auto jpeg = platform::Image::filled(256, 256, platform::Color::blackColor()).jpegData(0.8);
    jpeg.resize(jpeg.size() / 2);
    const std::string path = (container.home() / "truncated.jpg").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    return path;
}

TEST(ImageLog, AFailureNeverCarriesTheTextOfAnEarlierOne) {
    TestContainer container;
    const std::string jpeg = truncatedJpeg(container);
    const std::string png = (container.home() / "broken.png").string();
    std::ofstream(png) << "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDRjunkjunkjunk";
    LogCapture log(platform::LogLevel::Debug);
    platform::Image::contentsOfFile(jpeg);
    EXPECT_FALSE(platform::Image::contentsOfFile(png));
    EXPECT_FALSE(platform::Image::thumbnailOfFile(png, 10, 10, platform::Image::ThumbnailMode::FitDown));
    size_t failures = 0;
    for (const auto& line : log.lines()) {
        if (!line.starts_with("Image:") || line.find("broken.png") == std::string::npos) continue;
        ++failures;
        EXPECT_EQ(line.find("JPEG"), std::string::npos) << "the PNG's failure told with the JPEG's text: " << line;
    }
    EXPECT_EQ(failures, 2u);
}

TEST(ImageLog, LibvipsMessagesFollowTheLogLevel) {
    TestContainer container;
    const std::string path = truncatedJpeg(container);

    {
        LogCapture log(platform::LogLevel::Warning);
        platform::Image::contentsOfFile(path);
        EXPECT_EQ(log.standardError(), "") << "nothing bypasses the log";
        bool fromVips = false;
        for (const auto& line : log.lines()) fromVips |= line.starts_with("VIPS:");
        EXPECT_TRUE(fromVips) << "the warning reaches the log";
    }
    LogCapture silent(platform::LogLevel::Off, false);
    platform::Image::contentsOfFile(path);
    EXPECT_EQ(silent.standardError(), "") << "--log off is silent";
}
