// LockInSightEndToEndTest.cpp — the program, driven through console scripts, leaves for the
// background and comes back while a screen over the first tab shows what a lock guards: a picker
// inside a locked album, the archive browser of a locked archive among the locked local documents,
// the editor showing a locked text. The login asks the password of the innermost lock on what is in
// sight first (then those of the other locks on it); without it (none, a wrong one, the password of
// another lock) nothing of it shows and nothing of it can be touched, and with them the screen shows
// again as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "MediaFixtures.h"
#include "PdfFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// One small picture named `name` in the album folder `album` (made when missing).
void writeAlbumPicture(const fs::path& album, const std::string& name) {
    const fs::path made = fixtures::writePictures(album / ".made", 1) / "p100.png";
    fs::rename(made, album / name);
    fs::remove_all(album / ".made");
}

void lock(const fs::path& item, const std::string& password) {
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(item.string(), password)) << item;
}

// The transcript of the `nth` (from 0) echo of `command` on.
std::string transcriptOfNth(const std::string& output, const std::string& command, int nth) {
    size_t at = 0;
    for (int i = 0; i <= nth; ++i) {
        at = output.find("> " + command + "\n", i == 0 ? 0 : at + 1);
        if (at == std::string::npos) return {};
    }
    return transcriptAfter(output, command, at);
}

// A screen over the first tab that shows what a lock guards, reached as a person reaches it.
struct GuardedScreen {
    const char* what;
    std::function<void(const fs::path& docs)> layOut;
    const char* reach;     // the commands that bring it into sight, its passwords given
    const char* shown;     // what it shows of what the lock guards
    const char* header;    // the login names the lock it asks
    const char* password;  // that lock's
    const char* touches;   // commands that would act on what it shows (a touch on the middle
                           // of the screen reaches the lock's own screen)
    // What those commands would move, copy or extract is where it was (none: they change no file).
    std::function<bool(const fs::path& docs)> untouched;
    // The commands that give the other locks on it, asked after that one's (a password opens its
    // own lock only); none when it has one lock.
    const char* further = "";
};

bool holdsNoFileNamed(const fs::path& docs, const std::string& name) {
    for (const std::string& path : fixtures::pathsBelow(docs))
        if (fs::path(path).filename() == name) return false;
    return true;
}

