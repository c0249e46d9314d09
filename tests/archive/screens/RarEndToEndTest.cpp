// RarEndToEndTest.cpp — rar archives in the built program, driven through the console: a stop
// RarEndToEndTest.cpp — rar archives in the built program, driven through the console: a stop
// (quit, SIGTERM, the busy overlay's Cancel, the browser's own Cancel) is heeded at once while a
// rar's headers are walked; a rar that declares more than there is room for is refused before
// anything is written, and after a write that fails every entry not extracted is named; a selection
// is extracted in one walk of the archive; entries checked by the BLAKE2sp hash of their data are
// checked, and a hash record too short for its hash gives none.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../ArchiveFixtures.h"
#include "AppRunner.h"
#include "FileSystemFaults.h"
#include "MainThreadHold.h"
#include "RarFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

// "wait idle" with a deadline that only a stuck program passes; its echo names it so.
std::string rarIdleCommand() { return "wait idle " + std::to_string(int(testSeconds(120))); }
std::string rarIdle() { return rarIdleCommand() + "\n"; }

}  // namespace

// A set of rar volumes whose headers hold a million small blocks each (each volume the same file,
// linked under every part's name): walking them all takes our header walk as long as the user
// likes. Extract (RAR 4) and View File (RAR 5, whose listing walks the headers itself), then quit,
// SIGTERM or the busy overlay's Cancel once the walk began: the program ends (or the screen is
// free) at once, nothing extracted, the archive as it was.
TEST(RarEndToEnd, AStopWhileARarsHeadersAreWalkedIsHeededAtOnce) {
    constexpr int kVolumes = 400;
    constexpr uint64_t kBlocks = 1000000;
    const std::vector<rarfixtures::File> files{{"inside.txt", "inside"}};
    const struct {
        const char* name;
        bool rar5;
        const char* answer;  // what the archive sheet is answered
        const char* logged;  // the log line that says the walk began
        std::string then;    // typed then
        int signal;          // or this signal sent then
    } cases[] = {
        {"RAR 4, Extract, quit", false, "Extract", "URarArchive:extract ", "quit\n", 0},
        {"RAR 4, Extract, SIGTERM", false, "Extract", "URarArchive:extract ", "", SIGTERM},
        {"RAR 4, Extract, Cancel", false, "Extract", "URarArchive:extract ",
         "tap Busy Cancel\nwait gone Busy " + std::to_string(int(testSeconds(120))) + "\n", 0},
        {"RAR 5, View File, quit", true, "\"View File\"", "URarArchive:listFiles ", "quit\n", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestContainer c;
        const fs::path docs = platform::Container::documents() / "Files";
        const std::string bytes = k.rar5 ? rarfixtures::rar5(files, kBlocks) : rarfixtures::rar4(files, kBlocks);
        ASSERT_TRUE(rarfixtures::write(docs / "big.part001.rar", bytes));
        std::vector<std::string> names{"big.part001.rar"};
        for (int i = 2; i <= kVolumes; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "big.part%03d.rar", i);
            fs::create_hard_link(docs / "big.part001.rar", docs / name);
            names.push_back(name);
        }
        AppRunOptions options;
        options.input = "tap 1.1\ntap big.part001.rar\nalert " + std::string(k.answer) + "\n";
        options.signalWhenLogged = k.logged;
        options.inputOnceSeen = k.then;
        options.signal = k.signal;
        options.timeoutSeconds = testSeconds(120);
        AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes", "--log", "debug"}, options);
        ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000) << r.errors.substr(0, 4000);
        EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
        EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output.substr(0, 4000);
        EXPECT_EQ(fixtures::namesIn(docs), names) << r.output.substr(0, 4000);
        EXPECT_EQ(fs::file_size(docs / "big.part001.rar"), bytes.size());
    }
}

