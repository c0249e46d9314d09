// TemporaryLookingNamesEndToEndTest.cpp — albums and folders whose names look like the hidden copies
// the program makes while it moves things (".<name>.moving-<uuid>", ".copy-<uuid>"), and files whose
// names look like the temporary files of its writes (".notes 2.txt.a1b2c3d4.tmp"), made by a user in
// the album form, by a rename or an extraction, and by a peer through the web page, keep their
// pictures and bytes over relaunches: the launch clean-up, and a later copy beside them, take only
// what the program itself recorded as its own.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "HttpTestClient.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/PercentCoding.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kUuidA = "C7E40ACB-D5B9-4851-9F71-7CC01DCC5258";
constexpr const char* kUuidB = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
constexpr const char* kUuidC = "9f0e1d2c-3b4a-4958-8776-a5b4c3d2e1f0";

// Runs the program without a console; once its share server listens, `peer` is called with the
// server's port, and then the program is told to stop.
AppRun runWithPeer(const TestContainer& c, const std::function<void(uint16_t port)>& peer) {
    AppRunOptions options;
    const std::string listening = "listening on 127.0.0.1:";
    options.signalWhenLogged = listening;
    options.whileRunning = [&](const std::string&, const std::string& log) {
        peer(uint16_t(std::stoi(log.substr(log.find(listening) + listening.size()))));
    };
    options.signal = SIGTERM;
    return runAppWith({"--home", c.home().string(), "--no-console", "--photo-access", "yes", "--log", "info"}, options);
}
}  // namespace

TEST(TemporaryLookingNamesEndToEnd, AlbumsAndFilesMadeByTheFormAndThePageKeepTheirPicturesOverRelaunches) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    const std::string uuidA = kUuidA, uuidB = kUuidB, uuidC = kUuidC;

    // A user names two albums in the album form.
    AppRun form = runApp({"--home", c.home().string()}, "tap NewFolder.png\ntype Trip.moving-" + uuidA +
                                                            "\ntap Done\n"
                                                            "tap NewFolder.png\ntype copy-" +
                                                            uuidB + "\ntap Done\n");
    ASSERT_FALSE(form.timedOut) << form.output;
    ASSERT_EQ(form.exitCode, 0) << form.output << form.errors;

    // At the next launch a peer makes two more albums and a folder in one, and fills them all.
    const fs::path picture = c.outside() / "holiday.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(picture.string(), 64, 48));
    const std::string bytes = fixtures::readText(picture);
    const std::string albums[] = {".Trip.moving-" + uuidA, ".copy-" + uuidB, ".Beach.moving-" + uuidC,
                                  ".copy-" + uuidC};
    std::vector<int> statuses;
    AppRun shared = runWithPeer(c, [&](uint16_t port) {
        HttpTestClient client("127.0.0.1", port);
        auto createdir = [&](const std::string& where, const std::string& name) {
            return client
                .request("POST", where + "?type=createdir&guid=u",
                         {{"Content-Type", "application/x-www-form-urlencoded"}},
                         "name0=" + platform::PercentCoding::encodeComponent(name))
                .status;
        };
        auto upload = [&](const std::string& where, const std::string& name, const std::string& body) {
            return client
                .request("POST", where + "?type=upload&guid=u",
                         {{"Ajaxupload", "1"}, {"X-File-Name", platform::PercentCoding::encodeComponent(name)}}, body)
                .status;
        };
        statuses.push_back(createdir("/", "Beach.moving-" + uuidC));
        statuses.push_back(createdir("/", "copy-" + uuidC));
        statuses.push_back(createdir("/" + albums[0], ".Day1.moving-" + uuidB));
        for (const auto& album : albums) statuses.push_back(upload("/" + album, "holiday.jpg", bytes));
        statuses.push_back(upload("/" + albums[0] + "/.Day1.moving-" + uuidB, "holiday.jpg", bytes));
    });
    ASSERT_FALSE(shared.timedOut) << shared.errors;
    EXPECT_EQ(shared.exitCode, 0) << shared.errors;
    EXPECT_EQ(statuses, std::vector<int>(8, 200)) << shared.errors;

    // And once more: everything is still there, and the album list shows the four albums with
    // what they hold (the first, its folder too).
    AppRun again = runApp({"--home", c.home().string()}, "wait idle\n");
    ASSERT_FALSE(again.timedOut) << again.output;
    EXPECT_EQ(again.exitCode, 0) << again.errors;
    for (const auto& album : albums) {
        EXPECT_EQ(fixtures::readText(docs / album / "holiday.jpg"), bytes) << album;
        const std::string row = "\"" + album.substr(1) + (album == albums[0] ? " (2)\"" : " (1)\"");
        EXPECT_NE(again.output.find(row), std::string::npos) << row << again.output;
    }
    EXPECT_EQ(fixtures::readText(docs / albums[0] / (".Day1.moving-" + uuidB) / "holiday.jpg"), bytes);
}

