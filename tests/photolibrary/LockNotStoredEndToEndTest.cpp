// LockNotStoredEndToEndTest.cpp — albums and folders the user asks to lock, or that are locked, while
// their passwords cannot be stored (the settings made read-only the way the suite makes unwritable
// places): the album form, the browser's new-folder and rename form and every paste each say so,
// and nothing locked is made, renamed, moved or copied without its lock, on screen or on disk, nor
// opens without its password after a relaunch.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "FileSystemFaults.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

TEST(LockNotStoredEndToEnd, AnAlbumOrFolderWhoseLockCannotBeStoredIsNotMadeNorRenamedAndTheUserIsTold) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Old");
    fs::create_directories(docs / "Work" / "Sub");
    // A lock stored before: the cipher's key is there, so what fails is the write of the settings.
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Old").string(), "old"));
    auto& defaults = platform::UserDefaults::standard();
    const fs::path file = defaults.filePath();

    // Each step ends with the form's Done; the form stays open and is cancelled.
    const struct {
        const char* steps;
        const char* told;
    } asked[] = {
        {"tap NewFolder.png\ntype Trip\ntype Password pw\ntype Confirm pw\n",
         "\"The password could not be saved, so the album was not made.\""},
        {"detail Old\nalert OK old\ntype Name Journey\ntype Password pw\ntype Confirm pw\n",
         "\"The password could not be saved; nothing was changed.\""},
        {"tap Work\ntap NewFolder.png\ntype Safe\ntype #701 pw\ntype #1001 pw\n",
         "Label \"Safe:The password could not be saved, so the folder was not made.\""},
        {"tap Edit\ntap Sub\ntap Action\nalert Rename\ntype #101 Secret\ntype #701 pw\ntype #1001 pw\n",
         "Label \"Sub:The password could not be saved; nothing was changed.\""},
    };
    std::string script;
    for (const auto& a : asked)
        script +=
            std::string(a.steps) + "tap Done\nwait idle\n" + (a.told[0] == '"' ? "alert OK\n" : "") + "tap Cancel\n";
    script += "screen\nback\n";
    AppRun r;
    {
        testfaults::ReadOnlyFolder readOnly(file.parent_path());
        if (!readOnly.effective()) GTEST_SKIP() << readOnly.whyNot();
        r = runApp({"--home", c.home().string()}, script);
    }
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 1) << "every command ran; the settings could not be written at the end either\n"
                             << r.errors << r.output;
    EXPECT_EQ(r.errors.find("command(s) failed"), std::string::npos) << r.errors;

    size_t at = 0;
    for (const auto& a : asked) {
        at = r.output.find("> tap Done", at);
        ASSERT_NE(at, std::string::npos) << r.output;
        EXPECT_NE(transcriptAfter(r.output, "tap Done", at).find(a.told), std::string::npos) << a.steps << r.output;
        ++at;
    }
    // What the screens show: the folder and the album as they were.
    const std::string work = transcriptAfter(r.output, "screen");
    EXPECT_NE(work.find("\"Sub\""), std::string::npos) << work;
    for (const char* gone : {"Safe", "Secret"}) EXPECT_EQ(work.find(gone), std::string::npos) << gone << "\n" << work;
    const std::string albums = transcriptAfter(r.output, "back");
    EXPECT_NE(albums.find("Cell [LockPhotoAlbum.png] \"Old\""), std::string::npos) << albums;
    for (const char* gone : {"Trip", "Journey"})
        EXPECT_EQ(albums.find(gone), std::string::npos) << gone << "\n" << albums;

    // On disk: nothing made or renamed, and the one lock is the one stored before.
    for (const char* kept : {".Old", "Work/Sub"}) EXPECT_TRUE(fs::is_directory(docs / kept)) << kept;
    for (const char* made : {".Trip", ".Journey", "Work/Safe", "Work/Secret"})
        EXPECT_FALSE(fs::exists(docs / made)) << made;
    defaults.open(file);
    EXPECT_TRUE(FileManagerUtil::isSamePasswordFile((docs / ".Old").string(), "old"));
    const auto table = FileManagerUtil::getPasswordHashTable();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->size(), 1u);
}

