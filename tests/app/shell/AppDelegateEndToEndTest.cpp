// AppDelegateEndToEndTest.cpp — the program launched in a prepared container and driven through
// console scripts: the launch sequence, the lock and its login screen, the background and
// foreground side effects, and Open-in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/services/SystemUtils.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "FileSystemFaults.h"
#include "KilledWriters.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "app/lock/TouchIDSettings.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/StagingRecord.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {
void touch(const fs::path& p, const std::string& text = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

std::string documents() { return platform::Container::documents().string(); }

// What the prepared container holds must be on disk before the program reads it.
void saveSettings() { ASSERT_TRUE(platform::UserDefaults::standard().synchronize()); }

// Reads the settings the program wrote.
void reloadSettings() {
    auto& defaults = platform::UserDefaults::standard();
    defaults.open(defaults.filePath());
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size())) ++n;
    return n;
}

// Runs the script; a script whose commands all succeed ends with 0, one with a failed command with 1.
AppRun run(const TestContainer& c, const std::string& script, std::vector<std::string> extra = {}, int exitCode = 0) {
    std::vector<std::string> args = {"--home", c.home().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    AppRun r = runApp(args, script);
    EXPECT_FALSE(r.timedOut) << r.output << r.errors;
    EXPECT_EQ(r.exitCode, exitCode) << r.errors;
    return r;
}

const char* const kLockHeader = "Section \"Passcode Lock\"";
const char* const kWrongPassword = "\"The password is incorrect.\"";
}  // namespace

TEST(AppDelegateEndToEnd, FreshLaunchShowsThreeTabsCountsAndCleansUp) {
    TestContainer c;
    const fs::path tmp = platform::Container::temporary();
    const fs::path staging = FileOpertion::getTempDirectory();
    touch(tmp / "old.txt");
    touch(tmp / "wifishare" / "upload.part");
    touch(tmp / "archive" / "deep" / "entry.bin");
    touch(staging / "job.part");
    touch(platform::Container::documents() / "keep.txt", "mine");
    fs::create_directories(platform::Container::documents() / ".Kept");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(documents() + "/.Kept", "k"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(documents() + "/.Gone", "g"));
    saveSettings();

    // The share server starts once the clean-up has finished: the script waits until the launch's
    // jobs have ended.
    AppRun r = run(c, "wait idle\ntab 2\ntab Settings\nquit\n");
    EXPECT_NE(r.output.find("(launch 1)"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Tabs: [*Photos*] [Sharing] [Settings]\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Nav: [Refresh] \"Photos\" [Edit]\n"), std::string::npos)
        << "the first tab shows the album list\n"
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tab 2").find("Cell \"http://127.0.0.1:"), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tab Settings").find("Tabs: [Photos] [Sharing] [*Settings*]"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Passcode"), std::string::npos) << "no lock on a fresh container";

    EXPECT_TRUE(fs::is_empty(tmp)) << "every entry of tmp is gone";
    EXPECT_TRUE(!fs::exists(staging) || fs::is_empty(staging));
    EXPECT_TRUE(fs::exists(platform::Container::documents() / "keep.txt"));
    EXPECT_TRUE(fs::exists(platform::Container::documents() / ".Kept"));

    reloadSettings();
    EXPECT_EQ(SystemUtils::getLoginTimes(), 1u) << "the launch is counted once";
    EXPECT_TRUE(FileManagerUtil::isPasswordFile(documents() + "/.Kept"));
    EXPECT_FALSE(FileManagerUtil::isPasswordFile(documents() + "/.Gone")) << "the stale entry is purged";

    r = run(c, "quit\n");
    EXPECT_NE(r.output.find("(launch 2)"), std::string::npos) << r.output;
}

