// LeftoverFollowsItsFolderEndToEndTest.cpp — a copy of a locked album's picture left on its way by a
// killed move, which the launch's clean-up cannot take (another writer still holds it), stays the
// program's own wherever the folder that holds it goes, and nothing of it goes anywhere else. The
// built program renames that folder or moves it (the album form, a cut into another album, the
// browser's rename): the copy's record goes with it, so that launch after launch no listing names it,
// no browser without the password is served its picture, and the album neither counts it nor takes
// its picture for a cover, until it can be taken. The program copies, zips, mails or measures that
// folder (a copy into another album, a cut to another file system, the album list's zip, the page's
// zip, the browser's compress, its mail and its properties): the copy is left out, neither copied,
// zipped, attached nor counted as the person's content.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../wifishare/server/ShareServerFixture.h"
#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "FileSystemFaults.h"
#include "HttpTestClient.h"
#include "KilledWriters.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFollowedCopyName = ".moving-8E1B6C4A-2D3F-4A5B-9C6D-7E8F9A0B1C2D";

// The albums of every case: the locked album ".Secret" with the picture, the album ".Other" holding
// nothing of its own, and the album "Work" with a picture and a folder "Sub". The copy a killed move
// of the picture left in `copyFolder` (below Documents), recorded as a writer now records it; the
// picture's bytes.
std::string leaveTheLockedPicturesCopy(const fs::path& docs, const std::string& copyFolder) {
    for (const char* folder : {".Secret", ".Other", "Work/Sub"}) fs::create_directories(docs / folder);
    EXPECT_TRUE(fixtures::writeQuadrantPicture((docs / ".Secret" / "big1.png").string(), 64, 48));
    EXPECT_TRUE(fixtures::writeQuadrantPicture((docs / "Work" / "w.png").string(), 32, 24));
    EXPECT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Secret").string(), "pw"));
    EXPECT_TRUE(platform::UserDefaults::standard().synchronize());
    const fs::path copy = docs / copyFolder / kFollowedCopyName;
    fs::create_directories(copy);
    fs::copy_file(docs / ".Secret" / "big1.png", copy / "big1.png");
    struct stat folder {};
    EXPECT_EQ(::stat(copy.parent_path().c_str(), &folder), 0);
    fixtures::leaveKilledWritersRecord(copy, uint64_t(folder.st_dev));
    return fixtures::readText(copy / "big1.png");
}

// What one launch showed of the copy, each thing it should not have shown said in a line: a browser
// that gave no password asks the page for the listings of `pageFolders` and for the copy's picture
// in `copyPageFolder`, and the console runs `script` (which opens where the copy is).
std::vector<std::string> leaksOfTheFollowedCopy(const TestContainer& c, const std::vector<std::string>& pageFolders,
                                                const std::string& copyPageFolder, const std::string& script,
                                                const std::string& picture, std::string* output = nullptr) {
    std::vector<std::string> leaks;
    AppRunOptions options;
    const std::string listening = "listening on 127.0.0.1:";
    options.signalWhenLogged = listening;
    options.whileRunning = [&](const std::string&, const std::string& log) {
        HttpTestClient browser("127.0.0.1", uint16_t(std::stoi(log.substr(log.find(listening) + listening.size()))));
        for (const auto& folder : pageFolders) {
            const HttpReply listed = browser.get(folder + "?type=list&guid=stranger");
            if (listed.body.find("moving-") != std::string::npos)
                leaks.push_back("the page's listing of " + folder + " names the copy: " + listed.body);
        }
        for (const char* type : {"file", "downloadtemp"}) {
            const HttpReply served =
                browser.get(copyPageFolder + "/" + kFollowedCopyName + "/big1.png?type=" + type + "&guid=stranger");
            if (served.status == 200 || served.body == picture)
                leaks.push_back(std::string(type) + " of the copy's picture answered " + std::to_string(served.status) +
                                " with " + std::to_string(served.body.size()) + " bytes");
        }
    };
    options.inputOnceSeen = "wait idle\n" + script;
    const AppRun run = runAppWith({"--home", c.home().string(), "--photo-access", "yes", "--log", "info"}, options);
    EXPECT_FALSE(run.timedOut) << run.output << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    if (run.output.find("moving-") != std::string::npos) leaks.push_back("the console shows the copy: " + run.output);
    if (output) *output = run.output;
    return leaks;
}

