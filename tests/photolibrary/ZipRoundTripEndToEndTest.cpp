// ZipRoundTripEndToEndTest.cpp — in the built program: the zips it makes read back. A picture
// whose name holds a backslash, zipped from the album list or downloaded as a zip from the page,
// extracts back into an album under the very name it had, and one whose name is not UTF-8 is read
// whole by the other readers a user has, while a zip made on Windows still extracts its
// "\"-separated names as folders. What an extraction leaves out is told in one alert, and a zip
// that nothing could go into is no zip: it is not kept, and the alert says why, as it does for a
// zip that a full disk stops.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../wifishare/server/ShareServerFixture.h"
#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "FileSystemFaults.h"
#include "HttpTestClient.h"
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

// A zip of `names` of `folder` made and fetched from the page of the program run on the container at
// `home` (the album ".Album" holding `albumItems` items once the peer is done: its last request
// makes a folder there), written to `into`; the page's last answer about the zip. The program must
// end well.
std::string zipFetchedFromThePage(const fs::path& home, const std::string& folder,
                                  const std::vector<std::string>& names, const std::string& guid, const fs::path& into,
                                  int albumItems = 3) {
    std::string made;
    AppRunOptions options;
    options.script = "tab Sharing\nwait for \"http://127.0.0.1:\" 60\ntab Photos\nwait for \"Album (" +
                     std::to_string(albumItems) + ")\" 120\n";
    options.signalWhen = "\"http://127.0.0.1:";
    options.whileRunning = [&](const std::string& output, const std::string&) {
        const uint16_t port = shownSharingPort(output);
        if (!port) return;
        HttpTestClient client("127.0.0.1", port);
        made = pageZip(client, folder, names, guid);
        const std::string path = sharetest::field(made, "path");
        if (!path.empty() && path != "<none>")
            fixtures::writeText(
                into, client.get(platform::PercentCoding::encodePath(path) + "?type=supportfile&guid=" + guid).body);
        (void)client.request("POST", "/.Album?type=createdir&guid=" + guid,
                             {{"Content-Type", "application/x-www-form-urlencoded"}}, "name0=done");
    };
    const AppRun served = runAppWith({"--home", home.string()}, options);
    EXPECT_FALSE(served.timedOut) << served.output;
    EXPECT_EQ(served.exitCode, 0) << served.errors << served.output;
    return made;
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

std::vector<std::string> entriesReadByUnzip(const fs::path& zip) { return fixtures::entriesReadByUnzip(zip.string()); }

// The zips among the documents.
std::vector<std::string> zipsAmongDocuments() {
    std::vector<std::string> zips;
    for (const auto& name : fixtures::namesIn(platform::Container::documents()))
        if (name.ends_with(".zip")) zips.push_back(name);
    return zips;
}

// How many bytes of file data another reader reads out of `zip`: `command` writes the data of
// every file of the zip named by "$1" to its standard output. None when the reader fails on the zip
// (refuses it, or a name or an entry in it).
std::optional<uint64_t> zipBytesReadBy(const std::string& command, const fs::path& zip) {
    const std::string line =
        "LC_ALL=C.UTF-8 bash -c 'set -o pipefail; " + command + " | wc -c' reader '" + zip.string() + "' 2>/dev/null";
    FILE* p = ::popen(line.c_str(), "r");
    if (!p) return std::nullopt;
    char text[64] = {};
    const bool read = std::fgets(text, sizeof text, p) != nullptr;
    const int status = ::pclose(p);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return std::stoull(text);
}

}  // namespace

