// LongNamesAcrossFileSystemsEndToEndTest.cpp — in the built program, driven through the console:
// an item whose name is as long as the file system allows is cut or copied through the album picker
// into an album on another file system, where it arrives whole, under its own name. The copy on its
// way there has a name of the program's own, which no item's name makes too long.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "FileSystemFaults.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(LongNamesAcrossFileSystemsEndToEnd, AnItemOfTheLongestNameMovesAndCopiesToAnotherFileSystem) {
    const std::string folder(220, 'n');
    const std::string picture = std::string(251, 'p') + ".jpg";  // 255 bytes, the most a name has
    const struct {
        const char* what;
        std::string item;    // Documents-relative: what is chosen
        std::string inside;  // a file in it (for a folder), or ""
        std::string script;  // from the album list until the picker's Choose
        bool cut;
    } cases[] = {
        {"a folder cut from the album list", folder, "a.jpg",
         "tap Edit\ntap " + folder + " (1)\nwait idle\ntap Cut.png\nwait idle\n", true},
        {"a folder copied from the album list", folder, "a.jpg",
         "tap Edit\ntap " + folder + " (1)\nwait idle\ntap Copy.png\nwait idle\n", false},
        {"a picture cut from an album", ".Trip/" + picture, "", "tap Trip\nwait idle\ntap SelectAll.png\ntap Cut.png\n",
         true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        TestContainer c;
        const fs::path docs = platform::Container::documents();
        const fs::path source = docs / tc.item;
        const fs::path content = tc.inside.empty() ? source : source / tc.inside;
        fixtures::writeText(content, "held whole");
        // The album .Other is another file system. Made after the test's own files.
        testfaults::FullFolder other(docs / ".Other", 4 << 20);
        if (!other.mounted())
            GTEST_SKIP() << "a move across file systems needs mounts of its own here: " << other.whyNot();

        AppRun r = runApp({"--home", c.home().string()}, tc.script + "tap Other\nwait idle\ntap Choose\nwait idle\n");
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
        EXPECT_EQ(r.output.find("Not pasted"), std::string::npos) << r.output;
        const fs::path arrived = docs / ".Other" / source.filename();
        EXPECT_EQ(fixtures::readText(tc.inside.empty() ? arrived : arrived / tc.inside), "held whole");
        EXPECT_EQ(fs::exists(content), !tc.cut) << "a cut leaves nothing behind, a copy its original";
        EXPECT_EQ(fixtures::namesIn(docs / ".Other"), std::vector<std::string>{source.filename().string()})
            << "nothing else is left there";
    }
}