// One road on which the program renames or moves a folder that holds the copy.
struct FollowedRoad {
    const char* what;
    std::string copyFolder;  // where the copy is left, below Documents
    std::string script;      // the console's rename or move
    std::string followed;    // where the folder then is, below Documents
    std::string pageFolder;  // the same as the page names it
    std::string look;        // a script that shows the folder's row, and opens the folder
    std::string row;         // what names that row
};

}  // namespace

TEST(LeftoverFollowsItsFolderEndToEnd, ARenamedOrMovedFolderTakesItsLeftoverCopyAlongRecordedAndOutOfEveryonesReach) {
    const FollowedRoad roads[] = {
        {"the album renamed in its form", ".Other", "detail Other\ntype Renamed\ntap Done\nwait idle\n", ".Renamed",
         "/.Renamed", "tap Renamed\nwait idle\n", "\"Renamed ("},
        {"the album cut into another album", ".Other",
         "tap Edit\ntap Other\ntap Cut.png\nwait idle\ntap Work\nwait idle\ntap Choose\nwait idle\n", "Work/Other",
         "/Work/Other", "tap Work\nwait idle\ntap Other\nwait idle\n", "\"Other\" |"},
        {"a folder renamed in the browser", "Work/Sub",
         "tap Work\nwait idle\ntap Edit\ntap Sub\ntap Action\nalert Rename\ntype #101 Day\ntap Done\nwait idle\n",
         "Work/Day", "/Work/Day", "tap Work\nwait idle\ntap Day\nwait idle\n", "\"Day\" |"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        TestContainer c;
        const fs::path docs = platform::Container::documents();
        const std::string picture = leaveTheLockedPicturesCopy(docs, road.copyFolder);
        const fs::path copy = docs / road.copyFolder / kFollowedCopyName;
        const fs::path followed = docs / road.followed / kFollowedCopyName;
        fixtures::ItemHeldByAnOlderWriter holder(copy);
        ASSERT_TRUE(holder.held());

        // The folder goes; the copy goes with it, its record too.
        const AppRun moved =
            runApp({"--home", c.home().string(), "--photo-access", "yes"}, "wait idle\n" + road.script);
        ASSERT_FALSE(moved.timedOut) << moved.output;
        EXPECT_EQ(moved.exitCode, 0) << moved.errors;
        ASSERT_TRUE(fs::exists(followed / "big1.png")) << moved.output;
        EXPECT_EQ(fixtures::recordedItems(), std::vector<fs::path>{followed}) << "the record follows the copy";

        // Launch after launch, while the writer holds it, nobody is shown or served the copy.
        for (int launch = 1; launch <= 2; ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch));
            std::string output;
            for (const auto& leak :
                 leaksOfTheFollowedCopy(c, {"/", road.pageFolder}, road.pageFolder, road.look, picture, &output))
                ADD_FAILURE() << leak;
            // The folder's row counts nothing in it, and takes no picture of the copy for a cover.
            const size_t row = output.rfind(road.row);
            ASSERT_NE(row, std::string::npos) << output;
            const size_t start = output.rfind('\n', row) + 1;
            const std::string line = output.substr(start, output.find('\n', start) - start);
            EXPECT_NE(line.find("(0)"), std::string::npos) << line;
            EXPECT_EQ(line.find("[image]"), std::string::npos) << line;
            EXPECT_EQ(fixtures::recordedItems(), std::vector<fs::path>{followed}) << "the copy stays the program's own";
        }

        // Once the writer lets go, the next launch takes the copy, and its record with it.
        holder.letGo();
        const AppRun last = runApp({"--home", c.home().string(), "--photo-access", "yes"}, "wait idle\n");
        ASSERT_FALSE(last.timedOut) << last.output;
        EXPECT_FALSE(fs::exists(followed));
        EXPECT_TRUE(fixtures::recordedItems().empty());
        EXPECT_EQ(fixtures::readText(docs / ".Secret" / "big1.png"), picture) << "the source stays whole";
    }
}