// What moves and copies killed mid-way left beside their targets goes at launch, files and
// folders, at the root and in albums: each recorded its copy when it began. One whose writer
// still holds its record (here, this test, as another process would) stays, and so does every
// item nobody recorded, whatever its name: the same names are albums and files a user gave.
TEST(AppDelegateEndToEnd, LeftoversOfKilledMovesGoAtLaunchUnlessAWriterHoldsThem) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    const std::string uuid = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    const fs::path leftovers[] = {
        docs / (".Trip.moving-" + uuid),             // a folder moved beside its album
        docs / (".box.zip.moving-" + uuid),          // a file at the root
        docs / ".Trip" / (".a.jpg.moving-" + uuid),  // a file in an album
        docs / ".Trip" / (".copy-" + uuid),          // a copy's folder, where tmp/ was not used
        docs / ".Trip" / "Sub" / (".c.jpg.moving-" + uuid),
        docs / ".Trip" / (".moving-" + uuid),  // a move's copy by the name the program gives it now
    };
    touch(leftovers[0] / "a.jpg");
    touch(leftovers[1]);
    touch(leftovers[2]);
    touch(leftovers[3] / "deep" / "b");
    touch(leftovers[4]);
    touch(leftovers[5] / "e.jpg");
    for (const auto& p : leftovers) fixtures::leaveKilledWritersRecord(p);

    // A copy still being written by a writer of another process: its record is held.
    const fs::path beingWritten = docs / ".Trip" / (".busy.jpg.moving-" + uuid);
    auto writer = std::make_optional<platform::StagingRecord>(beingWritten);
    ASSERT_TRUE(writer->isRecorded());
    touch(beingWritten);
    // Recorded by a killed writer, but the copy itself is locked: a writer still works on it.
    const fs::path held = docs / ".Trip" / (".held.jpg.moving-" + uuid);
    touch(held);
    fixtures::leaveKilledWritersRecord(held);
    // Nobody's leftovers: the same kinds of names, never recorded, and a record of something that
    // is no copy of the program's.
    const fs::path kept[] = {docs / ".Trip" / "a.jpg",
                             docs / ".notes.moving-later",
                             docs / ".Trip" / (".copy-" + uuid.substr(1)),
                             docs / (".Beach.moving-" + uuid) / "b.jpg",
                             docs / (".copy-" + uuid) / "c.jpg",
                             docs / ".Trip" / (".d.jpg.moving-" + uuid),
                             docs / ".Trip" / "Sub" / (".copy-" + uuid)};
    for (const auto& p : kept) touch(p);
    fixtures::leaveKilledWritersRecord(docs / ".Trip" / "a.jpg");
    const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    AppRun r = run(c, "wait idle\n");
    ::close(fd);
    for (const auto& p : leftovers) EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(beingWritten)) << "its writer holds it";
    EXPECT_TRUE(fs::exists(held)) << "its writer holds it";
    for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(docs / ".Trip" / "Sub"));

    // The records of what went are gone; those of what stayed wait for the next launch, but for
    // the writer's own, which goes with the writer.
    auto records = [] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(platform::StagingRecord::folder())) ++n;
        return n;
    };
    EXPECT_EQ(records(), 3u);
    writer.reset();
    EXPECT_EQ(records(), 2u);
    run(c, "wait idle\n");
    EXPECT_FALSE(fs::exists(held)) << "no longer held";
    EXPECT_TRUE(fs::exists(beingWritten)) << "nobody recorded it any more: it may be anyone's";
    EXPECT_TRUE(fs::exists(docs / ".Trip" / "a.jpg"));
    EXPECT_EQ(records(), 1u);
}

// A move killed mid-way left its copy beside its album, recorded, and copies killed with it left
// the temporary folder full, which the launch empties in the background: the first album list the
// user sees already lacks the leftover, which would show as an album of its own.
TEST(AppDelegateEndToEnd, TheFirstAlbumListShowsNoLeftoverOfAKilledMove) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    touch(docs / ".Trip" / "a.jpg");
    const fs::path leftover = docs / "..Trip.moving-0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    touch(leftover / "a.jpg");
    fixtures::leaveKilledWritersRecord(leftover);
    for (int i = 0; i < 10000; ++i) touch(platform::Container::temporary() / "copy" / ("part" + std::to_string(i)));

    AppRun r = run(c, "screen\n");
    // The screen the program shows as it starts, before any command.
    const std::string first = r.output.substr(0, r.output.find("> screen"));
    EXPECT_NE(first.find("\"Trip (1)\""), std::string::npos) << first;
    EXPECT_EQ(first.find("moving-"), std::string::npos) << first;
    EXPECT_FALSE(fs::exists(leftover));
}

