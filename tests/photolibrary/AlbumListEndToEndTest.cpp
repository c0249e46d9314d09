// AlbumListEndToEndTest.cpp — a newcomer's first steps in the built program: photos imported into the
// device library with --import-photos, then in the console the album list shows the device album
// with its count; an album is created, renamed, locked, opened with its password and unlocked.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

TEST(AlbumListEndToEnd, ANewcomerImportsPhotosAndCreatesRenamesLocksAndUnlocksAnAlbum) {
    TestContainer c;
    const fs::path src = c.outside() / "camera";
    fs::create_directories(src);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fixtures::writeQuadrantPicture((src / ("IMG_" + std::to_string(i) + ".jpg")).string(), 64, 48));
    AppRun imported = runApp({"--home", c.home().string(), "--import-photos", src.string(), "--album", "Holiday"});
    ASSERT_EQ(imported.exitCode, 0) << imported.output << imported.errors;

    // The very first launch: the program asks for the photo library over the album list at once;
    // a tap on Refresh before the answer asks nothing more.
    const std::string script =
        "tap Refresh\nalert OK\n"
        "tap NewFolder.png\ntype Trip\ntap Done\n"
        "detail 1.1\ntype Name Journey\ntype Password pw\ntype Confirm pw\ntap Done\n"
        "tap Journey\nalert OK wrong\nalert OK\n"
        "tap Journey\nalert OK pw\nback\n"
        "detail 1.1\nalert OK pw\ntype Password \"\"\ntype Confirm \"\"\ntap Done\n";
    AppRunOptions firstLaunch;
    firstLaunch.script = script;
    firstLaunch.photoAccessAnswered = false;
    AppRun r = runAppWith({"--home", c.home().string()}, firstLaunch);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 1) << "the tap under the question was refused\n" << r.errors;
    EXPECT_NE(r.errors.find("1 command(s) failed, on line(s) 1\n"), std::string::npos) << r.errors;
    const std::string launched = r.output.substr(0, r.output.find("> tap Refresh"));
    EXPECT_NE(launched.find("Alert \"\u201CPhotoZelto\u201D Would Like to Access Your Photos\""), std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap Refresh").find("answer the alert first"), std::string::npos) << r.output;
    EXPECT_EQ(transcriptAfter(r.output, "alert OK").find("Would Like to Access"), std::string::npos)
        << "one question, answered once\n"
        << r.output;

    // The device album and the whole library with their counts.
    EXPECT_NE(r.output.find("\"All Photos(3)\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"Holiday(3)\""), std::string::npos) << r.output;
    // Created, then renamed and locked: the lock picture and no count.
    EXPECT_NE(transcriptAfter(r.output, "tap Done").find("Cell [AlbumThumbnail.png] \"Trip (0)\" (i)"),
              std::string::npos)
        << r.output;
    const std::string locked = transcriptAfter(r.output, "tap Done", r.output.find("> type Confirm"));
    EXPECT_NE(locked.find("Cell [LockPhotoAlbum.png] \"Journey\" (i)"), std::string::npos) << r.output;
    // A wrong password opens nothing; the right one opens the album.
    EXPECT_NE(transcriptAfter(r.output, "tap Journey").find("Alert \"Journey\" #2012"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\"'.Journey' The password is incorrect.\""), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "alert OK \u2022\u2022").find("\"Journey(0)\""), std::string::npos) << r.output;
    // Unlocked again: the count is back.
    const std::string last = r.output.substr(r.output.rfind("> tap Done"));
    EXPECT_NE(last.find("\"Journey (0)\""), std::string::npos) << last;

    const fs::path docs = platform::Container::documents();
    EXPECT_TRUE(fs::is_directory(docs / ".Journey"));
    EXPECT_FALSE(fs::exists(docs / ".Trip"));
}