const GuardedScreen kGuardedScreens[] = {
    {"the album picker inside a locked album",
     [](const fs::path& docs) {
         writeAlbumPicture(docs / ".Open", "open.png");
         writeAlbumPicture(docs / ".Trip", "trip.png");
         lock(docs / ".Trip", "tp");
     },
     "tap Open\nwait idle\ntap +\nwait idle\ntap Trip\nalert OK tp\nwait idle\n", "Tile \"trip.png\"",
     "  Section \"/Trip\"\n", "tp", "tap trip.png\ntap Choose\n",
     [](const fs::path& docs) { return fs::exists(docs / ".Trip/trip.png") && !fs::exists(docs / ".Open/trip.png"); }},
    {"the Copy To picker inside a locked album",
     [](const fs::path& docs) {
         fixtures::writeText(docs / "Text files bak" / "note.txt", "note");
         writeAlbumPicture(docs / ".Trip" / "Day1", "trip.png");
         lock(docs / ".Trip", "tp");
     },
     "tap \"Text files bak\"\nwait idle\nhold note.txt\nalert \"Copy To...\"\nwait idle\ntap .Trip\nalert OK tp\n"
     "wait idle\n",
     "\"Day1\"", "  Section \"/Trip\"\n", "tp", "tap Day1\ntap Paste.png\n",
     [](const fs::path& docs) {
         return fixtures::namesIn(docs / ".Trip/Day1") == std::vector<std::string>{"trip.png"};
     }},
    {"the archive browser of a locked archive among the locked local documents",
     [](const fs::path& docs) {
         ASSERT_TRUE(fixtures::writeStoredZip((docs / "Trip.zip").string(), {{"trip-notes.txt", "the notes"}}));
         lock(docs / "Trip.zip", "tp");
         lock(docs / FileManagerUtil::kLocalDocumentName, "dp");
     },
     "tap Documents\nalert OK dp\nwait idle\ntap Trip.zip\nalert OK tp\nalert \"View File\"\nwait idle\n",
     "\"trip-notes.txt\"", "  Section \"/Trip.zip\"\n", "tp", "tap trip-notes.txt\ntap Extract\n",
     [](const fs::path& docs) { return holdsNoFileNamed(docs, "trip-notes.txt"); }, "type dp\ntap Login\n"},
    {"the editor showing a locked text",
     [](const fs::path& docs) {
         fixtures::writeText(docs / "Text files bak" / "notes.txt", "the secret words");
         lock(docs / "Text files bak" / "notes.txt", "np");
     },
     "tap \"Text files bak\"\nwait idle\ntap notes.txt\nalert OK np\nwait idle\n", "the secret words",
     "  Section \"/Text files bak/notes.txt\"\n", "np", "tap Edit\ntap Action\n",
     [](const fs::path& docs) { return fixtures::readText(docs / "Text files bak/notes.txt") == "the secret words"; }},
    {"the web preview of a locked document",
     [](const fs::path& docs) {
         fs::create_directories(docs / "Papers");
         ASSERT_TRUE(fixtures::writeWordDocument((docs / "Papers" / "letter.docx").string(), "Dear Ann, the plan"));
         lock(docs / "Papers" / "letter.docx", "lp");
     },
     "tap Papers\nwait idle\ntap letter.docx\nalert OK lp\nwait for \"the plan\"\nwait idle\n",
     "Dear Ann, the plan",
     "  Section \"/Papers/letter.docx\"\n",
     "lp",
     "tap Action\n",
     {}},
    {"the PDF viewer of a locked document",
     [](const fs::path& docs) {
         fs::create_directories(docs / "Papers");
         ASSERT_TRUE(fixtures::writePdfPages((docs / "Papers" / "manual.pdf").string(), 2));
         lock(docs / "Papers" / "manual.pdf", "mp");
     },
     "tap Papers\nwait idle\ntap manual.pdf\nalert OK mp\nwait for \"PDFPage 1 of 2\"\nwait idle\n",
     "PDFPage 1 of 2",
     "  Section \"/Papers/manual.pdf\"\n",
     "mp",
     "",
     {}},
    {"the picture viewer of a locked picture",
     [](const fs::path& docs) {
         writeAlbumPicture(docs / "Papers", "scan.png");
         lock(docs / "Papers" / "scan.png", "sp");
     },
     "tap Papers\nwait idle\ntap scan.png\nalert OK sp\nwait idle\n",
     "Picture \"1 of 1 - scan.png\"",
     "  Section \"/Papers/scan.png\"\n",
     "sp",
     "",
     {}},
    // A chapter read from the book's contents is a page unpacked out of it, which no lock names:
    // the book under it in the reader's stack is what the lock guards.
    {"a chapter of a locked book",
     [](const fs::path& docs) {
         fs::create_directories(docs / "Papers");
         ASSERT_TRUE(fixtures::writeStoredZip(
             (docs / "Papers" / "book.epub").string(),
             {{"mimetype", "application/epub+zip"},
              {"META-INF/container.xml",
               R"(<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:)"
               R"(container"><rootfiles><rootfile full-path="content.opf" media-type="application/oebps-package+)"
               R"(xml"/></rootfiles></container>)"},
              {"content.opf",
               R"(<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="2.0"><metadata )"
               R"(xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Book</dc:title></metadata><manifest><item )"
               R"(id="c1" href="c1.xhtml" media-type="application/xhtml+xml"/></manifest><spine><itemref )"
               R"(idref="c1"/></spine></package>)"},
              {"c1.xhtml", "<html><body><p>The hidden chapter</p></body></html>"}}));
         lock(docs / "Papers" / "book.epub", "bp");
     },
     "tap Papers\nwait idle\ntap book.epub\nalert OK bp\nwait for \"Chapter 1\"\nlink 1\nwait for \"hidden "
     "chapter\"\nwait idle\n",
     "The hidden chapter",
     "  Section \"/Papers/book.epub\"\n",
     "bp",
     "",
     {}},
    // Long enough to be playing still when the application leaves (which pauses it).
    {"the music player playing a locked song",
     [](const fs::path& docs) {
         fs::create_directories(docs / "Papers");
         ASSERT_TRUE(fixtures::writeTestAudio((docs / "Papers" / "song.mp3").string(), 60, "My Song"));
         lock(docs / "Papers" / "song.mp3", "sp");
     },
     "tap Papers\nwait idle\ntap song.mp3\nalert OK sp\nwait for \"My Song\"\n",
     "Label \"My Song\"",
     "  Section \"/Papers/song.mp3\"\n",
     "sp",
     "tap Pause\ntap Done\n",
     {}},
    {"the movie player playing a locked movie",
     [](const fs::path& docs) {
         fs::create_directories(docs / "Papers");
         ASSERT_TRUE(fixtures::writeTestVideo((docs / "Papers" / "clip.mp4").string(), 64, 48, 3600));
         lock(docs / "Papers" / "clip.mp4", "cp");
     },
     "tap Papers\nwait idle\ntap clip.mp4\nalert OK cp\nwait for \"Label \\\"Video\\\"\"\n",
     "Label \"clip.mp4\"\nLabel \"Video\"",
     "  Section \"/Papers/clip.mp4\"\n",
     "cp",
     "tap Done\n",
     {}},
};

}  // namespace