TEST(AppDelegateEndToEnd, LockFlows) {
    struct Case {
        const char* name;
        const char* lockPassword;  // "" none
        bool autoLogin;
        bool lockedAlbum;  // ".Trip" locked with "t"
        const char* script;
        const char* touchID;
        std::optional<bool> lockedAtLaunch;  // none: not checked
        std::vector<std::string> expected;   // in the transcript
        bool unlockedAtEnd;
    };
    const Case cases[] = {
        {"lock password, wrong then right",
         "abc",
         false,
         false,
         "type ABC\ntap Login\nalert OK\ntype abc\ntap Login\n",
         "none",
         true,
         {kWrongPassword, "Cell \"Password\""},
         true},
        {"empty password is wrong", "abc", false, false, "tap Login\n", "none", true, {kWrongPassword}, false},
        {"auto-login switches the lock off", "abc", true, false, "screen\n", "none", false, {}, true},
        {"lock password wins over a locked folder",
         "abc",
         false,
         true,
         "type t\ntap Login\n",
         "none",
         true,
         {kWrongPassword},
         false},
        {"a locked folder shown by the explorer locks on background",
         "",
         false,
         true,
         "tap 1\nalert OK t\nbackground\nforeground\ntype x\ntap Login\nalert OK\ntype t\ntap Login\n",
         "none",
         false,
         {"Section \"/Trip\"", "Nav: <[Photos] \"Trip(0)\"", kWrongPassword},
         true},
        {"Touch ID approves at launch", "abc", false, false, "screen\n", "approve", false, {}, true},
        {"Touch ID denies: the password is still asked",
         "abc",
         false,
         false,
         "type abc\ntap Login\n",
         "deny",
         true,
         {},
         true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TestContainer c;
        if (*tc.lockPassword) {
            ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword(tc.lockPassword));
        }
        ASSERT_TRUE(LoginPasswordUtil::saveAutoLogin(tc.autoLogin));
        if (tc.lockedAlbum) {
            fs::create_directories(platform::Container::documents() / ".Trip");
            ASSERT_TRUE(FileManagerUtil::saveFilePassword(documents() + "/.Trip", "t"));
        }
        saveSettings();
        AppRun r = run(c, tc.script, {"--touch-id", tc.touchID});
        const size_t firstCommand = r.output.find("\n> ");
        const std::string launch = r.output.substr(0, firstCommand);
        if (tc.lockedAtLaunch) {
            EXPECT_EQ(launch.find(kLockHeader) != std::string::npos, *tc.lockedAtLaunch) << r.output;
        }
        for (const auto& text : tc.expected)
            EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
        // The last screen written: locked screens show the login row.
        const std::string last = r.output.substr(r.output.rfind("\n> "));
        EXPECT_EQ(last.find("Cell \"Password\"") == std::string::npos, tc.unlockedAtEnd) << r.output;
    }
}

TEST(AppDelegateEndToEnd, AStoredLockPasswordThatDoesNotDecipherOpensForNoInput) {
    TestContainer c;
    platform::UserDefaults::standard().setString("not-a-cipher-text", LoginPasswordUtil::kLocalPasswordKey);
    saveSettings();
    AppRun r = run(c, "type anything\ntap Login\nalert OK\ntap Login\n");
    EXPECT_NE(r.output.find(kLockHeader), std::string::npos) << r.output;
    EXPECT_EQ(count(r.output, kWrongPassword), 2u) << r.output;
    EXPECT_NE(r.output.substr(r.output.rfind("\n> ")).find("Cell \"Password\""), std::string::npos);
}

TEST(AppDelegateEndToEnd, AStoredLockPasswordOfAnotherTypeLocksAtLaunchAndTheLogSaysWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"an array", R"(["abc"])"}, {"data", R"({"$data": "YWJj"})"}, {"a number", "12"}};
    for (const auto& [kind, json] : cases) {
        SCOPED_TRACE(kind);
        TestContainer c;
        platform::UserDefaults::standard().setObject(*platform::Value::fromJSON(json),
                                                     LoginPasswordUtil::kLocalPasswordKey);
        saveSettings();
        AppRun r = run(c, "type abc\ntap Login\nalert OK\ntype 12\ntap Login\n");
        EXPECT_NE(r.output.substr(0, r.output.find("\n> ")).find(kLockHeader), std::string::npos) << r.output;
        EXPECT_EQ(count(r.output, kWrongPassword), 2u) << r.output;
        EXPECT_NE(r.errors.find("AppDelegate:checkPassword the lock password cannot be read, so no password opens the "
                                "lock: the stored value of SYSTEM_LOCAL_LOGIN_PASSWORD is not a text. Run photozelto "
                                "--reset-lock to remove it"),
                  std::string::npos)
            << r.errors;
    }
}