TEST(ZipRoundTripEndToEnd, ALetterAndColonStartingANameArePartOfItAndNoPictureExtractedReplacesAnother) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    for (const char* album : {".b:roll", ".roll", ".Rolls"}) fs::create_directories(docs / album);
    const fs::path blue = docs / ".b:roll" / "one.jpg", red = docs / ".roll" / "one.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(blue.string(), 24, 24));
    ASSERT_TRUE(fixtures::writeQuadrantPicture(red.string(), 26, 26));
    fs::copy_file(blue, docs / ".Rolls" / "b:roll.jpg");
    fs::copy_file(red, docs / ".Rolls" / "roll.jpg");
    // Made on Windows ("\\" between folders, no Unix mode) and on Unix: both name Set/a.jpg.
    ASSERT_TRUE(fixtures::writeStoredZipItems(
        (docs / "twice.zip").string(),
        {{"Set\\a.jpg", fixtures::readText(blue)}, {"Set/a.jpg", fixtures::readText(red), 0100644}}));

    const std::string script =
        "tap Edit\ntap b:roll\ntap roll\ntap Compression.png\nwait for \"Compressed successfully.\"\n"
        "tap Rolls\nwait idle\ntap Edit\ntap roll.jpg\ntap b:roll.jpg\ntap Compression.png\nwait idle\nback\n"
        "tap Documents\nwait idle\n"
        "tap b:roll.zip\nalert Extract\nwait idle\n"
        "tap roll.zip\nalert Extract\nwait idle\n"
        "tap twice.zip\nalert Extract\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    EXPECT_EQ(entriesReadByUnzip(docs / "b:roll.zip"),
              (std::vector<std::string>{"b:roll/", "b:roll/one.jpg", "roll/", "roll/one.jpg"}));
    const struct {
        fs::path extracted;
        fs::path from;
    } pictures[] = {
        // Two albums zipped from the album list, back as two folders of one album.
        {docs / ".b:roll 2" / "b:roll" / "one.jpg", blue},
        {docs / ".b:roll 2" / "roll" / "one.jpg", red},
        // Two pictures of an album zipped from its grid.
        {docs / ".roll 2" / "b:roll.jpg", blue},
        {docs / ".roll 2" / "roll.jpg", red},
        // Two entries of one name: the second under the next free name.
        {docs / ".Set" / "a.jpg", blue},
        {docs / ".Set" / "a 2.jpg", red},
    };
    for (const auto& [extracted, from] : pictures)
        EXPECT_TRUE(fs::exists(extracted) && fixtures::readText(extracted) == fixtures::readText(from))
            << extracted << "\n"
            << ::testing::PrintToString(fixtures::pathsBelow(docs));
    EXPECT_EQ(fixtures::namesIn(docs / ".roll 2"), (std::vector<std::string>{"b:roll.jpg", "roll.jpg"}));
    EXPECT_EQ(fixtures::namesIn(docs / ".Set"), (std::vector<std::string>{"a 2.jpg", "a.jpg"}));
}

// The album list zips an album and a plain folder of one name, an album whose folder is "..."
// (shown as ".."), and an album named with 254 bytes: every entry has a name of its own that climbs
// nowhere, and what the zip holds extracts back, into albums the album form could name.
TEST(ZipRoundTripEndToEnd, EveryEntryOfAnAlbumListZipHasANameOfItsOwnThatClimbsNowhere) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    const std::string longName(254, 'x');
    for (const std::string& album : std::vector<std::string>{".Videos", "Videos", "...", "." + longName})
        fs::create_directories(docs / album);
    const fs::path blue = docs / ".Videos" / "same.jpg", red = docs / "Videos" / "same.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(blue.string(), 24, 24));
    ASSERT_TRUE(fixtures::writeQuadrantPicture(red.string(), 26, 26));
    fs::copy_file(blue, docs / "..." / "p.jpg");
    fs::copy_file(red, docs / ("." + longName) / "p.jpg");

    // The three first, then the long one alone.
    AppRun zipped = runApp({"--home", c.home().string()}, "tap Edit\ntap SelectAll.png\ntap " + longName +
                                                              "\ntap Compression.png\nwait idle\n"
                                                              "tap Edit\ntap " +
                                                              longName + "\ntap Compression.png\nwait idle\n");
    ASSERT_FALSE(zipped.timedOut) << zipped.output;
    EXPECT_EQ(zipped.exitCode, 0) << zipped.errors << zipped.output;
    const auto zips = zipsAmongDocuments();
    ASSERT_EQ(zips.size(), 2u) << zipped.output;
    const std::string longZip = std::string(251, 'x') + ".zip";
    EXPECT_EQ(zips[1], longZip) << "shortened to a name the file system takes";
    EXPECT_EQ(entriesReadByUnzip(docs / longZip), (std::vector<std::string>{longName + "/", longName + "/p.jpg"}));
    const std::string three = zips[0];
    auto entries = entriesReadByUnzip(docs / three);
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{".../", ".../p.jpg", "Videos 2/", "Videos 2/same.jpg", "Videos/",
                                                 "Videos/same.jpg"}));

    // An archive whose only folder is "..." makes an album the form can name (with no album "..."
    // there, whose free name would be "... 2").
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "dots.zip").string(), {{".../p.jpg", fixtures::readText(blue)}}));
    fs::remove_all(docs / "...");
    fs::rename(docs / three, docs / "three.zip");
    AppRun extracted = runApp({"--home", c.home().string()},
                              "tap Documents\nwait idle\ntap three.zip\nalert Extract\nwait idle\n"
                              "tap dots.zip\nalert Extract\nwait idle\n");
    ASSERT_FALSE(extracted.timedOut) << extracted.output;
    EXPECT_EQ(extracted.exitCode, 0) << extracted.errors << extracted.output;
    std::vector<std::string> both{fixtures::readText(docs / ".three" / "Videos" / "same.jpg"),
                                  fixtures::readText(docs / ".three" / "Videos 2" / "same.jpg")};
    std::sort(both.begin(), both.end());
    std::vector<std::string> want{fixtures::readText(blue), fixtures::readText(red)};
    std::sort(want.begin(), want.end());
    EXPECT_TRUE(both == want) << ::testing::PrintToString(fixtures::pathsBelow(docs / ".three"));
    EXPECT_EQ(fixtures::namesIn(docs / ".three" / "..."), std::vector<std::string>{"p.jpg"});
    EXPECT_EQ(fixtures::namesIn(docs / ".__"), std::vector<std::string>{"p.jpg"})
        << ::testing::PrintToString(fixtures::namesIn(docs));
}

