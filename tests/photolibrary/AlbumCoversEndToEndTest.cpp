// AlbumCoversEndToEndTest.cpp — in the built program, driven through the console and over Wi-Fi:
// the album list's covers, and its library rows' counts, are found off the main loop, once, and
// kept. Showing the Photos tab again and again, or a burst of uploads into an album while the list
// shows, searches no album and decodes no cover again; the rows show their covers once they are
// made. The program's debug log says where each picture was decoded, each album searched and each
// library row fetched. A cover drawn from a picture a lock guards since is not served, whenever it
// was made.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "HttpTestClient.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// A home with three library albums of one picture each and a local album "Trip" of one picture
// whose thumbnail is not made yet. The list's library section then has five rows: the whole library,
// the three albums and the smart album of every picture.
constexpr size_t kLibraryRows = 5;
void makeCoveredHome(TestContainer& c) {
    for (const char* album : {"Beach", "City", "Snow"}) {
        const fs::path src = c.outside() / "camera" / album;
        fs::create_directories(src);
        ASSERT_TRUE(fixtures::writeQuadrantPicture((src / (std::string(album) + ".jpg")).string(), 64, 48));
        AppRun imported = runApp({"--home", c.home().string(), "--import-photos", src.string(), "--album", album});
        ASSERT_EQ(imported.exitCode, 0) << imported.output << imported.errors;
    }
    const fs::path trip = platform::Container::documents() / ".Trip";
    fs::create_directories(trip);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((trip / "a.jpg").string(), 64, 48));
}

// The port of the sharing address the Sharing tab showed; 0 when it showed none.
uint16_t coverSharingPort(const std::string& output) {
    const std::string shown = "\"http://127.0.0.1:";
    const size_t at = output.find(shown);
    return at == std::string::npos ? 0 : uint16_t(std::stoi(output.substr(at + shown.size())));
}

}  // namespace

TEST(AlbumCoversEndToEnd, TheCoversAreMadeOffTheMainLoopOnceHoweverOftenTheListShows) {
    TestContainer c;
    ASSERT_NO_FATAL_FAILURE(makeCoveredHome(c));

    const std::string script =
        "wait idle\ntab Sharing\ntab Photos\nwait idle\ntab Sharing\ntab Photos\nwait idle\n"
        "tab Settings\ntab Photos\nwait idle\nscreen\n";
    AppRun r = runApp({"--home", c.home().string(), "--log", "debug"}, script, 120);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    // The rows show their covers: each library album's and the whole library's, and the local album's.
    const std::string shown = transcriptAfter(r.output, "screen");
    for (const char* row : {"Cell [image] \"Trip (1)\"", "Cell [image] \"All Photos(3)\"", "Cell [image] \"Beach(1)\"",
                            "Cell [image] \"City(1)\"", "Cell [image] \"Snow(1)\"", "Cell [image] \"Camera Roll(3)\""})
        EXPECT_NE(shown.find(row), std::string::npos) << row << "\n" << shown;

    // One cover a row, however often the list was drawn, and none decoded on the main loop.
    const LoggedPlaces library = placesLogged(r.errors, "ImageManager:renderImage");
    EXPECT_GT(library.all, 0u) << r.errors;
    EXPECT_LE(library.all, kLibraryRows) << "library covers decoded again\n" << r.errors;
    EXPECT_EQ(library.onMain, 0u);
    EXPECT_EQ(placesLogged(r.errors, "ThumbnailCache:generateThumbnailAndScreen").onMain, 0u);

    // The local album's folders were searched for its cover once, and the library rows' counts
    // fetched once a row, however often the list was drawn: none of it on the main loop.
    const LoggedPlaces searched = placesLogged(r.errors, "ThumbnailCache:getFolderFirstPicPath");
    EXPECT_EQ(searched.all, 1u) << r.errors;
    EXPECT_EQ(searched.onMain, 0u) << r.errors;
    const LoggedPlaces counted = placesLogged(r.errors, "PhotoLibraryUtil:countAndNewest");
    EXPECT_GT(counted.all, 0u) << r.errors;
    EXPECT_LE(counted.all, kLibraryRows) << "library rows fetched again\n" << r.errors;
    EXPECT_EQ(counted.onMain, 0u) << r.errors;
    EXPECT_EQ(placesLogged(r.errors, "PhotoLibraryUtil:loadFetchResults").onMain, 0u) << r.errors;
}

