// LockNotStoredEndToEndTest.cpp — albums and folders the user asks to lock while their passwords
// cannot be stored (the settings made read-only the way the suite makes unwritable places): the
// album form and the browser's new-folder and rename form each say so, and nothing asked to be
// locked is made or renamed without its lock, on screen or on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "FileSystemFaults.h"
#include "TestContainer.h"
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