namespace {

// The page's zip of the album ".Other", asked for by a browser and fetched into `into` once made.
void zipTheAlbumOnThePage(HttpTestClient& browser, const fs::path& into) {
    const std::string guid = "zipper";
    const std::string body = "items0=" + platform::PercentCoding::encodeComponent(
                                             "/" + platform::PercentCoding::encodeComponent(".Other") + "?type=file");
    const HttpReply asked = browser.request("POST", "/?type=zip&guid=" + guid,
                                            {{"Content-Type", "application/x-www-form-urlencoded"}}, body);
    ASSERT_EQ(asked.status, 200) << asked.body;
    std::string status;
    ASSERT_TRUE(sharetest::eventually(
        [&] {
            status = browser.get("/?type=status&guid=" + guid).body;
            return sharetest::field(status, "isFinished") == "1";
        },
        testSeconds(60)))
        << status;
    const std::string path = sharetest::field(status, "path");
    ASSERT_NE(path, "<none>") << status;
    fixtures::writeText(into,
                        browser.get(platform::PercentCoding::encodePath(path) + "?type=supportfile&guid=" + guid).body);
}

// One road on which the program copies, zips, hands out or measures a folder that holds the copy.
struct CopyingRoad {
    const char* what;
    std::string copyFolder;  // where the copy is left, below Documents
    std::string script;      // the console's part
    std::function<void(HttpTestClient& browser, const fs::path& fetched)> page;  // the page's part, if any
    std::string made;                  // what the road makes, below Documents ("" for none)
    std::string shown;                 // what the console then shows ("" for nothing in particular)
    bool toAnotherFileSystem = false;  // the album ".Far" is a file system of its own (last: it may skip)
};

// What of the copy the files below Documents, and the zips among them or fetched, hold: each in a
// line.
std::vector<std::string> copiesOfTheLeftover(const fs::path& docs, const fs::path& copy,
                                             const std::vector<fs::path>& fetched) {
    std::vector<std::string> found;
    std::vector<fs::path> zips = fetched;
    for (const auto& below : fixtures::pathsBelow(docs)) {
        const fs::path path = docs / below;
        const bool ofTheCopy = path == copy || path.string().starts_with(copy.string() + "/");
        const bool ofTheSource = below.starts_with(".Secret");
        if (!ofTheCopy && !ofTheSource &&
            (below.find("moving-") != std::string::npos || below.find("big1") != std::string::npos))
            found.push_back("a copy of it stands at " + below);
        if (below.ends_with(".zip")) zips.push_back(path);
    }
    for (const auto& zip : zips)
        for (const auto& entry : fixtures::entriesReadByUnzip(zip.string()))
            if (entry.find("moving-") != std::string::npos || entry.find("big1") != std::string::npos)
                found.push_back("the zip " + zip.filename().string() + " holds " + entry);
    return found;
}

// The folders below Documents but the copy and the locked album, as the page names them.
std::vector<std::string> pageFoldersBesideTheCopy(const fs::path& docs) {
    std::vector<std::string> folders{"/"};
    for (const auto& below : fixtures::pathsBelow(docs))
        if (below.find("moving-") == std::string::npos && !below.starts_with(".Secret") &&
            fs::is_directory(docs / below))
            folders.push_back("/" + below);
    return folders;
}

}  // namespace

