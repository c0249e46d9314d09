// DeleteWhatWasShownEndToEndTest.cpp — in the built program, driven through the console: while a
// picture of an album is on screen (in the picture viewer) or chosen (in the album's grid, or in the
// list of a plain folder), another program on the device puts a folder of other files, or a link,
// in its place. The delete then removes nothing of what stands there, and says so, naming the
// picture; what else was chosen goes.
// (An album's grid lists no link: one put in a chosen picture's place leaves the grid, and the
// selection, at the grid's next listing, so only the viewer, which shows the picture itself, meets
// it here.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

// What another program puts where IMG_002.jpg was.
enum class PutInItsPlace { FolderOfOtherFiles, LinkToAPicture };

struct ShownDeleteCase {
    const char* what;
    std::string folder;  // of Documents, holding IMG_001.jpg to IMG_003.jpg
    PutInItsPlace put;
    std::string until;              // the console's commands until the picture is on screen or chosen
    std::string shownWhen;          // what the screen then shows, after which the other program acts
    std::string then;               // the delete, once it has
    std::string said;               // what the person is told
    std::vector<std::string> gone;  // the album's pictures the delete removed
};

void PrintTo(const ShownDeleteCase& c, std::ostream* os) { *os << c.what; }

class DeleteWhatWasShown : public testing::TestWithParam<ShownDeleteCase> {};

}  // namespace

TEST_P(DeleteWhatWasShown, LeavesAndNamesWhatAnotherProgramPutInThePicturesPlace) {
    const ShownDeleteCase& k = GetParam();
    TestContainer c;
    const fs::path trip = platform::Container::documents() / k.folder;
    fs::create_directories(trip);
    for (const char* name : {"IMG_001.jpg", "IMG_002.jpg", "IMG_003.jpg"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / name).string(), 64, 48));
    const fs::path elsewhere = c.outside() / "elsewhere.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(elsewhere.string(), 32, 24));
    const std::string elsewhereBytes = fixtures::readText(elsewhere);
    const fs::path shown = trip / "IMG_002.jpg";

    AppRunOptions options;
    options.input = k.until;
    options.signalWhen = k.shownWhen;
    options.whileRunning = [&](const std::string&, const std::string&) {
        // Another program on the device, while the picture is shown: the file goes, and something
        // else takes its name.
        fs::remove(shown);
        if (k.put == PutInItsPlace::FolderOfOtherFiles) {
            fixtures::writeText(shown / "theirs.txt", "another program's");
            ASSERT_TRUE(fixtures::writeQuadrantPicture((shown / "holiday.jpg").string(), 32, 24));
        } else {
            fs::create_symlink(elsewhere, shown);
        }
    };
    options.inputOnceSeen = k.then;
    AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes"}, options);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;

    if (k.put == PutInItsPlace::FolderOfOtherFiles) {
        EXPECT_EQ(fixtures::readText(shown / "theirs.txt"), "another program's") << r.output;
        EXPECT_TRUE(fs::is_regular_file(shown / "holiday.jpg")) << r.output;
    } else {
        EXPECT_TRUE(fs::is_symlink(shown)) << r.output;
    }
    EXPECT_EQ(fixtures::readText(elsewhere), elsewhereBytes);
    for (const char* name : {"IMG_001.jpg", "IMG_003.jpg"}) {
        const bool gone = std::find(k.gone.begin(), k.gone.end(), name) != k.gone.end();
        EXPECT_EQ(fs::exists(trip / name), !gone) << name << "\n" << r.output;
    }
    const std::string told = transcriptAfter(r.output, "alert OK");
    EXPECT_NE(told.find(k.said), std::string::npos) << told;
}

