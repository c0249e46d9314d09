// EditorArchiveTextCopiesEndToEndTest.cpp — the copies the editor keeps of a text read from a
// guarded archive, as a person opens the archive with its password, views the text, edits it and
// saves (which keeps the edit as a copy, an archive not being written back): each copy stays under
// the lock that guards the archive. A text from an archive of the locked local documents has
// copies in Documents/"Text files bak" locked with the local documents' password; one from an
// archive in a locked folder has them in that folder's backup folder (or, when the folder lies in
// the backup folder, in the folder itself). The sharing page refuses every copy to a browser that
// gave no password. Copies whose locks cannot go with them are not made, and the editor says so.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "EditorBackupLocks.h"
#include "HttpTestClient.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// From the archive's list: the text viewed, edited and saved (the save keeps it as a copy and says
// so), with the archive `archive` tapped first.
std::string viewEditAndSaveArchiveText(const std::string& archive) {
    return "tap " + archive +
           "\nalert \"View File\"\nwait idle\ntap secret.txt\nwait idle\ntap Edit\nselect 1:1\ntype \"x\"\n"
           "tap Cancel\nalert OK\nwait for \"cannot be saved back\"\nalert OK\n";
}

// The Documents-relative paths of the files below `docs` but the archives that hold the archive's
// text or its edit.
std::vector<std::string> filesHoldingTheText(const fs::path& docs) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(docs))
        if (e.is_regular_file() && e.path().extension() != ".zip" &&
            fixtures::readText(e.path()).find("the secret") != std::string::npos)
            out.push_back(fs::relative(e.path(), docs).string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(EditorArchiveTextCopiesEndToEnd, ACopyOfATextFromAGuardedArchiveStaysUnderTheArchivesLock) {
    const struct {
        const char* what;
        const char* archive;  // Documents-relative
        const char* locked;   // Documents-relative: what the password guards
        const char* steps;    // to the archive's list, its password given
        const char* copies;   // Documents-relative: the folder that keeps the copies
        bool copiesLocked;    // locked themselves (no folder's lock reaches them)
        const char* page;     // the copies' folder as the page names it
        const char* reopen;   // a copy opened again in the program, which asks for a password
    } cases[] = {
        {"an archive of the locked local documents", "notes.zip", "PhotoZelto_Local_Document",
         "tap Documents\nalert OK pw\nwait idle\n", "Text files bak", true, "/Text%20files%20bak",
         "tap \"Text files bak\"\ntap secret.txt\n"},
        {"an archive in a locked folder of the backup folder", "Text files bak/Sec/notes.zip", "Text files bak/Sec",
         "tap \"Text files bak\"\ntap Sec\nalert OK pw\nwait idle\n", "Text files bak/Sec", false,
         "/Text%20files%20bak/Sec", "tap \"Text files bak\"\ntap Sec\n"},
        {"an archive in a locked folder elsewhere", "Papers/Sec/notes.zip", "Papers/Sec",
         "tap Papers\ntap Sec\nalert OK pw\nwait idle\n", "Papers/Sec/Text files bak", false,
         "/Papers/Sec/Text%20files%20bak", "tap Papers\ntap Sec\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestContainer container;
        const fs::path docs = platform::Container::documents();
        fs::create_directories((docs / c.archive).parent_path());
        ASSERT_TRUE(fixtures::writeStoredZip((docs / c.archive).string(), {{"secret.txt", "the secret\n"}}));
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / c.locked).string(), "pw"));
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

        AppRun r = runApp({"--home", container.home().string()},
                          std::string(c.steps) + viewEditAndSaveArchiveText("notes.zip") + "wait idle\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;

        // The text as it was and the edit, both in the place of the archive's copies, and nowhere
        // else.
        const std::string copies = c.copies;
        EXPECT_EQ(filesHoldingTheText(docs),
                  (std::vector<std::string>{copies + "/secret 2.txt", copies + "/secret.txt"}))
            << r.output;
        EXPECT_EQ(fixtures::readText(docs / c.copies / "secret.txt"), "the secret\n");
        EXPECT_EQ(fixtures::readText(docs / c.copies / "secret 2.txt"), "xthe secret\n");
        for (const char* copy : {"secret.txt", "secret 2.txt"})
            expectBackupGuarded((docs / c.copies / copy).string(), c.copiesLocked, c.locked);

        // The program asks for the password before it shows a copy again.
        AppRun reopened = runApp({"--home", container.home().string()}, std::string(c.reopen) + "screen\n");
        ASSERT_FALSE(reopened.timedOut) << reopened.output;
        const std::string asked = transcriptAfter(reopened.output, "screen");
        EXPECT_NE(asked.find("TextField [Password]"), std::string::npos) << asked;
        EXPECT_EQ(asked.find("the secret"), std::string::npos) << asked;

        // The page gives neither copy to a browser that gave no password.
        const std::string page = c.page;
        EXPECT_EQ(statusesServedToAStranger(container.home().string(), {page + "/secret.txt?type=downloadtemp",
                                                                        page + "/secret%202.txt?type=downloadtemp"}),
                  (std::vector<int>{403, 403}));
    }
}

TEST(EditorArchiveTextCopiesEndToEnd, NoCopyIsMadeWhoseLocksCannotGoWithIt) {
    // An archive locked itself among the locked local documents, with another password: a copy of
    // its text could hold only one of them.
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "notes.zip").string(), {{"secret.txt", "the secret\n"}}));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "PhotoZelto_Local_Document").string(), "pw"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "notes.zip").string(), "np"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    AppRun r = runApp({"--home", container.home().string()},
                      "tap Documents\nalert OK pw\nwait idle\ntap notes.zip\nalert OK np\nalert \"View File\"\n"
                      "wait idle\ntap secret.txt\nwait for \"No copy of your text\"\n"
                      "tap Edit\nselect 1:1\ntype \"x\"\ntap Cancel\nalert OK\nwait for \"cannot be saved back\"\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    const std::string notKept =
        "No copy of your text was kept: a copy could not be locked as the text is (what it is made of is locked "
        "with different passwords).";
    const std::string opened = transcriptAfter(r.output, "wait for \"No copy of your text\"");
    EXPECT_NE(opened.find(notKept), std::string::npos) << opened;
    const std::string saved = transcriptAfter(r.output, "wait for \"cannot be saved back\"");
    EXPECT_NE(saved.find("Alert \"PhotoZelto\""), std::string::npos) << saved;
    EXPECT_NE(saved.find(notKept), std::string::npos) << saved;
    EXPECT_EQ(filesHoldingTheText(docs), std::vector<std::string>{}) << r.output;
}
