// StoredNamesEndToEndTest.cpp — in the built program: a peer uploads pictures whose names hold a
// backslash into an album over Wi-Fi, and makes a folder of such a name there; the page's listing,
// the download, the album's grid and the picture viewer all show and send each name as it is stored,
// never its part after the backslash. A picture moved in from the root or handed over by another
// application, and an album named in the album form, keep such a name as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "HttpTestClient.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kStoredNamesGuid = "5eed-0001";

// The port of the address the Sharing tab shows; 0 when it shows none.
uint16_t sharingPortShown(const std::string& output) {
    const std::string shown = "\"http://127.0.0.1:";
    const size_t at = output.find(shown);
    return at == std::string::npos ? 0 : uint16_t(std::stoi(output.substr(at + shown.size())));
}

}  // namespace

TEST(StoredNamesEndToEnd, NamesWithABackslashAreListedDownloadedAndTiledAsStored) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Trip");
    const fs::path source = c.outside() / "sun.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(source.string(), 40, 30));
    const std::string picture = fixtures::readText(source);

    // What the peer sends (the name percent-encoded, as the page does) and what it must get back.
    const struct {
        const char* sent;
        const char* stored;
        const char* listed;  // without its extension, as albums list pictures; a backslash escaped
        const char* disposition;
        const char* shown;  // on the screen, where a backslash is written twice as a command takes it
    } cases[] = {
        {"x%5Cb.jpg", "x\\b.jpg", "x\\\\b", "attachment; filename=\"x%5Cb.jpg\"; filename*=UTF-8''x%5Cb.jpg",
         "x\\\\b.jpg"},
        {"y%5Cb.jpg", "y\\b.jpg", "y\\\\b", "attachment; filename=\"y%5Cb.jpg\"; filename*=UTF-8''y%5Cb.jpg",
         "y\\\\b.jpg"},
    };
    std::vector<HttpReply> uploads, downloads;
    HttpReply listing, folderMade;
    AppRunOptions options;
    options.script =
        "tab Sharing\nwait for \"http://127.0.0.1:\" 60\ntab Photos\nwait for \"Trip (4)\" 60\ntap Trip\n"
        // The pictures sent are still being taken in (their thumbnails made) while the album shows.
        "wait gone \"Importing\" 120\ntap \"x\\\\b.jpg\"\nwait idle\n";
    options.signalWhen = "\"http://127.0.0.1:";
    options.whileRunning = [&](const std::string& output, const std::string&) {
        const uint16_t port = sharingPortShown(output);
        if (!port) return;
        HttpTestClient client("127.0.0.1", port);
        const std::string guid = std::string("&guid=") + kStoredNamesGuid;
        for (const auto& k : cases)
            uploads.push_back(client.request("POST", "/.Trip?type=upload" + guid,
                                             {{"Ajaxupload", "1"}, {"X-File-Name", k.sent}}, picture));
        // The page sends a new folder's name percent-encoded once.
        folderMade = client.request("POST", "/.Trip?type=createdir" + guid,
                                    {{"Content-Type", "application/x-www-form-urlencoded"}}, "name0=x%5Cy");
        listing = client.get("/.Trip?type=list" + guid);
        for (const auto& k : cases)
            downloads.push_back(client.get(std::string("/.Trip/") + k.sent + "?type=downloadtemp" + guid));
        // The fourth item tells the script that every request has been answered: the session (and
        // the server) must not end while one is still on its way.
        (void)client.request("POST", "/.Trip?type=createdir" + guid,
                             {{"Content-Type", "application/x-www-form-urlencoded"}}, "name0=done");
    };
    AppRun r = runAppWith({"--home", c.home().string()}, options);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    ASSERT_EQ(uploads.size(), std::size(cases)) << r.output;
    ASSERT_EQ(downloads.size(), std::size(cases));

    EXPECT_EQ(listing.status, 200);
    const std::string grid = transcriptAfter(r.output, "tap Trip");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& k = cases[i];
        SCOPED_TRACE(k.stored);
        EXPECT_EQ(uploads[i].status, 200);
        EXPECT_EQ(fixtures::readText(docs / ".Trip" / k.stored), picture);
        EXPECT_NE(listing.body.find(std::string("{'name':'") + k.listed + "','url':'"), std::string::npos)
            << listing.body;
        EXPECT_EQ(downloads[i].status, 200);
        EXPECT_EQ(downloads[i].header("Content-Disposition").value_or(""), k.disposition);
        EXPECT_EQ(downloads[i].body, picture);
        EXPECT_NE(grid.find(std::string("Tile \"") + k.shown + "\""), std::string::npos) << grid;
    }
    EXPECT_EQ(folderMade.status, 200);
    EXPECT_TRUE(fs::is_directory(docs / ".Trip" / "x\\y"));
    EXPECT_NE(listing.body.find("{'name':'x\\\\y','url':'"), std::string::npos) << listing.body;
    EXPECT_NE(grid.find("Tile \"x\\\\y\" folder"), std::string::npos) << grid;
    for (const char* cut : {"'name':'b'", "'name':'y'"}) EXPECT_EQ(listing.body.find(cut), std::string::npos) << cut;
    for (const char* cut : {"Tile \"b.jpg\"", "Tile \"y\""}) EXPECT_EQ(grid.find(cut), std::string::npos) << cut;
    // The picture viewer opened from the tile names the picture as the tile does.
    // The viewer is pushed, so its picture is there once the screen is idle again.
    const std::string viewer = transcriptAfter(r.output, "wait idle", r.output.find("> tap \"x\\\\b.jpg\"\n"));
    EXPECT_NE(viewer.find("Picture \"1 of 2 - x\\\\b.jpg\""), std::string::npos) << viewer;
}