TEST(LeftoverFollowsItsFolderEndToEnd, WhatCopiesZipsMailsOrMeasuresAFolderLeavesItsLeftoverCopyOut) {
    const CopyingRoad roads[] = {
        {"the album copied into another album", ".Other",
         "tap Edit\ntap Other\ntap Copy.png\nwait idle\ntap Work\nwait idle\ntap Choose\nwait idle\n", nullptr,
         "Work/Other", ""},
        {"the album zipped in the album list", ".Other", "tap Edit\ntap Other\ntap Compression.png\nwait idle\n",
         nullptr, "Other.zip", ""},
        {"the album zipped and downloaded by the page", ".Other", "", zipTheAlbumOnThePage, "", ""},
        {"a folder compressed in the browser", "Work/Sub",
         "tap Work\nwait idle\ntap Edit\ntap Sub\ntap Action\nalert Compress\nwait idle\n", nullptr, "Sub.zip", ""},
        {"a folder mailed from the browser", "Work/Sub",
         "tap Work\nwait idle\ntap Edit\ntap Sub\ntap Action\nalert Email\nwait idle\n", nullptr, "", "[Send]"},
        {"a folder measured in its properties", "Work/Sub",
         "tap Work\nwait idle\ntap Edit\ntap Sub\ntap Action\nalert Properties\nwait idle\n", nullptr, "",
         "\"0/0 bytes; 0 folders,0 files\""},
        {"the album cut into an album on another file system", ".Other",
         "tap Edit\ntap Other\ntap Cut.png\nwait idle\ntap Far\nwait idle\ntap Choose\nwait idle\n", nullptr,
         ".Far/Other", "", true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.what);
        TestContainer c;
        const fs::path docs = platform::Container::documents();
        const std::string picture = leaveTheLockedPicturesCopy(docs, road.copyFolder);
        const fs::path copy = docs / road.copyFolder / kFollowedCopyName;
        fixtures::ItemHeldByAnOlderWriter holder(copy);
        ASSERT_TRUE(holder.held());
        std::optional<testfaults::FullFolder> far;
        if (road.toAnotherFileSystem) {
            far.emplace(docs / ".Far", 4 << 20);
            if (!far->mounted())
                GTEST_SKIP() << "a move across file systems needs mounts of its own here: " << far->whyNot();
        }

        const fs::path fetched = c.outside() / "fetched.zip";
        AppRunOptions options;
        const std::string listening = "listening on 127.0.0.1:";
        options.signalWhenLogged = listening;
        options.whileRunning = [&](const std::string&, const std::string& log) {
            HttpTestClient browser("127.0.0.1",
                                   uint16_t(std::stoi(log.substr(log.find(listening) + listening.size()))));
            if (road.page) road.page(browser, fetched);
        };
        options.inputOnceSeen = "wait idle\n" + road.script;
        const AppRun run = runAppWith({"--home", c.home().string(), "--photo-access", "yes", "--log", "info"}, options);
        ASSERT_FALSE(run.timedOut) << run.output << run.errors;
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        for (const char* shown : {"moving-", "big1"})
            EXPECT_EQ(run.output.find(shown), std::string::npos) << "the console shows the copy: " << run.output;
        if (road.page) {
            EXPECT_TRUE(fs::exists(fetched)) << run.errors;
        }
        if (!road.made.empty()) {
            EXPECT_TRUE(fs::exists(docs / road.made)) << run.output;
        }
        EXPECT_NE(run.output.find(road.shown), std::string::npos) << run.output;
        for (const auto& found : copiesOfTheLeftover(docs, copy, {fetched})) ADD_FAILURE() << found;
        // Its record stays where it is, also where a cut took the copy along with its source: then
        // it names nothing, and the next launch drops it.
        EXPECT_EQ(fixtures::recordedItems(), std::vector<fs::path>{copy});

        // Nor does the next launch name any of it to a browser.
        for (const auto& leak :
             leaksOfTheFollowedCopy(c, pageFoldersBesideTheCopy(docs), "/" + road.copyFolder, "", picture))
            ADD_FAILURE() << leak;
        EXPECT_EQ(fixtures::recordedItems(), fs::exists(copy) ? std::vector<fs::path>{copy} : std::vector<fs::path>{});
        EXPECT_EQ(fs::exists(copy), !road.toAnotherFileSystem);
        EXPECT_EQ(fixtures::readText(docs / ".Secret" / "big1.png"), picture) << "the source stays whole";
    }
}