// The archive browser closed with its Cancel while it lists a set of volumes whose headers take
// long to walk (each volume the same file of eight million blocks readers skip, linked under every
// part's name; the walk takes half a minute): the Cancel is answered and the walk stops with it (the
// program's jobs work little more before it is found idle), and the next archive opened lists at once.
TEST(RarEndToEnd, ClosingTheBrowserStopsItsListingAndTheNextArchiveListsAtOnce) {
    constexpr int kVolumes = 400;
    constexpr uint64_t kBlocks = 8000000;
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Files";
    ASSERT_TRUE(rarfixtures::write(docs / "big.part001.rar", rarfixtures::rar5({{"inside.txt", "inside"}}, kBlocks)));
    for (int i = 2; i <= kVolumes; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "big.part%03d.rar", i);
        fs::create_hard_link(docs / "big.part001.rar", docs / name);
    }
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "one.zip").string(), {{"one.txt", "one"}}));
    // The Cancel is typed once the browser shows (the console shows it while it lists). From then
    // until the program is found idle, its jobs work little: a walk that went on, or a Cancel that
    // waited for it, would cost them the walk's tens of seconds of processor time (a figure the
    // machine's load does not stretch, as it does the time on the clock).
    int pid = 0;
    MainThreadHold hold;
    AppRunOptions options;
    options.started = [&pid](int started) { pid = started; };
    options.input = "tap 1.1\ntap big.part001.rar\nalert \"View File\"\n";
    options.signalWhen = "Nav: [Cancel] \"big.part001.rar-";
    options.whileRunning = [&](const std::string&, const std::string&) { hold.start(pid); };
    const std::string idle = "wait idle " + std::to_string(int(testSeconds(120)));
    options.inputOnceSeen = "tap Cancel\n" + idle + "\ntap one.zip\nalert \"View File\"\n";
    options.thenSteps = {{"> tap one.zip", [&](const std::string&, const std::string&) { hold.stop(); }, ""}};
    options.timeoutSeconds = testSeconds(300);
    const AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes"}, options);
    ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000);
    EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
    ASSERT_NE(r.output.find("> tap one.zip"), std::string::npos) << r.output.substr(0, 4000);
    ASSERT_TRUE(hold.readable()) << hold.describe();
    EXPECT_LT(hold.programSeconds() - hold.mainSeconds(), testSeconds(3))
        << "the walk went on after the Cancel: " << hold.describe();
    const std::string waited = transcriptAfter(r.output, idle);
    EXPECT_EQ(waited.find("error:"), std::string::npos) << "the walk went on\n" << waited;
    const std::string next = transcriptAfter(r.output, "alert \"View File\"", r.output.find("> tap one.zip"));
    EXPECT_NE(next.find("Nav: [Cancel] \"one.zip-1\""), std::string::npos) << next;
    EXPECT_NE(next.find("\"one.txt\""), std::string::npos) << next;
}

// Extracted beside itself onto a disk with less room than the archive declares: a rar of thirty
// entries of one MiB, every one named "a.bin", is refused before a byte is written, in either
// format; a rar of two thousand small files whose declared sizes fit, but whose files do not (each
// takes a page of the disk), is extracted until the disk is full, and the alert names every entry
// not extracted (ten by name, the rest counted).
TEST(RarEndToEnd, ARarThatDoesNotFitIsRefusedOrEveryEntryLeftOutIsNamed) {
    const std::vector<rarfixtures::File> repeated(30, rarfixtures::File{"a.bin", std::string(1 << 20, 'a')});
    std::vector<rarfixtures::File> small;
    for (int i = 0; i < 2000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "small/f%04d.txt", i);
        small.push_back({name, std::string(1500, 'x')});
    }
    const struct {
        const char* name;
        std::string bytes;
        uint64_t room;
        bool refused;
    } cases[] = {
        {"RAR 5 of one name", rarfixtures::rar5(repeated), 20u << 20, true},
        {"RAR 4 of one name", rarfixtures::rar4(repeated), 20u << 20, true},
        {"RAR 5 of small files", rarfixtures::rar5(small), 4u << 20, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestContainer c;
        const fs::path docs = platform::Container::documents() / "Files";
        ASSERT_TRUE(rarfixtures::write(docs / "many.rar", k.bytes));
        AppRun r;
        {
            // Only a real small file system: the extraction's scratch folder is where it fills.
            testfaults::FullFolder full(c.home() / "tmp", k.room);
            if (!full.mounted()) GTEST_SKIP() << "no small file system here: " << full.whyNot();
            r = runApp({"--home", c.home().string()},
                       "tap 1.1\ntap many.rar\nalert Extract\n" + rarIdle() + "alert OK\n", testSeconds(120));
        }
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
        const auto alerts = alertTextsAfter(r.output, rarIdleCommand(), r.output.find("> alert Extract"));
        ASSERT_EQ(alerts.size(), 1u) << r.output;
        if (k.refused) {
            EXPECT_EQ(alerts[0], "There is not enough free space to extract the archive.") << r.output;
            EXPECT_EQ(fixtures::namesIn(docs), std::vector<std::string>{"many.rar"});
            continue;
        }
        // Every file not placed is counted in the alert: ten named, the rest in "and N more".
        size_t placed = 0;
        if (fs::is_directory(docs / "small"))
            for ([[maybe_unused]] const auto& f : fs::directory_iterator(docs / "small")) ++placed;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(alerts[0], m, std::regex("and ([0-9,]+) more"))) << alerts[0];
        std::string digits = m[1].str();
        std::erase(digits, ',');
        EXPECT_GT(placed, 0u) << alerts[0];
        EXPECT_EQ(placed + 10 + std::stoul(digits), 2000u) << alerts[0];
    }
}