// What an album zip leaves out is named as every such list is: quoted, ten named, the rest
// counted; a wrong password names the locked album as its prompt does.
TEST(ZipRoundTripEndToEnd, WhatAnAlbumZipLeavesOutAndAWrongPasswordNameTheItemsAsTheScreenDoes) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fixtures::writePictures(docs / ".Album", 13);
    fs::create_directories(docs / ".Sec");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Sec").string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    AppRunOptions options;
    options.input = "alert OK\ntap Album\nwait idle\ntap Edit\ntap SelectAll.png\n";
    options.signalWhen = "\"13 items selected\"";
    // Twelve of the pictures go from outside while they are selected.
    options.whileRunning = [&](const std::string&, const std::string&) {
        for (int i = 101; i <= 112; ++i) fs::remove(docs / ".Album" / ("p" + std::to_string(i) + ".png"));
    };
    options.inputOnceSeen =
        "tap Compression.png\nwait idle\nalert OK\nback\n"
        "tap Edit\ntap Sec\ntap Compression.png\nalert OK wrong\nalert OK\n";
    AppRun r = runAppWith({"--home", c.home().string()}, options);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    EXPECT_NE(transcriptAfter(r.output, "alert OK \u2022\u2022\u2022\u2022\u2022")
                  .find("\"'Sec' The password is incorrect.\""),
              std::string::npos)
        << r.output;
    const auto alerts = roundTripAlerts(r.output, "wait idle", r.output.find("> tap Compression.png"));
    ASSERT_EQ(alerts.size(), 1u) << r.output;
    EXPECT_NE(alerts[0].find("\"The zip archive was made without these items:\\n“p101.png”, “p102.png”, “p103.png”, "
                             "“p104.png”, “p105.png”, “p106.png”, “p107.png”, “p108.png”, “p109.png”, “p110.png” and "
                             "2 more\""),
              std::string::npos)
        << alerts[0];
    EXPECT_EQ(zipsAmongDocuments(), std::vector<std::string>{"p100.zip"});
}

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
    const fs::path fetched = c.outside() / "fetched.zip";
    const std::string made =
        zipFetchedFromThePage(c.home(), "/.Album", {"end\\.jpg", "loose\\x.jpg"}, "5eed-0002", fetched);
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
    const fs::path picture = c.outside() / "p.jpg";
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

