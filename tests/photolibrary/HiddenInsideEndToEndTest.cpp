// HiddenInsideEndToEndTest.cpp — in the built program, driven through the console: a folder that
// holds documents is not put where no screen would show them. Pasted (cut, copied, "Move To...",
// "Copy To...") into an album, whose grid shows only pictures and videos, the folder is refused as a
// whole and stays where it was; the alert names the first item inside that the album would not
// show. Extracted into an album, or as a folder that becomes one, the documents stay in the archive
// and are named. Into the root of Documents, where a plain folder lists everything, the folder goes
// as it is.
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

namespace fs = std::filesystem;

namespace {

// Every file below `root`, as paths relative to it.
std::vector<std::string> hiddenInsideFilesBelow(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& p : fixtures::pathsBelow(root))
        if (fs::is_regular_file(root / p)) out.push_back(p);
    return out;
}

// The text of the first alert the console shows after `command`; "" when none.
std::string hiddenInsideAlert(const std::string& output, const std::string& command) {
    const std::string shown = transcriptAfter(output, command);
    const size_t at = shown.find("Alert ");
    return at == std::string::npos ? std::string() : shown.substr(at, shown.find("[OK]", at) - at);
}

// The bodies of the web page's listings of `folders` (paths on the server), asked of the program run
// again without a console.
std::map<std::string, HttpReply> hiddenInsideListings(const fs::path& home, const std::vector<std::string>& folders) {
    std::map<std::string, HttpReply> out;
    AppRunOptions options;
    const std::string listening = "listening on 127.0.0.1:";
    options.signalWhenLogged = listening;
    options.whileRunning = [&](const std::string&, const std::string& log) {
        HttpTestClient client("127.0.0.1", uint16_t(std::stoi(log.substr(log.find(listening) + listening.size()))));
        for (const auto& folder : folders) out[folder] = client.get(folder + "?type=list&guid=h");
    };
    options.signal = SIGTERM;
    AppRun r = runAppWith({"--home", home.string(), "--no-console", "--photo-access", "yes", "--log", "info"}, options);
    EXPECT_FALSE(r.timedOut) << r.errors;
    return out;
}

}  // namespace