TEST(StoredNamesEndToEnd, NamesWithABackslashAreListedMovedRenamedAndMadeWholeInAFolder) {
    TestContainer c;
    const fs::path work = platform::Container::documents() / "Work";
    fixtures::writeText(work / "x\\b.txt", "moved");
    fixtures::writeText(work / "y\\b.txt", "renamed");
    fs::create_directories(work / "Pictures");
    // The screen writes a backslash twice, as a command takes it.
    const std::string script =
        "tap 1.1\nwait idle\n"
        "tap Edit\ntap \"x\\\\b.txt\"\ntap Cut.png\ntap Pictures\ntap Paste.png\nwait idle\nback\n"
        "tap Edit\ntap \"y\\\\b.txt\"\ntap Action\nalert Rename\ntype #101 z\ntap Done\nwait idle\n"
        "tap NewFolder.png\ntype \"a\\\\b\"\ntap Done\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    const std::string listed = transcriptAfter(r.output, "wait idle");
    for (const char* row : {"\"x\\\\b.txt\"", "\"y\\\\b.txt\""})
        EXPECT_NE(listed.find(row), std::string::npos) << listed;
    EXPECT_EQ(listed.find("\"b.txt\""), std::string::npos) << listed;
    // Moved under its own name, not the part after the backslash.
    EXPECT_EQ(fixtures::readText(work / "Pictures" / "x\\b.txt"), "moved") << r.output;
    EXPECT_EQ(fixtures::namesIn(work / "Pictures"), std::vector<std::string>{"x\\b.txt"});
    // The rename form starts from the whole name, and renames that file.
    EXPECT_NE(transcriptAfter(r.output, "alert Rename").find("TextField \"y\\\\b\" #101"), std::string::npos)
        << r.output;
    EXPECT_EQ(fixtures::readText(work / "z.txt"), "renamed");
    // A new folder is made under the name typed.
    EXPECT_EQ(fixtures::namesIn(work), (std::vector<std::string>{"Pictures", "a\\b", "z.txt"}));
}

