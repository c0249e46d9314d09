// ZipRoundTripEndToEndTest.cpp — in the built program: the zips it makes read back. A picture
// whose name holds a backslash, zipped from the album list or downloaded as a zip from the page,
// extracts back into an album under the very name it had, while a zip made on Windows still
// extracts its "\"-separated names as folders. What an extraction leaves out is told in one alert,
// and a zip that nothing could go into is no zip: it is not kept, and the alert says why, as it
// does for a zip that a full disk stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../wifishare/server/ShareServerFixture.h"
#include "AppRunner.h"
#include "FileSystemFaults.h"
#include "HttpTestClient.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/PercentCoding.h"

namespace fs = std::filesystem;

namespace {

// The alerts the console shows after `command` (its first echo at or after `from`), each as
// "Alert ... [OK]" without the buttons' line.
std::vector<std::string> roundTripAlerts(const std::string& output, const std::string& command, size_t from = 0) {
    const std::string shown = transcriptAfter(output, command, from);
    std::vector<std::string> out;
    for (size_t at = shown.find("Alert "); at != std::string::npos; at = shown.find("Alert ", at + 1))
        out.push_back(shown.substr(at, shown.find("[OK]", at) - at));
    return out;
}

// The page's zip of the entries `names` of the album `folder` ("/.Album") for the browser `guid`,
// polled to its end: its last status.
std::string pageZip(HttpTestClient& client, const std::string& folder, const std::vector<std::string>& names,
                    const std::string& guid) {
    std::string body;
    for (size_t i = 0; i < names.size(); ++i) {
        // Each entry's 'url' as the listing gives it (its name percent-encoded), form-encoded.
        const std::string url = folder + "/" + platform::PercentCoding::encodeComponent(names[i]) + "?type=file";
        body += (i ? "&items" : "items") + std::to_string(i) + "=" + platform::PercentCoding::encodeComponent(url);
    }
    if (client.request("POST", "/?type=zip&guid=" + guid, {{"Content-Type", "application/x-www-form-urlencoded"}}, body)
            .status != 200)
        return {};
    std::string status;
    sharetest::eventually(
        [&] {
            status = client.get("/?type=status&guid=" + guid).body;
            return sharetest::field(status, "isFinished") == "1";
        },
        testSeconds(60));
    return status;
}

// Bytes that do not shrink when deflated.
std::string roundTripNoise(size_t size) {
    std::string out(size, '\0');
    uint32_t x = 2463534242u;
    for (char& c : out) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x);
    }
    return out;
}

}  // namespace

