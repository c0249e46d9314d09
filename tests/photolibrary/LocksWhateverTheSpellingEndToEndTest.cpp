// LocksWhateverTheSpellingEndToEndTest.cpp — the built program on a FAT disk, a store that ignores
// case: "/.a" finds the album listed as ".A", "a.ZIP" the archive "A.zip". A lock holds whatever
// spelling reaches its item. On the page, a browser that gave no password gets nothing of the
// locked album or archive by another spelling (its pictures, a picture of a folder of it, its
// listing, their thumbnails, a download) and cannot delete, zip or add to the album by one; an open album
// on the same disk is served by any spelling. In the console, a link another program made and a
// bookmark, each naming a locked folder of a FAT disk in another spelling, ask its password before
// anything of it shows. A disk mounted while the program runs is asked the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "FatDisk.h"
#include "HttpTestClient.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// The page's address of the thumbnail of the item at `path`, as a listing names it.
std::string thumbnailTarget(const fs::path& path) {
    return FileUtil::getApplicationSupportRelativePath(
               ThumbnailCacheFiles::getThumbFileForPath(path.string(), false, false)) +
           "?type=supportfile";
}

constexpr const char* kGuid = "0A0B0C0D-0000-4000-8000-000000000126";

}  // namespace

TEST(LocksWhateverTheSpellingEndToEnd, ThePageGivesNothingOfALockedItemByAnotherSpelling) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    testfaults::FatDisk disk(container.outside() / "card.img", docs);
    PZ_REQUIRE_FAT_DISK(disk);
    // The album A locked, with a folder of its own; the archive A.zip locked on its own; the open
    // album B.
    fs::create_directories(docs / ".A" / "day");
    fs::create_directories(docs / ".B");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".A" / "a1.png").string(), 64, 48));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".A" / "day" / "d1.png").string(), 64, 48));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".B" / "b1.png").string(), 64, 48));
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "A.zip").string(), {{"secret.txt", "the archive's words"}}));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".A").string(), "ap"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "A.zip").string(), "zp"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    // The disk finds them by other spellings.
    ASSERT_TRUE(fs::exists(docs / ".a" / "DAY" / "D1.png"));
    ASSERT_TRUE(fs::exists(docs / "a.ZIP"));

    const std::string guid = std::string("&guid=") + kGuid;
    const struct {
        const char* what;
        PageRequest request;
        int status;
    } cases[] = {
        {"the album's picture as it is listed", {"GET", "/.A/a1.png?type=file", ""}, 403},
        {"the album's picture", {"GET", "/.a/a1.png?type=file", ""}, 403},
        {"a picture of a folder of the album", {"GET", "/.a/day/d1.png?type=file", ""}, 403},
        {"a picture of a folder of the album, downloaded", {"GET", "/.a/DAY/d1.png?type=downloadtemp", ""}, 403},
        {"the album's thumbnail", {"GET", thumbnailTarget(docs / ".a" / "a1.png"), ""}, 404},
        {"the archive", {"GET", "/a.zip?type=file", ""}, 403},
        {"the archive, downloaded", {"GET", "/a.ZIP?type=downloadtemp", ""}, 403},
        {"the open album's picture", {"GET", "/.b/B1.PNG?type=file", ""}, 200},
        {"the album's listing", {"GET", "/.a?type=list" + guid, ""}, 200},
        {"the album deleted", {"POST", "/?type=delete" + guid, "items0=%2F.a%3Ftype%3Dchild"}, 200},
        {"the album zipped", {"POST", "/?type=zip" + guid, "items0=%2F.a%3Ftype%3Dchild"}, 200},
        {"a folder made in the album", {"POST", "/.a?type=createdir" + guid, "n0=made"}, 403},
    };
    std::vector<PageRequest> requests;
    for (const auto& c : cases) requests.push_back(c.request);
    const auto replies = answersToAStranger(container.home().string(), requests);
    ASSERT_EQ(replies.size(), std::size(cases));
    for (size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(replies[i].status, cases[i].status) << replies[i].body.substr(0, 300);
        const std::string& body = replies[i].body;
        if (cases[i].request.method == "POST" && cases[i].status == 200) {
            // The album's password is asked, by the name its folder lists.
            EXPECT_NE(body.find("'isSame':0"), std::string::npos) << body;
            EXPECT_NE(body.find("'dir':'.A'"), std::string::npos) << body;
        } else if (cases[i].status == 200 && cases[i].request.target.find("type=list") != std::string::npos) {
            EXPECT_NE(body.find("'isSame':0"), std::string::npos) << body;
            EXPECT_EQ(body.find("a1.png"), std::string::npos) << body;
            EXPECT_EQ(body.find("day"), std::string::npos) << body;
        }
    }
    // Nothing was deleted or made.
    EXPECT_EQ(fixtures::namesIn(docs / ".A"), (std::vector<std::string>{"a1.png", "day"}));
}