// Access once refused is not asked for again: Refresh, and every later launch, show the alert that
// says access is off and wait for its OK; the library shows again only once access is given at a
// start (--photo-access yes), and stays given at the starts after it.
TEST(AlbumListEndToEnd, AfterDontAllowRefreshAndEachLaunchSayAccessIsOffUntilItIsGivenAtAStart) {
    TestContainer c;
    const fs::path src = c.outside() / "camera";
    fs::create_directories(src);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((src / "IMG_0.jpg").string(), 64, 48));
    AppRun imported = runApp({"--home", c.home().string(), "--import-photos", src.string()});
    ASSERT_EQ(imported.exitCode, 0) << imported.output << imported.errors;
    constexpr const char* kQuestion = "Would Like to Access Your Photos";
    constexpr const char* kAccessOff = "Location Services are off.";

    AppRunOptions firstLaunch;
    firstLaunch.script = "alert \"Don't Allow\"\ntap Refresh\nalert OK\n";
    firstLaunch.photoAccessAnswered = false;
    AppRun first = runAppWith({"--home", c.home().string()}, firstLaunch);
    ASSERT_FALSE(first.timedOut) << first.output;
    EXPECT_EQ(first.exitCode, 0) << first.output << first.errors;
    const std::string refreshed = transcriptAfter(first.output, "tap Refresh");
    EXPECT_NE(refreshed.find(kAccessOff), std::string::npos) << first.output;
    EXPECT_EQ(refreshed.find(kQuestion), std::string::npos) << "not asked again\n" << first.output;
    EXPECT_EQ(transcriptAfter(first.output, "alert OK").find("All Photos(1)"), std::string::npos) << first.output;

    const struct {
        std::vector<std::string> options;
        bool accessOff;  // the alert waits at the launch, and the library shows nothing
    } launches[] = {
        {{}, true},
        {{"--photo-access", "no"}, true},
        {{"--photo-access", "yes"}, false},
        {{}, false},
    };
    for (const auto& launch : launches) {
        std::vector<std::string> args = {"--home", c.home().string()};
        args.insert(args.end(), launch.options.begin(), launch.options.end());
        SCOPED_TRACE(args.back());
        AppRun r = runApp(args, launch.accessOff ? "alert OK\n" : "screen\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        const std::string launched = r.output.substr(0, r.output.find("\n> "));
        EXPECT_EQ(launched.find(kAccessOff) != std::string::npos, launch.accessOff) << r.output;
        EXPECT_EQ(launched.find(kQuestion), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("All Photos(1)") == std::string::npos, launch.accessOff) << r.output;
    }
}

TEST(AlbumListEndToEnd, AnAlbumShowsAsAGridOfTilesThatSelectAndOpen) {
    TestContainer c;
    const fs::path trip = platform::Container::documents() / ".Trip";
    fs::create_directories(trip / "Day1");
    for (auto name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / name).string(), 64, 48));
    const std::string script =
        "tap 1.1\nwait idle\n"
        "hold a\nhold c\n"
        "tap Done\n"
        "tap b\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;

    // Folders first with their count, then the pictures with their thumbnails made on the way.
    const std::string grid = transcriptAfter(r.output, "wait idle");
    EXPECT_NE(grid.find("Nav: <[Photos] \"Trip(4)\""), std::string::npos) << r.output;
    EXPECT_NE(grid.find("Tile \"Day1\" folder (0)"), std::string::npos) << grid;
    EXPECT_LT(grid.find("Tile \"Day1\""), grid.find("Tile \"a.png\" image"));
    EXPECT_NE(grid.find("\"3 photos, 0 videos\""), std::string::npos) << grid;
    // Two long presses select the range between them.
    const std::string range = transcriptAfter(r.output, "hold c");
    EXPECT_NE(range.find("\"3 items selected\""), std::string::npos) << r.output;
    EXPECT_NE(range.find("Tile \"b.png\" image \u2713"), std::string::npos) << range;
    // Out of selection, a tap opens the picture viewer on the album's pictures.
    EXPECT_NE(transcriptAfter(r.output, "wait idle", r.output.find("> tap b")).find("Picture \"2 of 3 - b.png\""),
              std::string::npos)
        << r.output;
}