// A picture whose name has a backslash just before its extension is a picture wherever it is read:
// moved in from the Documents root and handed over by another application into the default album,
// or lying in an album, it is counted in the album list, tiled in the grid and counted in its footer.
TEST(StoredNamesEndToEnd, ABackslashBeforeTheExtensionLeavesAPictureShownWhereverItWasPut) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    const fs::path given = c.outside() / "given\\.jpg";
    for (const fs::path& p : {docs / "loose\\.jpg", docs / ".A" / "a\\b.jpg", docs / ".A" / "end\\.jpg", given}) {
        fs::create_directories(p.parent_path());
        ASSERT_TRUE(fixtures::writeQuadrantPicture(p.string(), 24, 24)) << p;
    }
    // The screen writes a backslash twice, as a command takes it.
    const std::string open = "open \"" + (c.outside() / "given\\\\.jpg").string() + "\"";
    const std::string script =
        "wait for \"Default Album (1)\" 60\nwait idle\ntap A\nwait idle\nback\n" + open + "\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    const struct {
        const char* after;  // the command whose screen shows it
        std::vector<const char*> shown;
    } screens[] = {
        {"wait idle", {"\"A (2)\"", "\"Default Album (1)\""}},
        {"tap A", {"\"A(2)\"", "Tile \"a\\\\b.jpg\"", "Tile \"end\\\\.jpg\"", "\"2 photos, 0 videos\""}},
        {open.c_str(),
         {"\"Default Album(2)\"", "Tile \"given\\\\.jpg\"", "Tile \"loose\\\\.jpg\"", "\"2 photos, 0 videos\""}},
    };
    for (const auto& s : screens) {
        // The screen once the command's work is done: the first "wait idle" from the command on.
        const size_t at = r.output.find(std::string("> ") + s.after + "\n");
        ASSERT_NE(at, std::string::npos) << s.after;
        const std::string shown = transcriptAfter(r.output, "wait idle", at);
        for (const char* text : s.shown)
            EXPECT_NE(shown.find(text), std::string::npos) << s.after << ": " << text << "\n" << shown;
    }
    EXPECT_EQ(fixtures::namesIn(docs / ".Default Album"), (std::vector<std::string>{"given\\.jpg", "loose\\.jpg"}));
    EXPECT_FALSE(fs::exists(docs / "loose\\.jpg"));
    EXPECT_FALSE(fs::exists(docs / "Inbox"));
}

// The album form names a new album, and an album it renames, by the last "/"-separated part of
// what was typed: a backslash or a tab in it stays, as the page keeps it; a name of blanks, or one
// whose album would show as "..", is refused with the form's alert and makes nothing.
TEST(StoredNamesEndToEnd, TheAlbumFormKeepsABackslashOrATabInTheNameTyped) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Trip");
    // As the console takes a text: "\\" is one backslash, "\t" a tab.
    const struct {
        const char* typed;
        const char* folder;  // "" when refused
        const char* row;     // how the album list shows it, or the alert
    } cases[] = {
        {"back\\\\slash", ".back\\slash", "\"back\\\\slash (0)\""},
        {"tab\\there", ".tab\there", "\"tab\\there (0)\""},
        {"x/y\\\\z", ".y\\z", "\"y\\\\z (0)\""},
        {"\"  \"", "", "\"Please enter a name.\""},
        // The form takes one leading "." as the album's own: "...." names the folder "...", which
        // the list would show as "..", a name the form refuses; it is refused as typed.
        {"....", "", "A name cannot be"},
    };
    std::string script;
    for (const auto& k : cases) {
        script += std::string("tap NewFolder.png\ntype ") + k.typed + "\ntap Done\n";
        if (!*k.folder) script += "alert OK\ntap Cancel\n";
    }
    script += "detail Trip\ntype Name \"re\\\\named\"\ntap Done\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    size_t at = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        at = r.output.find("> tap Done\n", at + 1);
        ASSERT_NE(at, std::string::npos) << r.output;
        const std::string said = transcriptAfter(r.output, "tap Done", at);
        EXPECT_NE(said.find(k.row), std::string::npos) << said;
    }
    EXPECT_EQ(fixtures::namesIn(docs), (std::vector<std::string>{".back\\slash", ".re\\named", ".tab\there", ".y\\z"}));
}
