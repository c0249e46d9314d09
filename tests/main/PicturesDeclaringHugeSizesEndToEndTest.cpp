// PicturesDeclaringHugeSizesEndToEndTest.cpp — a picture file's header says how large its picture
// is, whatever the file holds: a file of a few dozen bytes can declare 65535 x 65535 pixels, which
// a decode would hold in gigabytes of memory. The built program, launched on a container that holds
// such a file where it reads pictures (an album, the photo library, the camera, the background
// picture) and driven from its console as a person does, refuses the picture before it decodes it:
// its peak resident size stays far below what decoding the declared size takes, the console
// answers every command, what it shows says what became of the picture, and it quits when asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Far above what the program takes to show these screens, far below the gigabytes a decode of the
// declared sizes takes (65535 x 65535 pixels are 17 GB at four bytes a pixel). Past it the program
// is killed, so a program that breaks the bound never takes the memory the other tests share.
constexpr uint64_t kResidentBound = uint64_t(1) << 30;

// Runs the program on the container with the script, within the bound.
AppRun runWithinBound(const TestContainer& c, const std::string& script) {
    AppRunOptions options;
    options.script = script;
    options.residentLimitBytes = kResidentBound;
    return runAppWith({"--home", c.home().string()}, options);
}

// The run answered every command (a script with a failed command ends with status 1) and ended
// when asked, within the bound.
void expectAnsweredWithinBound(const AppRun& r) {
    EXPECT_FALSE(r.residentLimitPassed) << "killed past " << kResidentBound << " bytes resident\n" << r.output;
    EXPECT_FALSE(r.timedOut) << r.output << r.errors;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output;
    EXPECT_LT(r.peakResidentBytes, kResidentBound);
}

// Brings the files into the device photo library of the container, in the album `album`.
void importIntoLibrary(const TestContainer& c, const fs::path& folder, const std::string& album) {
    const AppRun imported = runApp({"--home", c.home().string(), "--import-photos", folder.string(), "--album", album});
    ASSERT_EQ(imported.exitCode, 0) << imported.output << imported.errors;
}

size_t linesIn(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

// The album list makes the covers of the albums, the album grid the thumbnails and previews of
// their pictures: a picture declaring a huge size gets the placeholder, whether it lies in an album
// of the documents or in the device photo library.
TEST(PicturesDeclaringHugeSizesEndToEnd, AlbumsHoldingOneShowTheirListAndGridWithinBoundedMemory) {
    struct Case {
        const char* name;
        uint32_t width, height;
        bool inLibrary;  // else in a local album
    };
    const Case cases[] = {
        {"huge.gif", 65535, 65535, false},
        {"huge.gif", 65535, 65535, true},
        {"huge.png", 60000, 60000, false},
        {"huge.png", 60000, 60000, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.name) + (k.inLibrary ? " in the photo library" : " in a local album"));
        TestContainer c;
        if (k.inLibrary) {
            const fs::path folder = c.outside() / "from";
            fs::create_directories(folder);
            ASSERT_TRUE(fixtures::writeDeclaredPicture((folder / k.name).string(), k.width, k.height));
            importIntoLibrary(c, folder, "Holiday");
        } else {
            const fs::path album = c.home() / "Documents" / ".Holiday";
            fs::create_directories(album);
            ASSERT_TRUE(fixtures::writeDeclaredPicture((album / k.name).string(), k.width, k.height));
        }
        // The list's covers, the album's grid, and the list again with what the grid left in the cache.
        const AppRun r = runWithinBound(c, "wait idle\ntap Holiday\nwait idle\nback\nwait idle\nquit\n");
        expectAnsweredWithinBound(r);
        const std::string grid = transcriptAfter(r.output, "wait idle", r.output.find("> tap Holiday"));
        EXPECT_NE(grid.find("Tile \"" + std::string(k.name) + "\""), std::string::npos) << r.output;
        EXPECT_NE(grid.find("1 photos, 0 videos"), std::string::npos) << grid;
        // A damaged picture is refused once, not read row by row with a complaint for each.
        EXPECT_LT(linesIn(r.errors), 200u) << r.errors.substr(0, 4000);
    }
}

// The camera stand-in offers the pictures of device/Camera: one that declares a huge size is
// refused, as is one that is too short for the size it declares; the import says it failed and
// leaves nothing in the album.
TEST(PicturesDeclaringHugeSizesEndToEnd, TheCameraRefusesAPictureDeclaringAHugeSize) {
    struct Case {
        uint32_t width, height;
    };
    for (const auto& k : {Case{60000, 60000}, Case{20000, 20000}}) {
        SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height));
        TestContainer c;
        const fs::path album = c.home() / "Documents" / ".Holiday";
        fs::create_directories(album);
        const fs::path camera = c.home() / "device" / "Camera";
        fs::create_directories(camera);
        ASSERT_TRUE(fixtures::writeDeclaredPicture((camera / "shot.png").string(), k.width, k.height));
        const AppRun r = runWithinBound(c, "tap Holiday\ntap Camera\ntap shot.png\nwait idle\nquit\n");
        expectAnsweredWithinBound(r);
        const std::string imported = transcriptAfter(r.output, "wait idle");
        EXPECT_NE(imported.find("The import failed."), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Imported successfully."), std::string::npos) << r.output;
        EXPECT_EQ(fixtures::namesIn(album), std::vector<std::string>{}) << "nothing is stored";
    }
}

// A picture of the library chosen as the screens' background is read at the screen's size, off the
// main loop: one declaring a huge size is refused with a message, and the background chosen
// before stays, its file and its row as they were.
TEST(PicturesDeclaringHugeSizesEndToEnd, ABackgroundPictureDeclaringAHugeSizeIsRefusedAndTheOldOneKept) {
    TestContainer c;
    const fs::path folder = c.outside() / "from";
    fs::create_directories(folder);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((folder / "small.png").string(), 300, 200));
    ASSERT_TRUE(fixtures::writeDeclaredPicture((folder / "huge.png").string(), 60000, 60000));
    importIntoLibrary(c, folder, "Pictures");
    const std::string open = "tab Settings\ntap \"Background Picture\"\ntap \"Photo Library\"\n";

    const AppRun chosen = runWithinBound(c, open + "tap small.png\nwait idle\nquit\n");
    expectAnsweredWithinBound(chosen);
    const fs::path stored =
        c.home() / "Library" / "Application Support" / "System" / "Images" / "OtherBackgroundImages" / "Default1.png";
    const std::string before = fixtures::readText(stored);
    ASSERT_FALSE(before.empty()) << chosen.output;

    const AppRun r = runWithinBound(c, open + "tap huge.png\nwait for \"cannot be used\"\nalert OK\nwait idle\nquit\n");
    expectAnsweredWithinBound(r);
    const std::string refused = transcriptAfter(r.output, "wait for \"cannot be used\"");
    EXPECT_NE(refused.find("This picture cannot be used: it is damaged, or too large to read."), std::string::npos)
        << r.output;
    const std::string after = transcriptAfter(r.output, "wait idle");
    EXPECT_NE(after.find("Default1.png"), std::string::npos) << "the row of the background chosen before\n" << after;
    EXPECT_NE(after.find("Image image"), std::string::npos) << "shown behind the list\n" << after;
    EXPECT_EQ(fixtures::readText(stored), before) << "the stored picture is kept";
    EXPECT_LT(linesIn(r.errors), 200u) << r.errors.substr(0, 4000);
}