// A folder of five thousand empty files in a rar, all of them chosen in the archive browser and
// extracted: the archive is walked once for the whole selection (a walk per entry would take many
// minutes), and every file is placed.
TEST(RarEndToEnd, ASelectionOfARarIsExtractedInOneWalk) {
    constexpr int kFiles = 5000;
    std::vector<rarfixtures::File> files;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "many/f%04d.txt", i);
        files.push_back({name, ""});
    }
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Files";
    ASSERT_TRUE(rarfixtures::write(docs / "many.rar", rarfixtures::rar4(files)));
    const std::string script = "tap 1.1\ntap many.rar\nalert \"View File\"\n" + rarIdle() +
                               "tap many\ntap SelectAll.png\ntap Extract\n" + rarIdle();
    AppRun r = runApp({"--home", c.home().string(), "--log", "debug"}, script, testSeconds(120));
    ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000);
    EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
    EXPECT_EQ(r.errors.find("command(s) failed"), std::string::npos) << r.errors.substr(0, 4000);
    size_t placed = 0;
    for ([[maybe_unused]] const auto& f : fs::directory_iterator(docs / "many")) ++placed;
    EXPECT_EQ(placed, size_t(kFiles));
    size_t walks = 0;
    for (size_t at = r.errors.find("URarArchive:extract "); at != std::string::npos;
         at = r.errors.find("URarArchive:extract ", at + 1))
        ++walks;
    EXPECT_EQ(walks, 1u);
}

// A RAR 5 whose entries carry the BLAKE2sp hash of their data, no CRC-32: whole, every entry is
// extracted; with ten bytes of one such entry changed (and of one checked by its CRC-32), both are
// left out and named, the rest extracted.
TEST(RarEndToEnd, EntriesCheckedByTheirBlake2spHashAreChecked) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Files";
    fs::create_directories(docs / "whole");
    fs::create_directories(docs / "damaged");
    fs::copy_file(archive_fixtures::readerPath("blake5.rar"), docs / "whole" / "blake5.rar");
    fs::copy_file(archive_fixtures::readerPath("damagedblake5.rar"), docs / "damaged" / "damagedblake5.rar");
    const std::string script = "tap 1.1\ntap whole\ntap blake5.rar\nalert Extract\n" + rarIdle() +
                               "back\ntap damaged\ntap damagedblake5.rar\nalert Extract\n" + rarIdle() + "alert OK\n";
    AppRun r = runApp({"--home", c.home().string()}, script, testSeconds(120));
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    EXPECT_EQ(alertTextsAfter(r.output, rarIdleCommand(), r.output.find("> tap blake5.rar")),
              std::vector<std::string>{})
        << "the whole archive extracts without a word\n"
        << r.output;
    EXPECT_EQ(fixtures::pathsBelow(docs / "whole"), (std::set<std::string>{"blake5.rar", "blake5", "blake5/crc.png",
                                                                           "blake5/hashed.png", "blake5/short.txt"}));
    EXPECT_EQ(fixtures::readText(docs / "whole" / "blake5" / "short.txt"), "hashed too\n");
    EXPECT_EQ(
        alertTextsAfter(r.output, rarIdleCommand(), r.output.find("> tap damagedblake5.rar")),
        std::vector<std::string>{
            "The archive is damaged or not supported.\\nNot extracted: \u201chashed.png\u201d, \u201ccrc.png\u201d."})
        << r.output;
    EXPECT_EQ(fixtures::pathsBelow(docs / "damaged"), (std::set<std::string>{"damagedblake5.rar", "short.txt"}));
}

// A RAR 5 whose one file header takes 1.5 MB and ends in a hash record declared one byte long,
// with no room for its hash (other readers list and extract it): the archive browser lists the
// file, and its Extract writes it whole and says nothing, the file checked by its CRC-32.
TEST(RarEndToEnd, AHashRecordTooShortForItsHashIsListedAndExtractedWithoutIt) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Files";
    const std::string data = "checked by its CRC\n";
    const std::string extra = rarfixtures::extraEndingInAShortHashRecord(1500000);
    ASSERT_TRUE(rarfixtures::write(docs / "short-hash.rar", rarfixtures::rar5({{"a.txt", data, extra}})));
    const std::string script =
        "tap 1.1\ntap short-hash.rar\nalert \"View File\"\n" + rarIdle() + "tap Extract\n" + rarIdle();
    AppRun r = runApp({"--home", c.home().string()}, script, testSeconds(120));
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    EXPECT_NE(transcriptAfter(r.output, "alert \"View File\"").find("\"a.txt\""), std::string::npos) << r.output;
    EXPECT_EQ(alertTextsAfter(r.output, rarIdleCommand(), r.output.find("> tap Extract")), std::vector<std::string>{})
        << r.output;
    EXPECT_EQ(fixtures::pathsBelow(docs), (std::set<std::string>{"short-hash.rar", "a.txt"})) << r.output;
    EXPECT_EQ(fixtures::readText(docs / "a.txt"), data);
}
