// TemporaryLookingNamesEndToEndTest.cpp — albums and folders whose names look like the hidden copies
// the program makes while it moves things (".<name>.moving-<uuid>", ".copy-<uuid>"), made by a user
// in the album form and by a peer through the web page, keep their pictures over relaunches: the
// launch clean-up takes only what the program itself recorded as its own.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "HttpTestClient.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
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
    const fs::path picture = c.home() / "holiday.jpg";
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
