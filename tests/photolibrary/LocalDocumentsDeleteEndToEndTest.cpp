// LocalDocumentsDeleteEndToEndTest.cpp — in the built program, through the console: the Documents
// entry of the album list stands for the archives of the Documents root and holds nothing of its
// own. Chosen for deletion, alone or beside an album, it deletes none of those archives, keeps its
// lock, and the user is told that archives are deleted from the Documents list; the album beside it
// goes as usual.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

TEST(LocalDocumentsDeleteEndToEnd, DeletingTheDocumentsEntryDeletesNoArchiveAndKeepsItsLock) {
    const std::string told = "“Documents” itself is not deleted: archives are deleted from the Documents list.";
    const struct {
        const char* what;
        // From the album list in edit mode: the choice, the delete, what it says seen and answered,
        // and back out of edit mode.
        const char* steps;
        bool albumGoes;
    } cases[] = {
        {"the entry alone", "tap 3.1\ntap Trash\nscreen\nalert OK\ntap Done\n", false},
        // The delete of the album ends edit mode.
        {"the entry beside an album", "tap Trip\ntap 3.1\ntap Trash\nscreen\nalert OK\nwait idle\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestContainer container;
        const fs::path docs = platform::Container::documents();
        fs::create_directories(docs / ".Trip");
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / "t.png").string(), 24, 24));
        for (const char* name : {"one.zip", "two.zip"})
            ASSERT_TRUE(fixtures::writeStoredZip((docs / name).string(), {{"inside.txt", "inside"}}));
        const std::string entry = (docs / "PhotoZelto_Local_Document").string();
        ASSERT_TRUE(FileManagerUtil::saveFilePassword(entry, "docs"));
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

        // Then the entry tapped: its password is asked.
        AppRun r = runApp({"--home", container.home().string()},
                          std::string("tap Edit\n") + c.steps + "tap Documents\nscreen\nalert Cancel\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        const std::string asked = transcriptAfter(r.output, "screen");
        EXPECT_NE(asked.find(told), std::string::npos) << asked;
        EXPECT_EQ(fs::exists(docs / ".Trip"), !c.albumGoes);
        EXPECT_TRUE(fs::exists(docs / "one.zip"));
        EXPECT_TRUE(fs::exists(docs / "two.zip"));
        const std::string opening = transcriptAfter(r.output, "screen", r.output.find("> tap Documents"));
        EXPECT_NE(opening.find("Alert \"Documents\""), std::string::npos) << "its password is asked\n" << opening;
        auto& defaults = platform::UserDefaults::standard();
        defaults.open(defaults.filePath());
        EXPECT_EQ(FileManagerUtil::getFilePassword(entry).value_or(""), "docs");
    }
}