// A picture whose name is not UTF-8 (Latin-1 bytes, as an older system wrote it), in an album zipped
// from the album list and downloaded as a zip from the page: each zip is read whole by the readers
// a user has, its names flagged UTF-8 only where they are.
TEST(ZipRoundTripEndToEnd, AZipOfANameThatIsNotUtf8IsReadWholeByOtherReaders) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Album");
    const std::string latin1 = "caf\xe9.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Album" / "a.jpg").string(), 24, 24));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Album" / latin1).string(), 26, 26));
    const uint64_t bytes = fs::file_size(docs / ".Album" / "a.jpg") + fs::file_size(docs / ".Album" / latin1);

    AppRun listed = runApp({"--home", c.home().string()},
                           "tap Edit\ntap Album\ntap Compression.png\nwait for \"Compressed successfully.\"\n");
    ASSERT_FALSE(listed.timedOut) << listed.output;
    EXPECT_EQ(listed.exitCode, 0) << listed.errors << listed.output;
    const fs::path fromList = c.outside() / "list.zip";
    fs::rename(docs / "Album.zip", fromList);

    const fs::path fromPage = c.outside() / "page.zip";
    const std::string made = zipFetchedFromThePage(c.home(), "", {".Album"}, "5eed-0004", fromPage);
    EXPECT_EQ(sharetest::field(made, "error"), "") << made;

    const struct {
        const char* reader;
        const char* command;
    } readers[] = {
        {"python3's zipfile",
         "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
         "[sys.stdout.buffer.write(z.read(i)) for i in z.infolist()]\" \"$1\""},
        {"bsdtar", "bsdtar -xOf \"$1\""},
        {"unzip", "unzip -p \"$1\""},
        {"7z", "7z e -so \"$1\""},
    };
    for (const fs::path& zip : {fromList, fromPage}) {
        ASSERT_TRUE(fs::exists(zip)) << zip << "\n" << made;
        for (const auto& [reader, command] : readers)
            EXPECT_EQ(zipBytesReadBy(command, zip), std::optional<uint64_t>(bytes)) << reader << " reading " << zip;
    }
}

namespace {

// More files than the classic end record of a zip counts (65,535), of one byte each.
constexpr int kPastClassicCount = 65600;

// The album ".Album" of kPastClassicCount files.
void writeAlbumPastClassicCount() {
    const fs::path album = platform::Container::documents() / ".Album";
    fs::create_directories(album);
    for (int i = 0; i < kPastClassicCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.txt", i);
        fixtures::writeText(album / name, "x");
    }
}

// The readers a user has read every file of `zip` (of writeAlbumPastClassicCount), and the zip64
// end record tells how many entries there are: the files and their album's folder.
void expectReadWholeByOtherReaders(const fs::path& zip) {
    const struct {
        const char* reader;
        const char* command;
    } readers[] = {
        {"python3's zipfile",
         "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
         "[sys.stdout.buffer.write(z.read(i)) for i in z.infolist()]\" \"$1\""},
        {"bsdtar", "bsdtar -xOf \"$1\""},
        {"unzip", "unzip -p \"$1\""},
        {"7z", "7z e -so \"$1\""},
    };
    ASSERT_TRUE(fs::exists(zip)) << zip;
    for (const auto& [reader, command] : readers)
        EXPECT_EQ(zipBytesReadBy(command, zip), std::optional<uint64_t>(kPastClassicCount))
            << reader << " reading " << zip;
    EXPECT_EQ(entriesReadByUnzip(zip).size(), size_t(kPastClassicCount + 1)) << zip;
}

}  // namespace

// An album of more items than the classic end record of a zip counts, zipped from the album list:
// the zip carries the zip64 end records that say how many entries it holds, and the readers a user
// has read every file of it.
TEST(ZipRoundTripEndToEnd, AnAlbumListZipOfMoreEntriesThanTheClassicEndRecordCountsIsReadWhole) {
    TestContainer c;
    writeAlbumPastClassicCount();
    AppRun listed = runApp({"--home", c.home().string()},
                           "tap Edit\ntap Album\ntap Compression.png\nwait for \"Compressed successfully.\" " +
                               std::to_string(int(testSeconds(100))) + "\n",
                           testSeconds(110));
    ASSERT_FALSE(listed.timedOut) << listed.output.substr(0, 4000);
    EXPECT_EQ(listed.exitCode, 0) << listed.errors.substr(0, 4000);
    expectReadWholeByOtherReaders(platform::Container::documents() / "Album.zip");
}

// The same album downloaded as a zip from the page.
TEST(ZipRoundTripEndToEnd, APageZipOfMoreEntriesThanTheClassicEndRecordCountsIsReadWhole) {
    TestContainer c;
    writeAlbumPastClassicCount();
    const fs::path fromPage = c.outside() / "page.zip";
    // The album list counts the pictures and folders of an album: the folder the peer makes at its end.
    const std::string made = zipFetchedFromThePage(c.home(), "", {".Album"}, "5eed-0005", fromPage, 1);
    EXPECT_EQ(sharetest::field(made, "error"), "") << made;
    expectReadWholeByOtherReaders(fromPage);
}