TEST(AlbumListEndToEnd, ADeviceAlbumOpensShowsAPictureZipsASelectionAndCopiesItIntoAnotherAlbum) {
    TestContainer c;
    const fs::path src = c.outside() / "camera";
    fs::create_directories(src);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fixtures::writeQuadrantPicture((src / ("IMG_" + std::to_string(i) + ".jpg")).string(), 64, 48));
    AppRun imported = runApp({"--home", c.home().string(), "--import-photos", src.string(), "--album", "Holiday"});
    ASSERT_EQ(imported.exitCode, 0) << imported.output << imported.errors;
    const fs::path more = c.outside() / "more";
    fs::create_directories(more);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((more / "sea.jpg").string(), 64, 48));
    AppRun second = runApp({"--home", c.home().string(), "--import-photos", more.string(), "--album", "Trip"});
    ASSERT_EQ(second.exitCode, 0) << second.output << second.errors;

    const std::string script =
        "tap \"Holiday(3)\"\n"
        "tap IMG_1.jpg\nwait idle\ntouch\nwait for Nav:\nback\n"
        "hold IMG_0.jpg\nhold IMG_2.jpg\n"
        "tap Compression.png\nwait for \"Compressed successfully.\"\n"
        "tap SelectAll.png\ntap Copy.png\ntap \"Trip(1)\"\ntap Choose\nwait idle\n"
        "back\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;

    const std::string grid = transcriptAfter(r.output, "tap \"Holiday(3)\"");
    EXPECT_NE(grid.find("Nav: <[Photos] \"Holiday(3)\" [Edit]"), std::string::npos) << r.output;
    EXPECT_NE(grid.find("Segments [*Name*] [Date]"), std::string::npos) << grid;
    EXPECT_LT(grid.find("Tile \"IMG_0.jpg\""), grid.find("Tile \"IMG_2.jpg\""));
    EXPECT_NE(grid.find("\"3 photos, 0 videos\""), std::string::npos) << grid;
    EXPECT_NE(transcriptAfter(r.output, "wait idle").find("\"2 of 3 - IMG_1.jpg\""), std::string::npos) << r.output;
    const std::string range = transcriptAfter(r.output, "hold IMG_2.jpg");
    EXPECT_NE(range.find("\"3 items selected\""), std::string::npos) << r.output;
    EXPECT_NE(range.find("[Compression.png]"), std::string::npos) << range;
    // The zip runs on a job: its notice comes once it has ended.
    const std::string zipped = transcriptAfter(r.output, "wait for \"Compressed successfully.\"");
    EXPECT_NE(zipped.find("Label \"Compressed successfully.\""), std::string::npos) << r.output;
    // Copied through the album picker into another library album.
    EXPECT_NE(transcriptAfter(r.output, "tap Copy.png").find("\"Trip(1)\""), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap \"Trip(1)\"").find("[Choose]"), std::string::npos) << r.output;
    // The album list counts the new archive among the documents, and the copied pictures.
    const std::string list = r.output.substr(r.output.rfind("> back"));
    EXPECT_NE(list.find("\"Documents (1)\""), std::string::npos) << r.output;
    EXPECT_NE(list.find("\"Trip(4)\""), std::string::npos) << r.output;

    const fs::path zip = platform::Container::documents() / "Holiday.zip";
    ASSERT_TRUE(fs::exists(zip));
    const std::string bytes = fixtures::readText(zip);
    for (auto name : {"IMG_0.jpg", "IMG_1.jpg", "IMG_2.jpg"}) EXPECT_NE(bytes.find(name), std::string::npos) << name;
}

TEST(AlbumListEndToEnd, ANewAlbumThatCannotBeMadeSaysWhyAndATakenNameSaysItIsTaken) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Trip");
    // Longer than any name the file system takes.
    const std::string tooLong(300, 'a');
    const std::string script = "tap NewFolder.png\ntype " + tooLong +
                               "\ntap Done\nalert OK\ntap Cancel\n"
                               "tap NewFolder.png\ntype Trip\ntap Done\nalert OK\ntap Cancel\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    const std::string refused = transcriptAfter(r.output, "tap Done");
    EXPECT_NE(refused.find("\"This name is too long.\""), std::string::npos) << refused;
    EXPECT_EQ(refused.find("already exists"), std::string::npos) << refused;
    const std::string taken = transcriptAfter(r.output, "tap Done", r.output.find("> type Trip"));
    EXPECT_NE(taken.find("\"An album with this name already exists.\""), std::string::npos) << taken;
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(docs)) made.push_back(e.path().filename().string());
    EXPECT_EQ(made, std::vector<std::string>{".Trip"});
}

TEST(AlbumListEndToEnd, AnAlbumNameTooLongInBytesIsRefusedWithTheSameMessageWhenMadeAndWhenRenamed) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Trip");
    auto repeated = [](const std::string& piece, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    // The file system counts bytes: "ж" is two, and an album's folder has a "." in front.
    const std::string fits = repeated("ж", 127);  // 254 bytes: 255 with the dot
    const struct {
        bool rename;
        std::string name;
        bool made;
    } cases[] = {
        {false, repeated("ж", 130), false},
        {false, std::string(255, 'c'), false},
        {true, repeated("ж", 130), false},
        {true, std::string(300, 'c'), false},
        {false, fits, true},
    };
    std::string script;
    for (const auto& k : cases) {
        script += k.rename ? "detail Trip\ntype Name " + k.name + "\ntap Done\n"
                           : "tap NewFolder.png\ntype " + k.name + "\ntap Done\n";
        if (!k.made) script += "alert OK\ntap Cancel\n";
    }
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    size_t at = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE((k.rename ? "rename to " : "new album ") + k.name);
        at = r.output.find("> tap Done\n", at + 1);
        ASSERT_NE(at, std::string::npos) << r.output;
        const std::string said = transcriptAfter(r.output, "tap Done", at);
        if (k.made) {
            EXPECT_EQ(said.find("Alert"), std::string::npos) << said;
        } else {
            EXPECT_NE(said.find("\"This name is too long.\""), std::string::npos) << said;
            EXPECT_EQ(said.find("\"Failed\""), std::string::npos) << said;
        }
    }
    // Nothing was cut to fit: the one name that fits is made whole, the album keeps its name.
    std::set<std::string> albums;
    for (const auto& e : fs::directory_iterator(docs)) albums.insert(e.path().filename().string());
    EXPECT_EQ(albums, (std::set<std::string>{".Trip", "." + fits}));
}

