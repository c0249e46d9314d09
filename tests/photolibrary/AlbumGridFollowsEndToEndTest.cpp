// AlbumGridFollowsEndToEndTest.cpp — in the built program, driven through the console and over
// Wi-Fi: an album's grid on screen follows what changes in the album meanwhile. Pictures uploaded
// into it show their thumbnails, whoever made them first (the share server makes its own, while
// the grid has already listed the file); a sub-folder that gained pictures, over Wi-Fi or through
// its own grid, shows its new count in the album's grid.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AppRunner.h"
#include "HttpTestClient.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

// The port of the address the Sharing tab shows; 0 when it shows none.
uint16_t followedSharingPort(const std::string& output) {
    const std::string shown = "\"http://127.0.0.1:";
    const size_t at = output.find(shown);
    return at == std::string::npos ? 0 : uint16_t(std::stoi(output.substr(at + shown.size())));
}

// The line of `screen` that shows the tile of that name ("" when none does).
std::string tileLineOf(const std::string& screen, const std::string& name) {
    const size_t at = screen.find("Tile \"" + name + "\"");
    if (at == std::string::npos) return {};
    return screen.substr(at, screen.find('\n', at) - at);
}

}  // namespace

// The share server's port, once the grid that `shown` names is on screen (the Sharing tab has shown
// the address before): each of `uploads` is sent then, all at once, as a browser sends a selection.
struct FollowedUpload {
    std::string folder, name;
    const std::string* bytes;
    HttpReply reply;
};
std::function<void(const std::string&, const std::string&)> uploadOnceShown(std::vector<FollowedUpload>& uploads) {
    return [&uploads](const std::string& output, const std::string&) {
        const uint16_t port = followedSharingPort(output);
        if (port == 0) return;
        std::vector<std::thread> senders;
        for (auto& u : uploads)
            senders.emplace_back([&u, port] {
                HttpTestClient client("127.0.0.1", port);
                u.reply = client.request("POST", u.folder + "?type=upload&guid=G",
                                         {{"Ajaxupload", "1"}, {"X-File-Name", u.name}}, *u.bytes);
            });
        for (auto& t : senders) t.join();
    };
}

// Runs the program on `c`'s home with `script`, sending `uploads` once the grid of the album `grid`
// is on screen: the run ends by itself and every upload is taken.
void runWhileUploading(TestContainer& c, const std::string& script, const std::string& grid,
                       std::vector<FollowedUpload>& uploads, int timeoutSeconds, AppRun& r) {
    AppRunOptions options;
    options.timeoutSeconds = timeoutSeconds;
    options.script = script;
    options.signalWhen = "<[Photos] \"" + grid + "(";
    options.whileRunning = uploadOnceShown(uploads);
    r = runAppWith({"--home", c.home().string()}, options);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    for (const auto& u : uploads) EXPECT_EQ(u.reply.status, 200) << u.name;
}

TEST(AlbumGridFollowsEndToEnd, PicturesUploadedWhileTheGridShowsShowTheirThumbnails) {
    TestContainer c;
    const fs::path race = platform::Container::documents() / ".Race";
    fs::create_directories(race);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((race / "a.jpg").string(), 64, 48));
    // Photographs' worth of pixels: the server is still making their thumbnails when the grid lists
    // the files it moved into the album.
    const fs::path photo = c.outside() / "photo.jpg";
    ASSERT_TRUE(fixtures::writeNoisePicture(photo.string(), 3000, 2000));
    const std::string photoBytes = fixtures::readText(photo);
    std::vector<FollowedUpload> uploads;
    for (int i = 1; i <= 8; ++i) uploads.push_back({"/.Race", "r" + std::to_string(i) + ".jpg", &photoBytes, {}});

    AppRun r;
    ASSERT_NO_FATAL_FAILURE(runWhileUploading(c,
                                              "tab Sharing\nwait for \"http://127.0.0.1:\" 60\ntab Photos\ntap Race\n"
                                              "wait for \"Race(9)\" 120\nwait idle 120\nscreen\n",
                                              "Race", uploads, 180, r));

    const std::string shown = transcriptAfter(r.output, "screen");
    ASSERT_FALSE(shown.empty()) << r.output;
    for (const auto& u : uploads) EXPECT_EQ(tileLineOf(shown, u.name), "Tile \"" + u.name + "\" image") << shown;
}

TEST(AlbumGridFollowsEndToEnd, ASubFolderThatGainsPicturesShowsItsCountInTheAlbumsGrid) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Trip" / "Day1");
    fs::create_directories(docs / ".Pics");
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "Day1" / "a.jpg").string(), 64, 48));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Pics" / "b.jpg").string(), 64, 48));
    const fs::path small = c.outside() / "small.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(small.string(), 64, 48));
    const std::string smallBytes = fixtures::readText(small);
    // Over Wi-Fi into Day1 while Trip's grid shows; then into Day1 through its own grid's add button
    // (the album picker, an album, a picture, Choose), and back to Trip's grid.
    std::vector<FollowedUpload> uploads{{"/.Trip/Day1", "s1.jpg", &smallBytes, {}},
                                        {"/.Trip/Day1", "s2.jpg", &smallBytes, {}}};
    const std::string waitForUploads = "wait for \"Tile \\\"Day1\\\" folder (3)\" 30";
    AppRun r;
    ASSERT_NO_FATAL_FAILURE(runWhileUploading(
        c,
        "tab Sharing\nwait for \"http://127.0.0.1:\" 60\ntab Photos\ntap Trip\nwait idle\n" + waitForUploads +
            "\ntap Day1\nwait idle\ntap +\nwait idle\ntap Pics\nwait idle\ntap b.jpg\ntap Choose\nwait idle\n"
            "back\nwait idle\n",
        "Trip", uploads, 120, r));

    EXPECT_EQ(tileLineOf(transcriptAfter(r.output, "tap Trip"), "Day1"), "Tile \"Day1\" folder (1) image") << r.output;
    EXPECT_EQ(tileLineOf(transcriptAfter(r.output, waitForUploads), "Day1"), "Tile \"Day1\" folder (3) image")
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "wait idle", r.output.find("> tap Choose")).find("\"Day1(4)\""),
              std::string::npos)
        << r.output;
    EXPECT_EQ(tileLineOf(transcriptAfter(r.output, "back"), "Day1"), "Tile \"Day1\" folder (4) image") << r.output;
}