// Uploads from several clients into an album while the list shows: each upload tells the list its
// album changed, and no notice decodes a cover again.
TEST(AlbumCoversEndToEnd, ABurstOfUploadsWhileTheListShowsDecodesNoCoverAgain) {
    TestContainer c;
    ASSERT_NO_FATAL_FAILURE(makeCoveredHome(c));
    const fs::path small = c.outside() / "small.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(small.string(), 16, 16));
    const std::string bytes = fixtures::readText(small);
    constexpr int kClients = 10, kEach = 20;

    AppRunOptions options;
    options.timeoutSeconds = 180;
    options.script = "tab Sharing\nwait for \"http://127.0.0.1:\" 60\ntab Photos\nwait for \"Trip (" +
                     std::to_string(1 + kClients * kEach) + ")\" 120\nwait idle\nscreen\n";
    options.signalWhen = "> tab Photos";
    std::vector<int> statuses(size_t(kClients * kEach), 0);
    options.whileRunning = [&](const std::string& output, const std::string&) {
        const uint16_t port = coverSharingPort(output);
        if (port == 0) return;
        std::vector<std::thread> clients;
        for (int k = 0; k < kClients; ++k)
            clients.emplace_back([&, k, port] {
                HttpTestClient client("127.0.0.1", port);
                for (int i = 0; i < kEach; ++i) {
                    const std::string name = "u" + std::to_string(k) + "-" + std::to_string(i) + ".jpg";
                    statuses[size_t(k * kEach + i)] = client
                                                          .request("POST", "/.Trip?type=upload&guid=G",
                                                                   {{"Ajaxupload", "1"}, {"X-File-Name", name}}, bytes)
                                                          .status;
                }
            });
        for (auto& t : clients) t.join();
    };
    AppRun r = runAppWith({"--home", c.home().string(), "--log", "debug"}, options);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    for (size_t i = 0; i < statuses.size(); ++i) EXPECT_EQ(statuses[i], 200) << "upload " << i;
    EXPECT_EQ(fixtures::namesIn(platform::Container::documents() / ".Trip").size(), size_t(1 + kClients * kEach));

    const LoggedPlaces library = placesLogged(r.errors, "ImageManager:renderImage");
    EXPECT_LE(library.all, kLibraryRows) << "library covers decoded again\n" << r.errors;
    EXPECT_EQ(library.onMain, 0u);
    EXPECT_EQ(placesLogged(r.errors, "ThumbnailCache:generateThumbnailAndScreen").onMain, 0u);
}

// What the rows found is kept only until what they show changes: a picture sent from the page
// into a library album while the list shows is counted in its row and in the whole library's, and
// one sent into a folder inside an album of no picture becomes the album's cover.
TEST(AlbumCoversEndToEnd, TheRowsShowWhatIsAddedWhileTheListShows) {
    TestContainer c;
    ASSERT_NO_FATAL_FAILURE(makeCoveredHome(c));
    fs::create_directories(platform::Container::documents() / ".Empty" / "Day1");
    const fs::path small = c.outside() / "small.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(small.string(), 16, 16));
    const std::string bytes = fixtures::readText(small);

    AppRunOptions options;
    options.timeoutSeconds = 120;
    options.script =
        "tab Sharing\nwait for \"http://127.0.0.1:\" 60\ntab Photos\nwait idle\n"
        "wait for \"Beach(2)\" 60\nwait for \"All Photos(4)\" 60\nwait for \"[image] \\\"Empty (1)\" 60\n"
        "wait idle\nscreen\n";
    // Sent once the list is idle, its rows showing what they first found: what they show
    // afterwards was kept.
    options.signalWhen = "> wait for \"Beach(2)\"";
    std::vector<int> statuses;
    options.whileRunning = [&](const std::string& output, const std::string&) {
        const uint16_t port = coverSharingPort(output);
        if (port == 0) return;
        HttpTestClient client("127.0.0.1", port);
        for (const char* place : {"/Beach?type=upload&isSystem=1&guid=G", "/.Empty/Day1?type=upload&guid=G"})
            statuses.push_back(
                client.request("POST", place, {{"Ajaxupload", "1"}, {"X-File-Name", "new.jpg"}}, bytes).status);
    };
    AppRun r = runAppWith({"--home", c.home().string()}, options);
    EXPECT_EQ(statuses, (std::vector<int>{200, 200}));
    ASSERT_FALSE(r.timedOut) << r.output;
    const std::string first = transcriptAfter(r.output, "wait idle");
    for (const char* row : {"Cell [image] \"Beach(1)\"", "Cell [AlbumThumbnail.png] \"Empty (1)\""})
        EXPECT_NE(first.find(row), std::string::npos) << row << "\n" << first;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    const std::string shown = transcriptAfter(r.output, "screen");
    for (const char* row : {"Cell [image] \"All Photos(4)\"", "Cell [image] \"Beach(2)\"", "Cell [image] \"City(1)\"",
                            "Cell [image] \"Empty (1)\"", "Cell [image] \"Trip (1)\""})
        EXPECT_NE(shown.find(row), std::string::npos) << row << "\n" << shown;
}

// An album whose only picture lies in a folder inside it: the page's listing of the root makes the
// album's cover from that picture. The folder is locked in the application afterwards: the picture
// is refused, and so is everything drawn from it. At the next launch, fetched straight from its
// address before any listing, the album's cover is no longer the picture's.
TEST(AlbumCoversEndToEnd, ACoverMadeBeforeALockIsNotServedAfterIt) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Par" / "Sub");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Par" / "Sub" / "p.jpg").string(), 64, 48));
    const std::string cover = "/System/LocalThumbnail/.Par_thumb/.Par_75_75.jpg?type=supportfile&guid=g";
    const std::string picture = "/.Par/Sub/p.jpg?type=file&guid=g";
    const auto before = repliesServedToAStranger(c.home().string(), {"/?type=list&guid=g", cover, picture});
    ASSERT_EQ(before.size(), 3u);
    ASSERT_NE(before[0].body.find(".Par_75_75.jpg"), std::string::npos) << before[0].body;
    ASSERT_EQ(before[1].status, 200);
    ASSERT_EQ(before[2].status, 200);

    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Par" / "Sub").string(), "sub"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    const auto after = repliesServedToAStranger(c.home().string(), {cover, picture, cover});
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1].status, 403);
    for (size_t i : {0u, 2u}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(after[i].status != 200 || after[i].body != before[1].body) << "the locked picture's cover";
    }
}