namespace {
const std::string kOpenTheViewer = "tap Trip\nwait idle\ntap IMG_002.jpg\nwait idle\n";
const std::string kViewerShows = "2 of 3 - IMG_002.jpg";
const std::string kViewerDeletes = "touch\nwait for \"[Trash] #1000\"\ntap #1000\nalert OK\nwait idle\n";
const std::string kChooseInTheGrid = "tap Trip\nwait idle\ntap Edit\ntap IMG_001.jpg\ntap IMG_002.jpg\n";
const std::string kGridChose = "2 items selected";
const std::string kChooseInTheList = "tap Work\nwait idle\ntap Edit\ntap IMG_001.jpg\ntap IMG_002.jpg\n";
const std::string kListChose = "Cell * [image] \"IMG_002.jpg\"";
const std::string kTrashDeletes = "tap Trash\nalert OK\nwait idle\n";
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    ViewerGridAndList, DeleteWhatWasShown,
    testing::Values(ShownDeleteCase{"the viewer's delete, a folder put in the picture's place",
                                    ".Trip",
                                    PutInItsPlace::FolderOfOtherFiles,
                                    kOpenTheViewer,
                                    kViewerShows,
                                    kViewerDeletes,
                                    "IMG_002.jpg was not deleted: a folder is in its place now.",
                                    {}},
                    ShownDeleteCase{"the viewer's delete, a link put in the picture's place",
                                    ".Trip",
                                    PutInItsPlace::LinkToAPicture,
                                    kOpenTheViewer,
                                    kViewerShows,
                                    kViewerDeletes,
                                    "IMG_002.jpg was not deleted: a link is in its place now.",
                                    {}},
                    ShownDeleteCase{"the album grid's Trash, a folder put in the place of one of two chosen pictures",
                                    ".Trip",
                                    PutInItsPlace::FolderOfOtherFiles,
                                    kChooseInTheGrid,
                                    kGridChose,
                                    kTrashDeletes,
                                    "Not deleted: “Trip/IMG_002.jpg” (a folder is in its place now).",
                                    {"IMG_001.jpg"}},
                    ShownDeleteCase{"a folder list's Trash, a folder put in the place of one of two chosen files",
                                    "Work",
                                    PutInItsPlace::FolderOfOtherFiles,
                                    kChooseInTheList,
                                    kListChose,
                                    kTrashDeletes,
                                    "Not deleted: “Work/IMG_002.jpg” (a folder is in its place now).",
                                    {"IMG_001.jpg"}},
                    ShownDeleteCase{"a folder list's Trash, a link put in the place of one of two chosen files",
                                    "Work",
                                    PutInItsPlace::LinkToAPicture,
                                    kChooseInTheList,
                                    kListChose,
                                    kTrashDeletes,
                                    "Not deleted: “Work/IMG_002.jpg” (a link is in its place now).",
                                    {"IMG_001.jpg"}}),
    [](const testing::TestParamInfo<ShownDeleteCase>& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

// A folder may list a link to a picture kept elsewhere, which the viewer shows as a picture: its
// delete removes the link, as it was when it came on screen, and never the picture it leads to.
TEST(DeleteWhatWasShownEndToEnd, ALinkTheViewerShowedGoesAloneAndWhatItLeadsToStays) {
    TestContainer c;
    const fs::path work = platform::Container::documents() / "Work";
    fs::create_directories(work);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((work / "IMG_001.jpg").string(), 64, 48));
    const fs::path elsewhere = c.outside() / "elsewhere.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(elsewhere.string(), 32, 24));
    const std::string elsewhereBytes = fixtures::readText(elsewhere);
    fs::create_symlink(elsewhere, work / "IMG_002.jpg");

    AppRun r = runApp({"--home", c.home().string(), "--photo-access", "yes"},
                      "tap Work\nwait idle\ntap IMG_002.jpg\nwait idle\ntouch\nwait for \"[Trash] #1000\"\n"
                      "tap #1000\nalert OK\nwait idle\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(r.output.find("2 of 2 - IMG_002.jpg"), std::string::npos) << "the viewer showed it\n" << r.output;
    EXPECT_FALSE(fs::exists(fs::symlink_status(work / "IMG_002.jpg"))) << r.output;
    EXPECT_EQ(fixtures::readText(elsewhere), elsewhereBytes);
    EXPECT_TRUE(fs::exists(work / "IMG_001.jpg"));
    EXPECT_EQ(transcriptAfter(r.output, "alert OK").find("not deleted"), std::string::npos) << r.output;
}