TEST(AppDelegateEndToEnd, OpenInUnderTheLockOfAnAlbumLeavesItLockedUntilItsPassword) {
    TestContainer c;
    fs::create_directories(platform::Container::documents() / ".Secret");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(documents() + "/.Secret", "pw"));
    saveSettings();
    const fs::path given = c.outside() / "given" / "photo.jpg";
    touch(given, "jpeg");
    AppRun r = run(c, "tap 1\nalert OK pw\nbackground\nforeground\nopen " + given.string() +
                          "\ntype x\ntap Login\nalert OK\ntype \"\"\ntap Login\nalert OK\ntype pw\ntap Login\n");
    EXPECT_NE(transcriptAfter(r.output, "foreground").find("Section \"/Secret\""), std::string::npos) << r.output;
    const std::string openIn = transcriptAfter(r.output, "open " + given.string());
    EXPECT_NE(openIn.find("Section \"/Secret\""), std::string::npos) << "the header names what the lock guards\n"
                                                                     << r.output;
    EXPECT_EQ(openIn.find("Default Album"), std::string::npos)
        << "the listing moved under the lock, where it cannot be seen\n"
        << r.output;
    EXPECT_EQ(count(r.output, kWrongPassword), 2u) << "neither x nor the empty text opens it\n" << r.output;
    EXPECT_NE(transcriptAfter(r.output, "alert OK", r.output.find("> type \"\"")).find("Cell \"Password\""),
              std::string::npos)
        << "still locked after the empty text\n"
        << r.output;
    const std::string last = r.output.substr(r.output.rfind("\n> "));
    EXPECT_EQ(last.find("Cell \"Password\""), std::string::npos) << "pw opens it\n" << r.output;
    EXPECT_NE(last.find("Nav: <[Photos] \"Default Album(1)\""), std::string::npos) << r.output;
}

TEST(AppDelegateEndToEnd, BackgroundStopsSharingAndForegroundResumesItOnlyWhenItRan) {
    const char* address = "Cell \"http://127.0.0.1:";
    {
        // Serving from launch: the background stops it, the return serves again.
        TestContainer c;
        platform::UserDefaults::standard().setBool(true, "AutomaticallyOpenShare");
        saveSettings();
        AppRun r = run(c, "wait idle\ntab 2\nbackground\ntab 2\nforeground\n", {"--log", "info"}, 1);
        EXPECT_NE(transcriptAfter(r.output, "tab 2").find(address), std::string::npos) << r.output;
        EXPECT_NE(transcriptAfter(r.output, "tab 2", r.output.find("> background\n")).find("error: "),
                  std::string::npos)
            << "the screen takes no touch meanwhile";
        EXPECT_NE(transcriptAfter(r.output, "foreground").find(address), std::string::npos) << r.output;
        EXPECT_EQ(count(r.errors, "WiFiShare:startHttpServer"), 2u) << r.errors;
        EXPECT_EQ(count(r.errors, "WiFiShare:stopHttpServer"), 2u) << "the background, and the end" << r.errors;
        EXPECT_FALSE(fs::exists(platform::Container::temporary() / "wifishare"));
    }
    {
        // Not serving at launch: the Sharing tab serves while it shows; left, it stops, and the
        // return from the background does not serve again.
        TestContainer c;
        platform::UserDefaults::standard().setBool(false, "AutomaticallyOpenShare");
        saveSettings();
        AppRun r = run(c, "wait idle\ntab 2\ntab 1\nbackground\nforeground\n", {"--log", "info"});
        EXPECT_NE(transcriptAfter(r.output, "tab 2").find(address), std::string::npos) << r.output;
        EXPECT_EQ(count(r.errors, "WiFiShare:startHttpServer"), 1u) << r.errors;
        EXPECT_EQ(count(r.errors, "WiFiShare:stopHttpServer"), 1u) << "leaving the tab" << r.errors;
    }
}