namespace {
// One way a user gives leftover-looking names in a console session, what Documents then holds under
// those names, and the folder (below Documents) where a copy of its notes.txt is then pasted as
// "notes 2.txt", the name a write's temporary file there would have been made for.
struct GivenName {
    const char* how;
    std::string script;
    std::map<std::string, std::string> held;  // path below Documents -> bytes
    std::string pastedIn;
};
}  // namespace

TEST(TemporaryLookingNamesEndToEnd, NamesGivenByARenameOrAnExtractionKeepTheirItemsOverRelaunches) {
    const std::string uuidA = kUuidA, uuidB = kUuidB, uuidC = kUuidC;
    const std::string tmpName = ".notes 2.txt.a1b2c3d4.tmp";
    std::string picture;
    {
        TestContainer scratch;
        ASSERT_TRUE(fixtures::writeQuadrantPicture((scratch.outside() / "p.jpg").string(), 64, 48));
        picture = fixtures::readText(scratch.outside() / "p.jpg");
    }
    const std::vector<GivenName> rows = {
        {"an album renamed in its form",
         "detail Trip\ntype Trip.moving-" + uuidA + "\ntap Done\nwait idle\n" + "detail Beach\ntype copy-" + uuidB +
             "\ntap Done\nwait idle\n",
         {{".Trip.moving-" + uuidA + "/holiday.jpg", picture}, {".copy-" + uuidB + "/holiday.jpg", picture}},
         "Work"},
        {"a folder and a file renamed in a plain folder",
         "tap Work\nwait idle\ntap Edit\ntap Sub\ntap Action\nalert Rename\ntype #101 .Day.moving-" + uuidC +
             "\ntap Done\nwait idle\n"
             "tap Edit\ntap mine.tmp\ntap Action\nalert Rename\ntype #101 \".notes 2.txt.a1b2c3d4\"\ntap Done\n"
             "wait idle\n",
         {{"Work/.Day.moving-" + uuidC + "/holiday.jpg", picture}, {"Work/" + tmpName, "mine"}},
         "Work"},
        {"an archive's items extracted in the archive browser",
         "tap Work\nwait idle\ntap odd.zip\nalert View File\nwait idle\ntap Edit\ntap SelectAll.png\n"
         "tap Extract\nwait idle\n",
         {{"Work/odd/.Beach.moving-" + uuidC + "/holiday.jpg", picture},
          {"Work/odd/.copy-" + uuidC + "/holiday.jpg", picture},
          {"Work/odd/" + tmpName, "extracted"},
          {"Work/odd/notes.txt", "hello"}},
         "Work/odd"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        TestContainer c;
        const fs::path docs = platform::Container::documents();
        for (const char* album : {".Trip", ".Beach"}) fixtures::writeText(docs / album / "holiday.jpg", picture);
        fixtures::writeText(docs / "Work" / "notes.txt", "hello");
        fixtures::writeText(docs / "Work" / "mine.tmp", "mine");
        fixtures::writeText(docs / "Work" / "Sub" / "holiday.jpg", picture);
        ASSERT_TRUE(fixtures::writeStoredZip((docs / "Work" / "odd.zip").string(),
                                             {{".Beach.moving-" + uuidC + "/holiday.jpg", picture},
                                              {".copy-" + uuidC + "/holiday.jpg", picture},
                                              {tmpName, "extracted"},
                                              {"notes.txt", "hello"}}));

        AppRun given = runApp({"--home", c.home().string()}, row.script);
        ASSERT_FALSE(given.timedOut) << given.output;
        EXPECT_EQ(given.exitCode, 0) << given.output << given.errors;
        for (const auto& [path, bytes] : row.held)
            EXPECT_TRUE(fixtures::readText(docs / path) == bytes)
                << path << "\n"
                << testing::PrintToString(fixtures::pathsBelow(docs)) << "\n"
                << given.output;

        // Relaunched, and a copy of notes.txt pasted beside them.
        std::string open;
        for (fs::path folder = row.pastedIn; const auto& name : folder)
            open += "tap " + name.string() + "\nwait idle\n";
        AppRun again = runApp({"--home", c.home().string()},
                              open + "tap Edit\ntap notes.txt\ntap Copy.png\ntap Paste.png\nwait idle\n");
        ASSERT_FALSE(again.timedOut) << again.output;
        EXPECT_EQ(again.exitCode, 0) << again.output << again.errors;
        EXPECT_EQ(fixtures::readText(docs / row.pastedIn / "notes 2.txt"), "hello") << again.output;
        for (const auto& [path, bytes] : row.held)
            EXPECT_TRUE(fixtures::readText(docs / path) == bytes) << path << " after a relaunch\n"
                                                                  << testing::PrintToString(fixtures::pathsBelow(docs));
    }
}
