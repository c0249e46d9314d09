// FileActionsEndToEndTest.cpp — the file actions in the built program, driven by a console script on
// Documents: copy, cut and paste, rename, new folders with and without a password, delete, the
// pasteboard's text, properties, icon mode and the bookmark list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "KilledWriters.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/StagingRecord.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"

namespace fs = std::filesystem;

namespace {}  // namespace

TEST(BrowserConsoleEndToEnd, FileActionsWorkInAFolderOfTheFirstTab) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Work";
    fixtures::writeText(docs / "notes.txt", "hello");
    fixtures::writeText(docs / "old.txt", "rename me");
    fixtures::writeText(docs / "gone.txt", "delete me");
    fs::create_directories(docs / "Pictures");
    const auto picture = platform::Image::filled(16, 12, platform::Color{1, 0, 0, 1}).jpegData(0.9);
    fixtures::writeText(docs / "Pictures" / "p.jpg", std::string(picture.begin(), picture.end()));
    CommonUtil::saveBookMark({}, (docs / "notes.txt").string());
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    const std::string script =
        "tap 1.1\n"
        // Copy into the same folder, then cut the copy into Pictures.
        "tap Edit\ntap notes.txt\ntap Copy.png\ntap Paste.png\nwait idle\n"
        "tap Edit\ntap \"notes 2.txt\"\ntap Cut.png\ntap Pictures\ntap Paste.png\nwait idle\n"
        // Into Pictures and back (icon mode is no longer offered on the sheet).
        "back\n"
        // Rename one item.
        "tap Edit\ntap old.txt\ntap Action\nalert Rename\ntype #101 new\ntap Done\nwait idle\n"
        // Two new folders in one form, the second locked.
        "tap NewFolder.png\ntype Plain\nreturn\ntype Safe\ntype #702 pw\ntype #1002 pw\ntap Done\nwait idle\n"
        // Delete.
        "tap Edit\ntap gone.txt\ntap Trash\nalert OK\nwait idle\n"
        // The pasteboard's text.
        "pasteboard text from elsewhere\ntap Paste.png\n"
        // Properties of one item.
        "tap Edit\ntap new.txt\ntap Action\nalert Properties\ntap Cancel\ntap Done\n"
        // The bookmark list.
        "tap Action\nalert Bookmarks\ntap Cancel\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;

    EXPECT_EQ(fixtures::readText(docs / "notes.txt"), "hello");
    EXPECT_EQ(fixtures::readText(docs / "Pictures" / "notes 2.txt"), "hello") << r.output;
    EXPECT_FALSE(fs::exists(docs / "notes 2.txt"));
    EXPECT_EQ(fixtures::readText(docs / "new.txt"), "rename me");
    EXPECT_FALSE(fs::exists(docs / "old.txt"));
    EXPECT_TRUE(fs::is_directory(docs / "Plain"));
    EXPECT_TRUE(fs::is_directory(docs / "Safe"));
    EXPECT_FALSE(fs::exists(docs / "gone.txt"));
    EXPECT_EQ(fixtures::readText(docs / "Paste.txt"), "from elsewhere");
    platform::UserDefaults::standard().open(platform::UserDefaults::standard().filePath());
    EXPECT_FALSE(FileManagerUtil::isPasswordFile((docs / "Plain").string()));
    EXPECT_EQ(FileManagerUtil::getFilePassword((docs / "Safe").string()).value_or(""), "pw");

    EXPECT_NE(transcriptAfter(r.output, "alert Rename").find("TextField \"old\" #101"), std::string::npos) << r.output;
    const std::string props = transcriptAfter(r.output, "alert Properties");
    EXPECT_NE(props.find("Cell \"Size\" | \"9B/9 bytes\""), std::string::npos) << props;
    EXPECT_NE(props.find("Cell \"Path\" | \"" + (docs / "new.txt").string() + "\""), std::string::npos) << props;
    EXPECT_NE(transcriptAfter(r.output, "alert Bookmarks").find("\"notes.txt\" | \"/Work/notes.txt\""),
              std::string::npos)
        << r.output;
}

// What copies killed before they ended left among the user's files goes at the next launch, as
// each recorded it, whatever name it was copying to; one a copy under way still holds stays. A
// user's file that only looks like one is never taken: not beside the name a paste writes to, nor
// inside a folder that is copied.
TEST(BrowserConsoleEndToEnd, WhatKilledCopiesLeftGoesAtLaunchAndFilesThatOnlyLookLikeItStay) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Work";
    fixtures::writeText(docs / "notes.txt", "hello");
    // Left by copies killed before they ended: one to the name this paste takes, one to another.
    const fs::path killed[] = {docs / ".notes 2.txt.k1lled00.tmp", docs / ".notes 3.txt.k1lled00.tmp"};
    for (const auto& p : killed) {
        fixtures::writeText(p, "half a copy");
        fixtures::leaveKilledWritersRecord(p);
    }
    // A copy to the same name under way in another process holds its record and its file.
    const fs::path underWay = docs / ".notes 2.txt.w0rk1ng0.tmp";
    auto writer = std::make_optional<platform::StagingRecord>(underWay);
    ASSERT_TRUE(writer->isRecorded());
    fixtures::writeText(underWay, "a copy under way");
    const int holder = ::open(underWay.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // The user's own files of such names.
    const fs::path mine = docs / ".notes 2.txt.a1b2c3d4.tmp";
    fixtures::writeText(mine, "mine");
    fixtures::writeText(docs / "Trip" / "a.txt", "a");
    fixtures::writeText(docs / "Trip" / ".a.txt.0123abcd.tmp", "mine too");

    AppRun r = runApp({"--home", c.home().string()},
                      "tap 1.1\ntap Edit\ntap notes.txt\ntap Copy.png\ntap Paste.png\nwait idle\n"
                      "tap Edit\ntap Trip\ntap Copy.png\ntap Paste.png\nwait idle\n");
    ::close(holder);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(fixtures::readText(docs / "notes 2.txt"), "hello") << r.output;
    for (const auto& p : killed) EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_EQ(fixtures::readText(underWay), "a copy under way");
    EXPECT_EQ(fixtures::readText(mine), "mine");
    for (const auto& trip : {docs / "Trip", docs / "Trip 2"}) {
        EXPECT_EQ(fixtures::readText(trip / "a.txt"), "a") << trip << r.output;
        EXPECT_EQ(fixtures::readText(trip / ".a.txt.0123abcd.tmp"), "mine too") << trip;
    }
}