TEST(LockInSightEndToEnd, WhatAScreenOverTheFirstTabShowsIsCoveredByItsInnermostLock) {
    for (const auto& screen : kGuardedScreens) {
        SCOPED_TRACE(screen.what);
        TestContainer container;
        const fs::path docs = platform::Container::documents();
        screen.layOut(docs);
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

        // Away and back; then the commands that would act on it, the login without a password and
        // with a wrong one, and at last with the right one.
        const std::string script = std::string(screen.reach) + "background\nforeground\n" + screen.touches +
                                   "tap Login\nalert OK\ntype wrong\ntap Login\nalert OK\ntype " + screen.password +
                                   "\ntap Login\n" + screen.further;
        AppRun r = runApp({"--home", container.home().string()}, script);
        ASSERT_FALSE(r.timedOut) << r.output;

        // The screen the last step before leaving showed.
        const size_t leaving = r.output.find("> background");
        ASSERT_NE(leaving, std::string::npos) << r.output;
        const size_t lastStep = r.output.rfind("\n> ", leaving - 2) + 1;
        EXPECT_NE(r.output.substr(lastStep, leaving - lastStep).find(screen.shown), std::string::npos)
            << "it shows before it leaves\n"
            << r.output;
        const std::string back = transcriptAfter(r.output, "foreground");
        EXPECT_NE(back.find(screen.header), std::string::npos) << back;
        EXPECT_EQ(back.find(screen.shown), std::string::npos) << "it shows under the lock:\n" << back;
        // Nothing under the lock takes a touch: each of those commands failed.
        const size_t foreground = r.output.find("> foreground");
        std::istringstream touches(screen.touches);
        for (std::string touch; std::getline(touches, touch);)
            EXPECT_NE(transcriptAfter(r.output, touch, foreground).find("\nerror: line "), std::string::npos)
                << touch << "\n"
                << r.output;
        if (screen.untouched) {
            EXPECT_TRUE(screen.untouched(docs)) << r.output;
        }
        // No password, a wrong one: the lock stays, and shows nothing of it.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::string refused = transcriptOfNth(r.output, "alert OK", attempt);
            SCOPED_TRACE(attempt);
            EXPECT_NE(transcriptOfNth(r.output, "tap Login", attempt).find("The password is incorrect."),
                      std::string::npos)
                << r.output;
            EXPECT_NE(refused.find(screen.header), std::string::npos) << refused;
            EXPECT_EQ(refused.find(screen.shown), std::string::npos) << refused;
        }
        // Its password (and those of the other locks on it): the screen is back as it was.
        const std::string opened = transcriptAfter(r.output, "tap Login", r.output.rfind("> tap Login\n"));
        EXPECT_NE(opened.find(screen.shown), std::string::npos) << opened;
        EXPECT_EQ(opened.find("Button \"Login\""), std::string::npos) << opened;
    }
}

// The album picker opened from a locked album shows another locked album: each lock is asked in
// turn, the one over the screen in sight first, and neither password stands for the other. A picker
// that shows nothing locked leaves the lock to the album under it.
TEST(LockInSightEndToEnd, ScreensInSightUnderDifferentLocksAskEachPasswordTheFrontOneFirst) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    writeAlbumPicture(docs / ".Trip", "trip.png");
    writeAlbumPicture(docs / ".Other", "other.png");
    writeAlbumPicture(docs / ".Open", "open.png");
    lock(docs / ".Trip", "tp");
    lock(docs / ".Other", "op");
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    const std::string pickerOverTrip = "tap Trip\nalert OK tp\nwait idle\ntap +\nwait idle\n";

    AppRun r = runApp(
        {"--home", container.home().string()},
        pickerOverTrip +
            "tap Other\nalert OK op\nwait idle\nbackground\nforeground\n"
            "type tp\ntap Login\nalert OK\ntype op\ntap Login\ntype tp\ntap Login\nback\ntap Cancel\nwait idle\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    const std::string back = transcriptAfter(r.output, "foreground");
    EXPECT_NE(back.find("  Section \"/Other\"\n"), std::string::npos) << back;
    EXPECT_EQ(back.find("other.png"), std::string::npos) << back;
    // Trip's password does not open Other's lock.
    EXPECT_NE(transcriptOfNth(r.output, "tap Login", 0).find("The password is incorrect."), std::string::npos)
        << r.output;
    // Other's opens it, and Trip's is asked next: the album under the picker shows what it guards.
    const std::string next = transcriptOfNth(r.output, "tap Login", 1);
    EXPECT_NE(next.find("  Section \"/Trip\"\n"), std::string::npos) << next;
    EXPECT_NE(next.find("TextField []"), std::string::npos) << "the field is empty again:\n" << next;
    for (const char* hidden : {"other.png", "trip.png"}) EXPECT_EQ(next.find(hidden), std::string::npos) << next;
    EXPECT_NE(transcriptOfNth(r.output, "tap Login", 2).find("Tile \"other.png\""), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "wait idle", r.output.rfind("> wait idle\n")).find("Tile \"trip.png\""),
              std::string::npos)
        << r.output;

    AppRun open = runApp({"--home", container.home().string()},
                         pickerOverTrip + "tap Open\nwait idle\nbackground\nforeground\ntype tp\ntap Login\n");
    ASSERT_FALSE(open.timedOut) << open.output;
    EXPECT_EQ(open.exitCode, 0) << open.output << open.errors;
    const std::string covered = transcriptAfter(open.output, "foreground");
    EXPECT_NE(covered.find("  Section \"/Trip\"\n"), std::string::npos) << covered;
    EXPECT_EQ(covered.find("open.png"), std::string::npos) << covered;
    EXPECT_NE(transcriptAfter(open.output, "tap Login").find("Tile \"open.png\""), std::string::npos) << open.output;
}
