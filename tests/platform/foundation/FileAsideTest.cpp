// FileAsideTest.cpp — files kept aside under names of their own: several kept in one second each
// get a free name, and nothing at a name (a file, a folder, a link) is ever replaced.
#include "platform/foundation/FileAside.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;
using platform::FileAside;

TEST(FileAside, CopiesKeptInOneSecondEachTakeAFreeNameAndReplaceNothing) {
    TestContainer c;
    const fs::path folder = platform::Container::preferences();
    const fs::path file = folder / "settings.json";
    const platform::Date when(1700000000.75);
    // Taken before: by a file, a folder and a link to nothing; none of them is touched.
    fixtures::writeText(folder / "settings.json.damaged-1700000000", "kept before");
    fs::create_directories(folder / "settings.json.damaged-1700000000-2");
    fs::create_symlink("nowhere", folder / "settings.json.damaged-1700000000-3");

    for (const char* expected : {"settings.json.damaged-1700000000-4", "settings.json.damaged-1700000000-5",
                                 "settings.json.damaged-1700000000-6"}) {
        SCOPED_TRACE(expected);
        fixtures::writeText(file, expected);
        fs::path kept;
        platform::Error error;
        ASSERT_TRUE(FileAside::keep(file, ".damaged", when, &kept, &error)) << error.localizedDescription();
        EXPECT_EQ(kept, folder / expected);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(fixtures::readText(kept), expected);
    }
    EXPECT_EQ(fixtures::readText(folder / "settings.json.damaged-1700000000"), "kept before");
    EXPECT_TRUE(fs::is_directory(folder / "settings.json.damaged-1700000000-2"));
    EXPECT_TRUE(fs::is_symlink(folder / "settings.json.damaged-1700000000-3"));

    platform::Error error;
    EXPECT_FALSE(FileAside::keep(file, ".damaged", when, nullptr, &error)) << "nothing to keep";
    EXPECT_EQ(error.code, ENOENT);
}

TEST(FileAside, RenameNoReplaceLeavesBothWhenTheNameIsTaken) {
    TestContainer c;
    const fs::path folder = platform::Container::preferences();
    fixtures::writeText(folder / "a", "a");
    fixtures::writeText(folder / "b", "b");
    platform::Error error;
    EXPECT_FALSE(FileAside::renameNoReplace((folder / "a").string(), (folder / "b").string(), &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(fixtures::readText(folder / "a"), "a");
    EXPECT_EQ(fixtures::readText(folder / "b"), "b");
    ASSERT_TRUE(FileAside::renameNoReplace((folder / "a").string(), (folder / "c").string()));
    EXPECT_FALSE(fs::exists(folder / "a"));
    EXPECT_EQ(fixtures::readText(folder / "c"), "a");
}
