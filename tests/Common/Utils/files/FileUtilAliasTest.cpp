// Alias files: written for a target, recognised, resolved while the target exists; anything else
// (a plain file that only looks alike, a folder, a link) is no alias.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/URL.h"

namespace fs = std::filesystem;

namespace {

// The parent folder must exist already, since an ofstream creates none. The temporary stream
// closes at the end of the statement, so the bytes are in the file before the next call reads it.
void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

TEST(FileUtilAlias, AnAliasNamesItsTargetAndResolvesWhileTheTargetExists) {
    TestContainer tc;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / "Trip");
    write(docs / "Trip" / "a.jpg", "picture");
    const std::string alias = (docs / "a shortcut").string();
    // The target is given with a detour: `Trip/../Trip/a.jpg` has to come back below as
    // `Trip/a.jpg`, so the path is tidied somewhere between writing the alias and reading it.
    ASSERT_TRUE(FileUtil::createAlias(alias, (docs / "Trip" / ".." / "Trip" / "a.jpg").string()));

    std::string target;
    EXPECT_TRUE(FileUtil::fileIsAlias(alias, &target));
    EXPECT_EQ(target, (docs / "Trip" / "a.jpg").string()) << "the target is kept absolute and plain";
    EXPECT_EQ(FileUtil::resolvingAlias(alias), target);
    EXPECT_EQ(FileUtil::resolvingAliasURL(platform::URL::fileURLWithPath(alias)), target);
    EXPECT_TRUE(FileUtil::isReguralFilePath(alias)) << "an alias is a file of its own, not a link";

    // A folder is a target too; a new alias replaces the old one.
    ASSERT_TRUE(FileUtil::createAlias(alias, (docs / "Trip").string()));
    EXPECT_EQ(FileUtil::resolvingAlias(alias), (docs / "Trip").string());

    // The target gone: still an alias, but it resolves to nothing.
    fs::remove_all(docs / "Trip");
    EXPECT_TRUE(FileUtil::fileIsAlias(alias, &target));
    EXPECT_EQ(FileUtil::resolvingAlias(alias), std::nullopt);
}

TEST(FileUtilAlias, NothingElseCountsAsAnAlias) {
    TestContainer tc;
    const fs::path dir = platform::Container::documents();
    const std::string magic(FileUtil::kAliasMagic);
    write(dir / "plain.txt", "just text\n");
    // From here to `no end`, each file starts with the magic and then breaks one thing: no path at
    // all, a path not starting with "/", a second line, a path of more than 70 KiB, and a missing
    // final newline.
    write(dir / "magic only", magic);
    write(dir / "relative", magic + "Trip/a.jpg\n");
    write(dir / "two lines", magic + "/a\n/b\n");
    write(dir / "large", magic + "/" + std::string(70 * 1024, 'x') + "\n");
    write(dir / "no end", magic + "/etc");
    fs::create_directories(dir / "folder");
    ASSERT_TRUE(FileUtil::createAlias((dir / "real").string(), "/etc"));
    // The link leads to a real alias, so its refusal below can only come from its being a link,
    // not from the contents behind it.
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    for (const char* name :
         {"plain.txt", "magic only", "relative", "two lines", "large", "no end", "folder", "link", "missing"}) {
        // A marker value: a refusal must leave the caller's string as it was.
        std::string target = "unchanged";
        EXPECT_FALSE(FileUtil::fileIsAlias((dir / name).string(), &target)) << name;
        EXPECT_EQ(target, "unchanged") << name;
        EXPECT_EQ(FileUtil::resolvingAlias((dir / name).string()), std::nullopt) << name;
    }
    // The counter-check: the alias behind the link is itself recognised, and the target argument
    // may be left out.
    EXPECT_TRUE(FileUtil::fileIsAlias((dir / "real").string()));
    // No alias without a target, nor in a folder that is not there.
    EXPECT_FALSE(FileUtil::createAlias((dir / "empty").string(), ""));
    EXPECT_FALSE(fs::exists(dir / "empty"));
    platform::Error error;
    EXPECT_FALSE(FileUtil::createAlias((dir / "none" / "x").string(), "/etc", &error));
    EXPECT_NE(error.code, 0);
}

TEST(FileUtilListing, FilesAndFoldersInFolderListsNothing) {
    TestContainer tc;
    const fs::path dir = platform::Container::documents();
    fs::create_directories(dir / "sub");
    write(dir / "a.txt", "a");
    // One list starts filled and the other empty, so the checks catch both clearing and appending,
    // although the folder holds a file and a subfolder.
    std::vector<std::string> files{"kept"}, folders;
    FileUtil::getFilesAndFoldersInFolder(dir.string(), files, folders);
    EXPECT_EQ(files, std::vector<std::string>{"kept"});
    EXPECT_TRUE(folders.empty());
}