TEST(AppDelegateEndToEnd, OpenInMovesTheFileOutOfTheInbox) {
    TestContainer c;
    const fs::path outside = c.outside() / "given";
    touch(outside / "photo.jpg", "jpeg");
    touch(outside / "book.zip", "zip");
    AppRun r = run(c, "open " + (outside / "photo.jpg").string() + "\nopen " + (outside / "book.zip").string() + "\n");
    EXPECT_NE(r.output.find("Open-in: Documents/Inbox/photo.jpg accepted"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Nav: <[Photos] \"Default Album(1)\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Tile \"photo.jpg\""), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(platform::Container::documents() / ".Default Album" / "photo.jpg"));
    EXPECT_TRUE(fs::exists(platform::Container::documents() / "book.zip")) << "an archive goes to the root";
    EXPECT_FALSE(fs::exists(platform::Container::documents() / "Inbox")) << "the empty Inbox is removed";
}

// The console's `open` says what became of the file: "accepted" where it is kept, "refused" where
// no screen here would show it, dropped with the alert that says so; a file that waits behind a
// form is known as kept or not when it is handed over.
TEST(AppDelegateEndToEnd, OpenInSaysRefusedForAFileItDoesNotKeep) {
    TestContainer c;
    const fs::path outside = c.outside() / "given";
    touch(outside / "photo.jpg", "jpeg");
    touch(outside / "book.zip", "zip");
    touch(outside / "notes.txt", "text");
    touch(outside / "later.txt", "text");
    const std::string refusedAlert = "\u201Cnotes.txt\u201D was not kept";
    AppRun r =
        run(c, "open " + (outside / "notes.txt").string() + "\nalert OK\nopen " + (outside / "photo.jpg").string() +
                   "\nback\nopen " + (outside / "book.zip").string() + "\nback\ntap NewFolder.png\nopen " +
                   (outside / "later.txt").string() + "\ntap Cancel\nwait for \"was not kept\"\nalert OK\n");
    const struct {
        const char* command;
        const char* said;
    } cases[] = {
        {"notes.txt", "Open-in: Documents/Inbox/notes.txt refused\n"},
        {"photo.jpg", "Open-in: Documents/Inbox/photo.jpg accepted\n"},
        {"book.zip", "Open-in: Documents/Inbox/book.zip accepted\n"},
        {"later.txt", "Open-in: Documents/Inbox/later.txt refused\n"},
    };
    for (const auto& tc : cases) {
        const std::string after = transcriptAfter(r.output, "open " + (outside / tc.command).string());
        EXPECT_NE(after.find(tc.said), std::string::npos) << after;
    }
    EXPECT_NE(transcriptAfter(r.output, "open " + (outside / "notes.txt").string()).find(refusedAlert),
              std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "wait for \"was not kept\"").find("\u201Clater.txt\u201D was not kept"),
              std::string::npos)
        << "the refused file waited for the form to close\n"
        << r.output;
    EXPECT_TRUE(fs::exists(platform::Container::documents() / ".Default Album" / "photo.jpg"));
    EXPECT_TRUE(fs::exists(platform::Container::documents() / "book.zip"));
    EXPECT_FALSE(fs::exists(platform::Container::documents() / "Inbox")) << "nothing is left in the Inbox";
}

TEST(AppDelegateEndToEnd, AFileHandedOverWhileAFormIsUpIsDeliveredOnceTheFormClosesAndWaitIdleWaitsForIt) {
    TestContainer c;
    touch(c.outside() / "given" / "photo.jpg", "jpeg");
    // The album form is up: the file waits, and the application is not idle while it does.
    AppRun r = run(c,
                   "tap NewFolder.png\nopen " + (c.outside() / "given" / "photo.jpg").string() +
                       "\nwait idle 1\ntap Cancel\nwait idle\n",
                   {}, 1);
    EXPECT_NE(transcriptAfter(r.output, "wait idle 1").find("a handed-over file waits until the screen is free"),
              std::string::npos)
        << r.output;
    const std::string delivered = transcriptAfter(r.output, "wait idle", r.output.find("> tap Cancel"));
    EXPECT_NE(delivered.find("Nav: <[Photos] \"Default Album(1)\""), std::string::npos) << delivered;
    EXPECT_TRUE(fs::exists(platform::Container::documents() / ".Default Album" / "photo.jpg"));
    EXPECT_FALSE(fs::exists(platform::Container::documents() / "Inbox"));
}