TEST(HiddenInsideEndToEnd, AFolderOfDocumentsGoesNowhereItsDocumentsWouldBeHidden) {
    const std::string albumsShowOnly = "Albums show only pictures and videos";
    const struct {
        const char* what;
        std::string script;
        std::string alertAfter;                      // the command after which the alert is on screen ("" none)
        std::string said;                            // what it says
        std::vector<std::string> zed, notes, outer;  // what each folder then holds
        std::vector<std::string> root;               // what else the root of Documents holds
        // The folders whose listing on the web page then names a picture ("" none).
        std::vector<std::pair<std::string, std::string>> pageLists = {};
    } cases[] = {
        {"Cut, then Choose in an album",
         "tap Edit\ntap Notes\ntap Cut.png\ntap Zed\ntap Choose\nwait idle\n",
         "wait idle",
         "Not pasted: “Notes/n.txt” would not be shown here. " + albumsShowOnly,
         {"z.jpg"},
         {"n.txt", "p.jpg"},
         {"notes.zip", "sub/q.jpg", "sub/s.txt"},
         {},
         {{"/Notes", "p"}, {"/.Zed", "z"}}},
        {"Copy, then Choose in an album",
         "tap Edit\ntap Notes\ntap Copy.png\ntap Zed\ntap Choose\nwait idle\n",
         "wait idle",
         "Not pasted: “Notes/n.txt” would not be shown here. " + albumsShowOnly,
         {"z.jpg"},
         {"n.txt", "p.jpg"},
         {"notes.zip", "sub/q.jpg", "sub/s.txt"},
         {}},
        {"Move To... an album from a plain folder",
         "tap Outer\ntap Edit\ntap sub\ntap Action\nalert \"Move To...\"\ntap .Zed\ntap Paste.png\nwait idle\n",
         "wait idle",
         "Not pasted: “sub/s.txt” would not be shown here. " + albumsShowOnly,
         {"z.jpg"},
         {"n.txt", "p.jpg"},
         {"notes.zip", "sub/q.jpg", "sub/s.txt"},
         {},
         {{"/Outer/sub", "q"}, {"/.Zed", "z"}}},
        {"Copy To... an album from a plain folder",
         "tap Outer\ntap Edit\ntap sub\ntap Action\nalert \"Copy To...\"\ntap .Zed\ntap Paste.png\nwait idle\n",
         "wait idle",
         "Not pasted: “sub/s.txt” would not be shown here. " + albumsShowOnly,
         {"z.jpg"},
         {"n.txt", "p.jpg"},
         {"notes.zip", "sub/q.jpg", "sub/s.txt"},
         {}},
        {"Copy To... the root of Documents, where a plain folder lists everything",
         "tap Outer\ntap Edit\ntap sub\ntap Action\nalert \"Copy To...\"\ntap Paste.png\nwait idle\n",
         "",
         "",
         {"z.jpg"},
         {"n.txt", "p.jpg"},
         {"notes.zip", "sub/q.jpg", "sub/s.txt"},
         {"sub", "sub/q.jpg", "sub/s.txt"}},
        {"Cut, then Paste in the local documents, where a plain folder lists everything",
         "tap Outer\ntap Edit\ntap sub\ntap Cut.png\nback\ntap Documents\ntap Edit\ntap notes.zip\ntap Paste.png\n"
         "wait idle\n",
         "",
         "",
         {"z.jpg"},
         {"n.txt", "p.jpg"},
         {},
         {"notes.zip", "sub", "sub/q.jpg", "sub/s.txt"}},
        {"Move To... the local documents, where a plain folder lists everything",
         "tap Outer\ntap Edit\ntap sub\ntap Action\nalert \"Move To...\"\ntap Paste.png\nwait idle\n",
         "",
         "",
         {"z.jpg"},
         {"n.txt", "p.jpg"},
         {"notes.zip"},
         {"sub", "sub/q.jpg", "sub/s.txt"}},
        {"Extract To... an album",
         "tap Outer\ntap notes.zip\nalert \"Extract To...\"\ntap .Zed\ntap Done\nwait idle\n",
         "wait idle",
         "Not extracted: “n.txt”. " + albumsShowOnly,
         {"Notes/p.jpg", "z.jpg"},
         {"n.txt", "p.jpg"},
         {"notes.zip", "sub/q.jpg", "sub/s.txt"},
         {}},
        {"Extract To... the root of a folder whose name makes it an album",
         "tap Outer\ntap trip.zip\nalert \"Extract To...\"\ntap Done\nwait idle\n",
         "wait idle",
         "Not extracted: “n.txt”. " + albumsShowOnly,
         {"z.jpg"},
         {"n.txt", "p.jpg"},
         {"sub/q.jpg", "sub/s.txt", "trip.zip"},
         {".Trip", ".Trip/p.jpg"}},
        {"Extract from the local documents, which makes an album",
         "tap Documents\ntap notes.zip\nalert Extract\nwait idle\n",
         "wait idle",
         "Not extracted: “n.txt”. Albums take only pictures and videos",
         {"z.jpg"},
         {"n.txt", "p.jpg"},
         {"sub/q.jpg", "sub/s.txt"},
         {".Notes 2", ".Notes 2/p.jpg", "notes.zip"}},  // "Notes" is taken
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestContainer container;
        const fs::path docs = platform::Container::documents();
        const fs::path work = container.outside() / "work";
        fixtures::writeText(work / "Notes" / "n.txt", "notes");
        ASSERT_TRUE(fixtures::writeQuadrantPicture((work / "Notes" / "p.jpg").string(), 16, 16));
        // notes.zip holds Notes/, trip.zip the same as .Trip/, a name that makes an album of it.
        const bool trip = c.script.find("trip.zip") != std::string::npos;
        const std::string inside = trip ? ".Trip/" : "Notes/";
        const std::vector<std::pair<std::string, std::string>> archived = {
            {inside + "n.txt", "notes"}, {inside + "p.jpg", fixtures::readText(work / "Notes" / "p.jpg")}};
        fs::create_directories(docs / ".Zed");
        fs::create_directories(docs / "Outer" / "sub");
        fs::copy(work / "Notes", docs / "Notes");
        fs::copy_file(work / "Notes" / "p.jpg", docs / ".Zed" / "z.jpg");
        fs::copy_file(work / "Notes" / "p.jpg", docs / "Outer" / "sub" / "q.jpg");
        fixtures::writeText(docs / "Outer" / "sub" / "s.txt", "sub");
        const bool fromTheRoot = c.script.find("tap Documents") != std::string::npos;
        ASSERT_TRUE(fixtures::writeStoredZip(
            ((fromTheRoot ? docs : docs / "Outer") / (trip ? "trip.zip" : "notes.zip")).string(), archived));

        AppRun r = runApp({"--home", container.home().string()}, c.script);
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
        EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
        if (c.alertAfter.empty()) {
            EXPECT_EQ(r.output.find("Alert \"PhotoZelto\""), std::string::npos) << r.output;
        } else {
            const std::string alert = hiddenInsideAlert(r.output, c.alertAfter);
            EXPECT_NE(alert.find(c.said), std::string::npos) << alert << "\n" << r.output;
        }
        EXPECT_EQ(hiddenInsideFilesBelow(docs / ".Zed"), c.zed);
        EXPECT_EQ(hiddenInsideFilesBelow(docs / "Notes"), c.notes);
        EXPECT_EQ(hiddenInsideFilesBelow(docs / "Outer"), c.outer);
        std::vector<std::string> rest;
        for (const auto& p : fixtures::pathsBelow(docs)) {
            const std::string top = p.substr(0, p.find('/'));
            if (top != ".Zed" && top != "Notes" && top != "Outer" && top != ".System") rest.push_back(p);
        }
        EXPECT_EQ(rest, c.root);
        if (c.pageLists.empty()) continue;
        // The web page lists the pictures where they stayed, and the album gained nothing.
        std::vector<std::string> folders;
        for (const auto& [folder, name] : c.pageLists) folders.push_back(folder);
        auto listings = hiddenInsideListings(container.home(), folders);
        for (const auto& [folder, name] : c.pageLists) {
            const HttpReply& listing = listings[folder];
            EXPECT_EQ(listing.status, 200) << folder;
            EXPECT_NE(listing.body.find("{'name':'" + name + "','url':'"), std::string::npos) << folder << "\n"
                                                                                              << listing.body;
            EXPECT_EQ(listing.body.find("'name':'Notes'"), std::string::npos) << folder << "\n" << listing.body;
            EXPECT_EQ(listing.body.find("'name':'sub'"), std::string::npos) << folder << "\n" << listing.body;
        }
    }
}