namespace {

// The keys of the stored lock table, as the next launch reads it.
std::vector<std::string> storedLockKeys(const fs::path& settingsFile) {
    platform::UserDefaults::standard().open(settingsFile);
    std::vector<std::string> keys;
    if (auto table = FileManagerUtil::getPasswordHashTable())
        for (const auto& [key, value] : *table) keys.push_back(key);
    return keys;
}

// Runs `script` on the home of `c` with its settings folder made read-only; the run's outcome,
// or none (with the reason) where no such folder can be had.
std::optional<AppRun> runWithSettingsReadOnly(const TestContainer& c, const std::string& script, std::string& whyNot) {
    testfaults::ReadOnlyFolder readOnly(platform::UserDefaults::standard().filePath().parent_path());
    if (!readOnly.effective()) {
        whyNot = readOnly.whyNot();
        return std::nullopt;
    }
    return runApp({"--home", c.home().string()}, script);
}

// The next launch of the same home, where the settings can be written again: each of `locked`
// (the album's name on the album list, or the folder's row in Work) asks its password as it is
// opened, and the prompt is cancelled.
void expectEachAsksItsPasswordAfterARelaunch(const TestContainer& c) {
    AppRun again = runApp({"--home", c.home().string()}, "tap Other\nalert Cancel\ntap Work\ntap lr\nalert Cancel\n");
    ASSERT_FALSE(again.timedOut) << again.output;
    EXPECT_EQ(again.exitCode, 0) << again.errors << again.output;
    EXPECT_NE(transcriptAfter(again.output, "tap Other").find("Alert \"Other\" #2012"), std::string::npos)
        << again.output;
    EXPECT_NE(transcriptAfter(again.output, "tap lr").find("Alert \"Work/lr\" #2012"), std::string::npos)
        << again.output;
}

}  // namespace

// A locked folder or album given a new name while the settings cannot be written keeps its name
// and its lock, and the form says so: the browser's rename form, and the album form with and
// without a new password (the album's bookmarks stay as well). After a relaunch each still asks
// its password.
TEST(LockNotStoredEndToEnd, ALockedFolderOrAlbumIsNotRenamedWithoutItsLockAndAsksItsPasswordAfterARelaunch) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Other");
    fixtures::writeText(docs / ".Other" / "a.jpg", "a picture");
    fs::create_directories(docs / "Work" / "lr");
    fixtures::writeText(docs / "Work" / "notes.txt", "keeps Work a list");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Other").string(), "pw"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Work" / "lr").string(), "lp"));
    CommonUtil::saveBookMark({}, (docs / ".Other" / "a.jpg").string());
    auto& defaults = platform::UserDefaults::standard();
    ASSERT_TRUE(defaults.synchronize());
    const fs::path settings = defaults.filePath();

    const std::string told = "The password could not be saved; nothing was changed.";
    std::string whyNot;
    auto r = runWithSettingsReadOnly(c,
                                     // The browser: hold, Rename, its password, a new name, Done.
                                     "tap Work\nhold lr\nalert Rename\nalert OK lp\ntype #101 lr2\ntap Done\n"
                                     "wait idle\ntap Cancel\nback\n"
                                     // The album form: a new name and a new password; the album's
                                     // bookmark is still there. Then a new name alone.
                                     "detail Other\nalert OK pw\ntype Name Other3\ntype Password new\n"
                                     "type Confirm new\ntap Done\nwait idle\nalert OK\ntap Cancel\n"
                                     "tap Work\ntap Action\nalert Bookmarks\ntap Cancel\nback\n"
                                     "detail Other\nalert OK pw\ntype Name Other2\ntap Done\nwait idle\nalert OK\n"
                                     "tap Cancel\nscreen\n",
                                     whyNot);
    if (!r) GTEST_SKIP() << whyNot;
    ASSERT_FALSE(r->timedOut) << r->output;
    EXPECT_EQ(r->errors.find("command(s) failed"), std::string::npos) << r->errors << r->output;

    size_t at = r->output.find("> tap Done");
    ASSERT_NE(at, std::string::npos) << r->output;
    EXPECT_NE(transcriptAfter(r->output, "tap Done", at).find("Label \"lr:" + told + "\""), std::string::npos)
        << r->output;
    for (int album = 0; album < 2; ++album) {
        at = r->output.find("> tap Done", at + 1);
        ASSERT_NE(at, std::string::npos) << r->output;
        EXPECT_NE(transcriptAfter(r->output, "tap Done", at).find("\"" + told + "\""), std::string::npos)
            << album << r->output;
    }
    EXPECT_NE(transcriptAfter(r->output, "alert Bookmarks").find("\"/.Other/a.jpg\""), std::string::npos) << r->output;
    const std::string albums = transcriptAfter(r->output, "screen");
    EXPECT_NE(albums.find("[LockPhotoAlbum.png] \"Other\""), std::string::npos) << albums;

    for (const char* kept : {".Other/a.jpg", "Work/lr"}) EXPECT_TRUE(fs::exists(docs / kept)) << kept;
    for (const char* renamed : {".Other2", ".Other3", "Work/lr2"}) EXPECT_FALSE(fs::exists(docs / renamed)) << renamed;
    EXPECT_EQ(storedLockKeys(settings), (std::vector<std::string>{"/.Other", "/Work/lr"}));
    expectEachAsksItsPasswordAfterARelaunch(c);
}