TEST(AppDelegateEndToEnd, AFileLeftWaitingInTheInboxIsDeliveredAtTheNextLaunch) {
    TestContainer c;
    touch(c.outside() / "given" / "book.zip", "zip");
    // Handed over while the album form is up, and the program ends before the form closes.
    run(c, "tap NewFolder.png\nopen " + (c.outside() / "given" / "book.zip").string() + "\nquit\n");
    const fs::path docs = platform::Container::documents();
    ASSERT_TRUE(fs::exists(docs / "Inbox" / "book.zip"));
    AppRun r = run(c, "wait idle\n");
    EXPECT_NE(transcriptAfter(r.output, "wait idle").find("\"book.zip\""), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(docs / "book.zip")) << "an archive goes to the root";
    EXPECT_FALSE(fs::exists(docs / "Inbox")) << "the emptied Inbox goes";
}

// A file handed over to a disk without room for it: the copy takes its name in the Inbox only once
// it is whole, so the failure leaves nothing there that a later launch would hand over as the
// picture.
TEST(AppDelegateEndToEnd, AHandOverThatFailsOnAFullDiskLeavesNothingForALaterLaunch) {
    TestContainer c;
    const fs::path given = c.outside() / "given" / "photo.jpg";
    touch(given, std::string(6 << 20, 'p'));
    const fs::path docs = platform::Container::documents();
    // Documents has 3 MB of room.
    testfaults::FullFolder full(docs, 3 << 20);
    if (!full.mounted()) GTEST_SKIP() << "a full disk needs a small file system of its own here: " << full.whyNot();
    AppRun r = run(c, "open " + given.string() + "\n", {}, 1);
    EXPECT_NE(r.output.find("cannot copy " + given.string() + ": No space left on device"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Open-in:"), std::string::npos) << "nothing was handed over\n" << r.output;
    const auto inboxHolds = [&] {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(docs / "Inbox", ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        return names;
    };
    EXPECT_EQ(inboxHolds(), std::vector<std::string>{});

    run(c, "wait idle\n");
    EXPECT_FALSE(fs::exists(docs / ".Default Album" / "photo.jpg")) << "no part of it is handed over";
    EXPECT_EQ(inboxHolds(), std::vector<std::string>{});
}

TEST(AppDelegateEndToEnd, AtLaunchTheInboxDeliversItsRegularFilesAndNothingElse) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    const fs::path inbox = docs / "Inbox";
    touch(inbox / "photo.jpg", "jpeg");
    touch(inbox / "notes.txt", "no screen shows it");
    touch(c.outside() / "elsewhere.jpg", "not handed over");
    // What no application hands over: none may hold the launch, none is moved.
    ASSERT_EQ(::mkfifo((inbox / "pipe.jpg").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", inbox / "zero.jpg");
    fs::create_symlink(c.outside() / "elsewhere.jpg", inbox / "link.jpg");
    fs::create_directories(inbox / "folder.zip");
    AppRun r = run(c, "alert OK\nwait idle\n");
    // The refused file is said, as a hand-over's refusal is.
    const std::string launched = r.output.substr(0, r.output.find("> alert OK"));
    EXPECT_NE(launched.find("“notes.txt” was not kept"), std::string::npos) << r.output;
    EXPECT_EQ(fixtures::readText(docs / ".Default Album" / "photo.jpg"), "jpeg");
    EXPECT_FALSE(fs::exists(inbox / "notes.txt"));
    for (const char* left : {"pipe.jpg", "zero.jpg", "link.jpg", "folder.zip"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(inbox / left))) << left;
    EXPECT_EQ(std::distance(fs::directory_iterator(docs / ".Default Album"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists(c.outside() / "elsewhere.jpg"));
}
