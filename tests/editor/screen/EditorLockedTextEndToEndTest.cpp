// EditorLockedTextEndToEndTest.cpp — the copies the editor keeps of a text that a password guards,
// as a person opens the text and throws an edit away: no copy lies where the lock does not reach.
// A text in a locked folder inside the backup folder is among the backups already (its own folder
// keeps its copies); one in a locked folder elsewhere has its copies in a backup folder of that
// folder; a text locked itself has locked copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "EditorBackupLocks.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

TEST(EditorLockedTextEndToEnd, NoCopyOfALockedTextLiesWhereItsLockDoesNotReach) {
    const struct {
        const char* what;
        const char* text;    // Documents-relative: the text opened
        const char* locked;  // Documents-relative: what the password guards
        const char* steps;   // to the text, its password given
        // Documents-relative: the folder that keeps the copies, and what it holds afterwards (the
        // text as it was, then the edit thrown away)
        const char* copies;
        std::vector<std::string> kept;
        bool copiesLocked;  // locked themselves (the folder's lock does not reach them otherwise)
    } cases[] = {
        {"a locked folder in the backup folder",
         "Text files bak/Sec/s.txt",
         "Text files bak/Sec",
         "tap \"Text files bak\"\ntap Sec\nalert OK pw\n",
         "Text files bak/Sec",
         {"s 2.txt", "s.txt"},
         false},
        {"a locked folder elsewhere",
         "Papers/Sec/s.txt",
         "Papers/Sec",
         "tap Papers\ntap Sec\nalert OK pw\n",
         "Papers/Sec/Text files bak",
         {"s 2.txt", "s.txt"},
         false},
        {"a locked text", "Papers/s.txt", "Papers/s.txt", "tap Papers\n", "Text files bak", {"s 2.txt", "s.txt"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestContainer container;
        const fs::path docs = platform::Container::documents();
        fixtures::writeText(docs / c.text, "secret");
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / c.locked).string(), "pw"));
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
        const std::string name = fs::path(c.text).filename().string();
        // Opened (a locked text asks its password), edited, and the edit thrown away.
        const std::string open = std::string("tap ") + name + "\n" + (c.copiesLocked ? "alert OK pw\n" : "");
        AppRun r = runApp({"--home", container.home().string()},
                          std::string(c.steps) + open +
                              "wait idle\ntap Edit\nselect 1:1\ntype \"x\"\ntap Cancel\nalert Cancel\nwait idle\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_EQ(fixtures::readText(docs / c.text), "secret") << "the text itself is as it was";
        EXPECT_EQ(fixtures::namesIn(docs / c.copies), c.kept) << r.output;
        if (fixtures::namesIn(docs / c.copies) != c.kept) continue;
        EXPECT_EQ(fixtures::readText(docs / c.copies / "s.txt"), "secret");
        EXPECT_EQ(fixtures::readText(docs / c.copies / "s 2.txt"), "xsecret");
        // Nothing of the text lies anywhere else open to all: in the backup folder of Documents
        // only what the case keeps there.
        if (std::string(c.copies) != "Text files bak" && fs::exists(docs / "Text files bak")) {
            for (const auto& e : fs::recursive_directory_iterator(docs / "Text files bak")) {
                if (!e.is_regular_file()) continue;
                EXPECT_EQ(fs::relative(e.path(), docs).string().rfind(c.locked, 0), 0u) << e.path();
            }
        }
        for (const auto& copy : c.kept)
            expectBackupGuarded((docs / c.copies / copy).string(), c.copiesLocked, c.locked);
    }
}

// A text locked itself (a copy the editor keeps of a text of the locked local documents is so),
// renamed in the editor and saved: its lock goes with it to the new name, so the page refuses it to
// a browser that gave no password and the program asks the password before it opens it again.
TEST(EditorLockedTextEndToEnd, ALockedTextRenamedInTheEditorKeepsItsLock) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    fixtures::writeText(docs / "Text files bak" / "notes.txt", "secret");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Text files bak" / "notes.txt").string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    AppRun r = runApp({"--home", container.home().string()},
                      "tap \"Text files bak\"\nwait idle\ntap notes.txt\nalert OK pw\nwait idle\n"
                      "tap Action\nalert Rename\nalert OK renamed txt\ntap Action\nalert Save\nwait idle\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    ASSERT_EQ(fixtures::namesIn(docs / "Text files bak"), std::vector<std::string>{"renamed.txt"}) << r.output;
    expectBackupGuarded((docs / "Text files bak" / "renamed.txt").string(), true, "");

    EXPECT_EQ(
        statusesServedToAStranger(container.home().string(), {"/Text%20files%20bak/renamed.txt?type=file",
                                                              "/Text%20files%20bak/renamed.txt?type=downloadtemp"}),
        (std::vector<int>{403, 403}));
    AppRun opened = runApp({"--home", container.home().string()},
                           "tap \"Text files bak\"\nwait idle\ntap renamed.txt\nscreen\nalert Cancel\n");
    ASSERT_FALSE(opened.timedOut) << opened.output;
    const std::string asked = transcriptAfter(opened.output, "screen");
    EXPECT_NE(asked.find("TextField [Password]"), std::string::npos) << asked;
}