// A locked folder or album cut, moved or copied while the settings cannot be written stays as it
// was, and no copy is made: the browser's cut and paste, Move To..., copy and paste, Copy To...,
// and the album list's move through the album picker each say which item was not pasted and why.
// After a relaunch each still asks its password.
TEST(LockNotStoredEndToEnd, ALockedFolderOrAlbumIsNotMovedNorCopiedWithoutItsLockAndThePasteSaysSo) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Other");
    fs::create_directories(docs / ".Target");
    fixtures::writeText(docs / "Work" / "lr" / "inner.txt", "inside");
    fs::create_directories(docs / "Work" / "Dest");
    fixtures::writeText(docs / "Work" / "notes.txt", "keeps Work a list");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Other").string(), "pw"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Work" / "lr").string(), "lp"));
    const fs::path settings = platform::UserDefaults::standard().filePath();

    // Each way ends with the paste (the picker's Paste or Choose), then the alert's OK.
    const struct {
        const char* steps;
        const char* item;
    } ways[] = {
        {"tap Work\nhold lr\nalert Cut\nalert OK lp\ntap Dest\ntap Paste.png\n", "lr"},
        {"back\nhold lr\nalert Move To...\nalert OK lp\ntap Work\ntap Dest\ntap Paste.png\n", "lr"},
        {"hold lr\nalert Copy\nalert OK lp\ntap Paste.png\n", "lr"},
        {"hold lr\nalert Copy To...\nalert OK lp\ntap Work\ntap Dest\ntap Paste.png\n", "lr"},
        {"back\ntap Edit\ntap Other\ntap Cut.png\nalert OK pw\ntap Target\nwait idle\ntap Choose\n", "Other"},
    };
    std::string script;
    for (const auto& w : ways) script += std::string(w.steps) + "wait idle\nalert OK\n";
    std::string whyNot;
    auto r = runWithSettingsReadOnly(c, script, whyNot);
    if (!r) GTEST_SKIP() << whyNot;
    ASSERT_FALSE(r->timedOut) << r->output;
    EXPECT_EQ(r->errors.find("command(s) failed"), std::string::npos) << r->errors << r->output;

    size_t at = 0;
    for (const auto& w : ways) {
        at = r->output.find("> alert OK\n", r->output.find("> wait idle", at));
        ASSERT_NE(at, std::string::npos) << w.steps << r->output;
        const std::string shown = r->output.substr(0, at).substr(r->output.rfind("> wait idle", at));
        EXPECT_NE(shown.find(std::string("\"Not pasted: “") + w.item +
                             "” (The password could not be saved, so it was left as it was).\""),
                  std::string::npos)
            << w.steps << shown;
        ++at;
    }

    // Everything where it was, and no copy anywhere.
    EXPECT_EQ(fixtures::readText(docs / "Work" / "lr" / "inner.txt"), "inside");
    EXPECT_TRUE(fs::is_directory(docs / ".Other"));
    EXPECT_TRUE(fs::is_empty(docs / "Work" / "Dest"));
    EXPECT_TRUE(fs::is_empty(docs / ".Target"));
    EXPECT_FALSE(fs::exists(docs / "Work" / "lr 2"));
    EXPECT_EQ(storedLockKeys(settings), (std::vector<std::string>{"/.Other", "/Work/lr"}));
    expectEachAsksItsPasswordAfterARelaunch(c);
}