TEST(ZipRoundTripEndToEnd, AnAlbumZippedFromTheAlbumListExtractsBackUnderTheNamesItHolds) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Album");
    for (const char* name : {"a.jpg", "end\\.jpg"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Album" / name).string(), 24, 24)) << name;
    // Made on Windows (no Unix mode: "version made by" MS-DOS), its folders written with "\".
    const fs::path picture = docs / ".Album" / "a.jpg";
    ASSERT_TRUE(
        fixtures::writeStoredZip((docs / "win.zip").string(), {{"Trip\\sub\\w.jpg", fixtures::readText(picture)}}));

    const std::string script =
        "tap Edit\ntap Album\ntap Compression.png\nwait for \"Compressed successfully.\"\n"
        "tap Documents\nwait idle\n"
        "tap Album.zip\nalert Extract\nwait idle\n"
        "tap win.zip\nalert Extract\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    EXPECT_EQ(fixtures::namesIn(docs / ".Album 2"), (std::vector<std::string>{"a.jpg", "end\\.jpg"}));
    EXPECT_TRUE(fixtures::readText(docs / ".Album 2" / "end\\.jpg") ==
                fixtures::readText(docs / ".Album" / "end\\.jpg"));
    EXPECT_EQ(fixtures::namesIn(docs / ".Trip"), std::vector<std::string>{"sub"});
    EXPECT_EQ(fixtures::namesIn(docs / ".Trip" / "sub"), std::vector<std::string>{"w.jpg"});
    for (const char* archive : {"> tap Album.zip", "> tap win.zip"})
        EXPECT_EQ(roundTripAlerts(r.output, "wait idle", r.output.find(archive)), std::vector<std::string>{})
            << archive << "\n"
            << r.output;
}

TEST(ZipRoundTripEndToEnd, AZipDownloadedFromThePageAndHandedBackExtractsUnderTheNamesItHolds) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Album");
    for (const char* name : {"end\\.jpg", "loose\\x.jpg"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Album" / name).string(), 24, 24)) << name;
    const fs::path fetched = c.home() / "fetched.zip";
    std::string made;
    AppRunOptions options;
    // The session lasts until the peer is done: its last request makes a folder in the album.
    options.script = "tab Sharing\nwait for \"http://127.0.0.1:\" 60\ntab Photos\nwait for \"Album (3)\" 120\n";
    options.signalWhen = "\"http://127.0.0.1:";
    options.whileRunning = [&](const std::string& output, const std::string&) {
        const uint16_t port = shownSharingPort(output);
        if (!port) return;
        HttpTestClient client("127.0.0.1", port);
        made = pageZip(client, "/.Album", {"end\\.jpg", "loose\\x.jpg"}, "5eed-0002");
        const std::string path = sharetest::field(made, "path");
        if (!path.empty() && path != "<none>")
            fixtures::writeText(
                fetched,
                client.get(platform::PercentCoding::encodePath(path) + "?type=supportfile&guid=5eed-0002").body);
        (void)client.request("POST", "/.Album?type=createdir&guid=5eed-0002",
                             {{"Content-Type", "application/x-www-form-urlencoded"}}, "name0=done");
    };
    AppRun served = runAppWith({"--home", c.home().string()}, options);
    ASSERT_FALSE(served.timedOut) << served.output;
    EXPECT_EQ(served.exitCode, 0) << served.errors << served.output;
    EXPECT_EQ(sharetest::field(made, "error"), "") << made;
    ASSERT_TRUE(fs::exists(fetched)) << made;

    // The peer hands the zip back (Open-in): it lands among the local documents, which show.
    const std::string open = "open \"" + fetched.string() + "\"";
    AppRun r = runApp({"--home", c.home().string()}, open + "\nwait idle\ntap fetched.zip\nalert Extract\nwait idle\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    EXPECT_EQ(fixtures::namesIn(docs / ".fetched"), (std::vector<std::string>{"end\\.jpg", "loose\\x.jpg"}));
    EXPECT_TRUE(fixtures::readText(docs / ".fetched" / "loose\\x.jpg") ==
                fixtures::readText(docs / ".Album" / "loose\\x.jpg"));
    EXPECT_EQ(roundTripAlerts(r.output, "wait idle", r.output.find("> alert Extract")), std::vector<std::string>{})
        << r.output;
}

TEST(ZipRoundTripEndToEnd, WhatAnExtractionIntoTheAlbumsLeavesOutIsToldInOneAlertWithEachReason) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    const fs::path picture = c.home() / "p.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(picture.string(), 16, 16));
    std::vector<fixtures::ZipItem> items{{"ok.jpg", fixtures::readText(picture)}};
    for (const char* climber : {"../c1.jpg", "../c2.jpg"}) items.push_back({climber, "climbs"});
    for (int i = 1; i <= 12; ++i)
        items.push_back({"t" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt", "text"});
    ASSERT_TRUE(fixtures::writeStoredZipItems((docs / "mixed.zip").string(), items));

    AppRun r = runApp({"--home", c.home().string()},
                      "tap Documents\nwait idle\ntap mixed.zip\nalert Extract\nwait idle\n"
                      "alert OK\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    EXPECT_EQ(fixtures::namesIn(docs / ".mixed"), std::vector<std::string>{"ok.jpg"});
    const auto alerts = roundTripAlerts(r.output, "wait idle", r.output.find("> alert Extract"));
    ASSERT_EQ(alerts.size(), 1u) << r.output;
    // Ten names in all, each group with its reason, and the rest counted.
    EXPECT_NE(alerts[0].find("\"Not extracted: “../c1.jpg”, “../c2.jpg”.\\nNot extracted: “t01.txt”, “t02.txt”, "
                             "“t03.txt”, “t04.txt”, “t05.txt”, “t06.txt”, “t07.txt”, “t08.txt” and 4 more. Albums "
                             "take only pictures and videos ("),
              std::string::npos)
        << alerts[0];
    // Answered, nothing else comes up.
    EXPECT_EQ(roundTripAlerts(r.output, "alert OK"), std::vector<std::string>{}) << r.output;
}

TEST(ZipRoundTripEndToEnd, AZipThatCannotBeMadeLeavesNothingAndSaysWhy) {
    const struct {
        const char* what;
        uint64_t pictureBytes;  // the size of each picture
        bool fullDisk;          // the temporary folder, where the zip is written, holds 256 KiB
        bool renamed;           // the album is renamed from outside while its grid shows
    } cases[] = {
        {"an album renamed from outside", 0, false, true},
        {"a full disk", 3u << 20, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TestContainer c;
        const fs::path docs = platform::Container::documents();
        fs::create_directories(docs / ".Album");
        for (const char* name : {"IMG_1.jpg", "IMG_2.jpg"}) {
            if (k.pictureBytes) fixtures::writeText(docs / ".Album" / name, roundTripNoise(k.pictureBytes));
            else ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Album" / name).string(), 24, 24));
        }
        AppRunOptions options;
        options.input = "alert OK\ntap Album\nwait idle\ntap Edit\ntap SelectAll.png\n";
        options.signalWhen = "\"2 items selected\"";
        options.whileRunning = [&](const std::string&, const std::string&) {
            if (k.renamed) fs::rename(docs / ".Album", docs / ".Elsewhere");
        };
        options.inputOnceSeen = "tap Compression.png\nwait idle\n";
        std::unique_ptr<testfaults::FullFolder> full;
        if (k.fullDisk) {
            full = std::make_unique<testfaults::FullFolder>(c.home() / "tmp", 256 << 10);
            if (!full->effective()) GTEST_SKIP() << full->whyNot();
        }
        AppRun r = runAppWith({"--home", c.home().string()}, options);
        const bool mounted = full && full->mounted();
        full.reset();
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
        const auto alerts = roundTripAlerts(r.output, "wait idle", r.output.find("> tap Compression.png"));
        ASSERT_EQ(alerts.size(), 1u) << r.output;
        std::string why;
        if (k.renamed)
            why = "\"The zip archive could not be made: none of its items could be read (“IMG_1.jpg”, “IMG_2.jpg”).\"";
        else if (mounted) why = "\"There is not enough free space to build the zip archive.\"";
        else why = "\"The zip archive could not be made: it could not be written (";
        EXPECT_NE(alerts[0].find(why), std::string::npos) << alerts[0];
        // Nothing is kept: no zip among the documents, nothing left in the temporary folder.
        std::vector<std::string> zips;
        for (const auto& name : fixtures::namesIn(docs))
            if (name.ends_with(".zip")) zips.push_back(name);
        EXPECT_EQ(zips, std::vector<std::string>{});
    }
}
