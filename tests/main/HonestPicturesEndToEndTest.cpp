// HonestPicturesEndToEndTest.cpp — pictures as cameras, phones, scanners and screenshots make them,
// of every type the albums take and every size within the bounds of a decode (with alpha and
// without, grey and colour, 8 and 16 bits a sample, interlaced and not, up to the panorama of
// 16384 x 8192 with alpha), shown as a person shows them: the album's grid, and the photo library's
// after --import-photos. Each one's thumbnail and screen preview are the picture itself, none the
// placeholder a damaged file gets: the room a decode asks for covers what its decoder holds, so that
// no honest picture is given up for holding more than it asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "CachedPictures.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestTime.h"

namespace fs = std::filesystem;

namespace {

struct HonestPicture {
    const char* name;
    int width, height;
    fixtures::PictureForm form;
};

// Every type, in the size classes people keep: a small picture, a photograph, a 4K screenshot, a
// scan, a wide and a whole panorama.
const std::vector<HonestPicture>& honestPictures() {
    static const std::vector<HonestPicture> pictures = {
        {"small.png", 1000, 750, {.alpha = true}},
        {"photo.png", 4000, 3000, {.alpha = true}},
        {"screenshot.png", 3840, 2160, {.alpha = true}},
        {"deep.png", 4000, 3000, {.alpha = true, .sixteenBits = true}},
        {"scan.png", 10000, 10000, {.grey = true, .alpha = true}},
        {"grey16.png", 3000, 2000, {.grey = true, .sixteenBits = true}},
        {"interlaced.png", 6000, 4000, {.interlaced = true}},
        {"interlaced-alpha.png", 4000, 3000, {.alpha = true, .interlaced = true}},
        {"wide.png", 16384, 4096, {.alpha = true}},
        {"panorama.png", 16384, 8192, {.alpha = true}},
        {"photo.jpg", 4000, 3000, {}},
        {"progressive.jpg", 6000, 4000, {.interlaced = true}},
        {"grey.jpg", 4000, 3000, {.grey = true}},
        {"photo.tif", 6000, 4000, {.alpha = true}},
        {"deep.tif", 4000, 3000, {.sixteenBits = true}},
        {"photo.gif", 4000, 3000, {}},
        {"photo.heic", 4000, 3000, {}},
        {"alpha.heic", 3000, 2000, {.alpha = true}},
        {"photo.bmp", 4000, 3000, {}},
        {"icon.ico", 256, 256, {.alpha = true}},
    };
    return pictures;
}

// The pictures, made once for the test program (the largest take seconds to write), in a folder of
// their own; each test links them into its own container.
class HonestPicturesEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        made_ = std::make_unique<TestContainer>();
        for (const auto& p : honestPictures())
            written_ =
                fixtures::writeQuadrantPictureAs((made_->outside() / p.name).string(), p.width, p.height, p.form) &&
                written_;
    }
    static void TearDownTestSuite() { made_.reset(); }

    static bool written() { return written_; }
    // Puts the picture `name` at `to` (a link to the one made: no copy of gigabytes).
    static void place(const std::string& name, const fs::path& to) {
        fs::create_hard_link(made_->outside() / name, to);
    }

private:
    static inline std::unique_ptr<TestContainer> made_;
    static inline bool written_ = true;
};

// Whether the cached picture at `path` shows the picture of `p`: red at the top left, or for a grey
// one the grey red turns into (some 127).
bool showsItself(const fs::path& path, const HonestPicture& p) {
    const std::vector<double> colour = fixtures::colourAtTopLeft(path);
    if (colour.empty()) return false;
    if (p.form.grey) return colour[0] > 100 && colour[0] < 160;
    return colour.size() >= 3 && colour[0] > 200 && colour[1] + colour[2] < 100;
}

std::string logTailOf(const AppRun& r) { return r.errors.substr(r.errors.size() > 6000 ? r.errors.size() - 6000 : 0); }

}  // namespace

// An album of them all and a damaged file: the grid makes each one's thumbnail and screen preview
// from the picture itself, and only the damaged file gets the placeholder.
TEST_F(HonestPicturesEndToEnd, EveryTypeAndSizeShowsItselfInTheAlbumGrid) {
    ASSERT_TRUE(written());
    TestContainer c;
    const fs::path album = c.home() / "Documents" / ".Holiday";
    fs::create_directories(album);
    for (const auto& p : honestPictures()) place(p.name, album / p.name);
    fixtures::writeText(album / "damaged.png", "no picture at all");

    const AppRun r = runApp({"--home", c.home().string()}, "tap Holiday\nwait idle 600\nquit\n", testSeconds(660));
    const std::string tail = logTailOf(r);
    ASSERT_FALSE(r.timedOut) << tail;
    EXPECT_EQ(r.exitCode, 0) << tail;
    EXPECT_EQ(r.errors.find("given up"), std::string::npos) << tail;
    const std::string placeholder = fixtures::readText(fixtures::cachedThumbnailOf(c.home(), "Holiday", "damaged.png"));
    ASSERT_FALSE(placeholder.empty()) << r.output << tail;
    for (const auto& p : honestPictures())
        for (const bool screen : {false, true}) {
            const fs::path cached = fixtures::cachedPictureOf(c.home(), "Holiday", p.name, screen);
            EXPECT_NE(fixtures::readText(cached), placeholder) << cached;
            EXPECT_TRUE(showsItself(cached, p)) << cached;
        }
}

// The panorama and a photograph with alpha brought into the photo library: its album's grid shows
// them, and its viewer the panorama at the screen's size, none given up.
TEST_F(HonestPicturesEndToEnd, ThePanoramaImportedIntoTheLibraryShowsItselfInItsGridAndViewer) {
    ASSERT_TRUE(written());
    TestContainer c;
    const fs::path folder = c.outside() / "from";
    fs::create_directories(folder);
    for (const char* name : {"panorama.png", "photo.png"}) place(name, folder / name);
    const AppRun imported =
        runApp({"--home", c.home().string(), "--import-photos", folder.string(), "--album", "Holiday"}, std::nullopt,
               testSeconds(300));
    ASSERT_EQ(imported.exitCode, 0) << imported.output << imported.errors;

    const AppRun r =
        runApp({"--home", c.home().string()},
               "wait idle\ntap Holiday\nwait idle 600\ntap panorama.png\nwait idle 300\nquit\n", testSeconds(960));
    const std::string tail = logTailOf(r);
    ASSERT_FALSE(r.timedOut) << tail;
    EXPECT_EQ(r.exitCode, 0) << tail;
    EXPECT_EQ(r.errors.find("given up"), std::string::npos) << tail;
    const std::string grid = transcriptAfter(r.output, "wait idle 600");
    for (const char* name : {"panorama.png", "photo.png"})
        EXPECT_NE(grid.find("Tile \"" + std::string(name) + "\" image"), std::string::npos) << name << "\n" << grid;
    EXPECT_NE(transcriptAfter(r.output, "wait idle 300").find("panorama.png\" 16384x8192"), std::string::npos)
        << r.output;
}