// A name on Linux is bytes: an album whose name is not UTF-8 (a camera's, an old zip's) keeps its
// password at the next launch and asks it before it opens.
TEST(AlbumListEndToEnd, ALockedAlbumWhoseNameIsNotUtf8StaysLockedAtTheNextLaunch) {
    TestContainer c;
    const fs::path album = platform::Container::documents() / ".Caf\xE9";
    fs::create_directories(album);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((album / "a.jpg").string(), 64, 48));
    const std::string shown = "Caf\xE9";  // the console writes a name as its bytes

    AppRun first = runApp({"--home", c.home().string()},
                          "detail 1.1\ntype Password c\ntype Confirm c\ntap Done\ntap 1.1\nalert Cancel\n");
    ASSERT_EQ(first.exitCode, 0) << first.output << first.errors;
    EXPECT_NE(transcriptAfter(first.output, "tap 1.1").find("Alert \"" + shown + "\" #2012"), std::string::npos)
        << first.output;

    AppRun second = runApp({"--home", c.home().string()}, "tap 1.1\nalert OK c\n");
    EXPECT_EQ(second.exitCode, 0) << second.output << second.errors;
    const std::string tapped = transcriptAfter(second.output, "tap 1.1");
    EXPECT_NE(tapped.find("Cell [LockPhotoAlbum.png] \"" + shown + "\" (i)"), std::string::npos) << second.output;
    EXPECT_NE(tapped.find("Alert \"" + shown + "\" #2012"), std::string::npos) << "the password is asked\n"
                                                                               << second.output;
    EXPECT_EQ(tapped.find(shown + "(1)"), std::string::npos) << "the album does not open unasked\n" << second.output;
    EXPECT_NE(transcriptAfter(second.output, "alert OK \u2022").find("\"" + shown + "(1)\""), std::string::npos)
        << "the password opens it\n"
        << second.output;
}

// A folder of the root that stays a list (it holds texts) renamed in the album form to a name the
// program keeps for itself: the local documents' entry, whose lock is stored under that name, or
// Open-in's "Inbox", whose files the program takes out and drops. Refused, saying why, whether the
// form's password is left empty or typed: the folder keeps its name and its files, the local
// documents their lock.
TEST(AlbumListEndToEnd, AFolderIsNeverRenamedToANameTheProgramKeepsForItself) {
    const struct {
        const char* name;
        const char* password;
    } cases[] = {{"PhotoZelto_Local_Document", ""}, {"PhotoZelto_Local_Document", "mine"}, {"Inbox", ""}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " with the password \"" + k.password + "\"");
        TestContainer c;
        const fs::path docs = platform::Container::documents();
        fixtures::writeText(docs / "Notes" / "n.txt", "mine");
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "PhotoZelto_Local_Document").string(), "docs"));
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
        std::string script = std::string("detail Notes\ntype Name ") + k.name + "\n";
        if (*k.password) script += std::string("type Password ") + k.password + "\ntype Confirm " + k.password + "\n";
        script += "tap Done\nscreen\nalert OK\ntap Cancel\n";
        AppRun r = runApp({"--home", c.home().string()}, script);
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
        const std::string refused = transcriptAfter(r.output, "screen");
        EXPECT_NE(refused.find("The application keeps this name for its own use in Documents."), std::string::npos)
            << refused;
        EXPECT_EQ(fixtures::namesIn(docs), std::vector<std::string>{"Notes"});
        EXPECT_EQ(fixtures::namesIn(docs / "Notes"), std::vector<std::string>{"n.txt"});
        auto& defaults = platform::UserDefaults::standard();
        defaults.open(defaults.filePath());
        EXPECT_EQ(FileManagerUtil::getFilePassword((docs / "PhotoZelto_Local_Document").string()).value_or(""), "docs");
    }
}