TEST(LocksWhateverTheSpellingEndToEnd, ALinkAndABookmarkInAnotherSpellingAskTheFoldersPassword) {
    const struct {
        const char* road;
        const char* script;  // up to the question
        const char* asked;   // the question: the locked folder's, by the name its folder lists
    } roads[] = {
        {"a link another program made", "tap L\n", "Alert \"Card/Day\" #2012"},
        {"a bookmark", "tap Papers\nwait idle\ntap Action\nalert Bookmarks\nwait idle\ntap n.txt\n",
         "Alert \".Card/Day\" #2024"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        TestContainer container;
        const fs::path docs = platform::Container::documents();
        // The album Card is a memory card: its folder Day is locked. Another program linked the
        // folder as ".L", and a bookmark was kept of a text in it, both spelled "day".
        testfaults::FatDisk disk(container.outside() / "card.img", docs / ".Card");
        PZ_REQUIRE_FAT_DISK(disk);
        fs::create_directories(docs / ".Card" / "Day");
        fs::create_directories(docs / "Papers");
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Card" / "Day" / "d1.png").string(), 64, 48));
        fixtures::writeText(docs / ".Card" / "Day" / "n.txt", "the day's words");
        fixtures::writeText(docs / "Papers" / "p.txt", "papers");
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Card" / "Day").string(), "dp"));
        CommonUtil::saveBookMark({}, (docs / ".Card" / "day" / "n.txt").string());
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
        fs::create_directory_symlink(".Card/day", docs / ".L");

        AppRun r = runApp({"--home", container.home().string()},
                          "wait idle\n" + std::string(road.script) + "alert Cancel\nwait idle\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_NE(r.output.find(road.asked), std::string::npos) << r.output;
        for (const char* held : {"d1.png", "the day's words"})
            EXPECT_EQ(r.output.find(held), std::string::npos) << held << "\n" << r.output;
    }
}

// The memory card goes in while the program runs, at the place of an album of the same name: the
// program asks its folders by the names they list from then on.
TEST(LocksWhateverTheSpellingEndToEnd, ADiskMountedWhileTheProgramRunsIsAskedByTheNamesItsFoldersList) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Card" / "Day");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Card" / "Day").string(), "dp"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    std::optional<testfaults::FatDisk> card;
    std::vector<int> statuses;
    AppRunOptions options;
    const std::string listening = "listening on 127.0.0.1:";
    options.signalWhenLogged = listening;
    options.signal = SIGTERM;
    options.whileRunning = [&](const std::string&, const std::string& log) {
        const size_t at = log.find(listening) + listening.size();
        HttpTestClient client("127.0.0.1", uint16_t(std::stoi(log.substr(at))));
        // Asked once before the card is in: the album on this machine's own disk.
        statuses.push_back(client.get("/.Card/Day?type=list").status);
        card.emplace(container.outside() / "card.img", docs / ".Card");
        if (!card->mounted()) return;
        fs::create_directories(docs / ".Card" / "Day");
        if (!fixtures::writeQuadrantPicture((docs / ".Card" / "Day" / "d1.png").string(), 64, 48)) return;
        for (const char* target : {"/.Card/Day/d1.png?type=file", "/.Card/day/d1.png?type=file"})
            statuses.push_back(client.get(target).status);
    };
    const AppRun served = runAppWith({"--home", container.home().string(), "--no-console", "--log", "info"}, options);
    ASSERT_FALSE(served.timedOut) << served.errors;
    ASSERT_TRUE(card.has_value()) << served.errors;
    PZ_REQUIRE_FAT_DISK(*card);
    EXPECT_EQ(statuses, (std::vector<int>{200, 403, 403})) << served.errors;
}

TEST(LocksWhateverTheSpellingEndToEnd, AnOpenAlbumListedByAnotherSpellingShowsTheLocksWithinIt) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    testfaults::FatDisk disk(container.outside() / "card.img", docs);
    PZ_REQUIRE_FAT_DISK(disk);
    // The open album B holds a picture locked on its own and a locked folder.
    fs::create_directories(docs / ".B" / "inner");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".B" / "b1.png").string(), 64, 48));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".B" / "b2.png").string(), 64, 48));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".B" / "b2.png").string(), "bp"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".B" / "inner").string(), "ip"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    const std::string guid = std::string("&guid=") + kGuid;
    for (const char* spelling : {"/.B", "/.b"}) {
        SCOPED_TRACE(spelling);
        const auto replies =
            answersToAStranger(container.home().string(), {{"GET", spelling + std::string("?type=list") + guid, ""}});
        ASSERT_EQ(replies.size(), 1u);
        ASSERT_EQ(replies[0].status, 200);
        const std::string& body = replies[0].body;
        // The entry of each item, from its name to the end of its record.
        const auto entryOf = [&](const std::string& name) {
            const size_t at = body.find("{'name':'" + name + "'");
            return at == std::string::npos ? std::string() : body.substr(at, body.find('}', at) - at);
        };
        ASSERT_FALSE(entryOf("b1").empty()) << body;
        ASSERT_FALSE(entryOf("b2").empty()) << body;
        ASSERT_FALSE(entryOf("inner").empty()) << body;
        // The open picture shows its thumbnail; the locked one has no picture for a browser without
        // its password, and the locked folder is shown locked, whatever the album's spelling.
        EXPECT_NE(entryOf("b1").find("'iconurl':'/"), std::string::npos) << entryOf("b1");
        EXPECT_NE(entryOf("b2").find("'iconurl':''"), std::string::npos) << entryOf("b2");
        EXPECT_NE(entryOf("inner").find("'ispass':1"), std::string::npos) << entryOf("inner");
    }
}
