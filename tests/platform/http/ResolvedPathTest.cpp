// ResolvedPathTest.cpp — resolving outside names under a root never reaches outside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/http/ResolvedPath.h"

namespace fs = std::filesystem;
using namespace platform::http;

namespace {
struct Tree : ::testing::Test {
    fs::path base = fs::temp_directory_path() / ("pz-resolve-" + std::to_string(::getpid()));
    fs::path root = base / "root";
    void SetUp() override {
        fs::remove_all(base);
        fs::create_directories(root / "a" / "b");
        std::ofstream(base / "sentinel") << "outside";
        std::ofstream(root / "a" / "f.txt") << "inside";
        fs::create_directory_symlink("../..", root / "a" / "up");
        fs::create_symlink(base / "sentinel", root / "abs-link");
        fs::create_directory_symlink("a/b", root / "inner");
        fs::create_symlink("missing-target", root / "dangling");
    }
    void TearDown() override { fs::remove_all(base); }
};
}  // namespace

TEST_F(Tree, InsideNamesResolveToTheirRealPlace) {
    auto r = resolveUnder(root.string(), "/a/f.txt");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->exists && r->isRegularFile);
    EXPECT_EQ(r->relative, "/a/f.txt");
    EXPECT_EQ(r->path, (root / "a/f.txt").string());

    auto viaLink = resolveUnder(root.string(), "inner");
    ASSERT_TRUE(viaLink);
    EXPECT_EQ(viaLink->relative, "/a/b") << "checks are made on the real place";

    auto top = resolveUnder(root.string(), "/");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->relative, "");
    EXPECT_TRUE(top->isDirectory);

    auto missing = resolveUnder(root.string(), "/a/new name");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->exists);
    EXPECT_EQ(missing->relative, "/a/new name");

    auto deep = resolveUnder(root.string(), "inner/new/deeper");
    ASSERT_TRUE(deep);
    EXPECT_FALSE(deep->exists);
    EXPECT_EQ(deep->relative, "/a/b/new/deeper") << "below the real place of what exists";

    auto link = resolveUnder(root.string(), "inner", LastComponent::NoFollow);
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isSymbolicLink);
    EXPECT_EQ(link->relative, "/inner");
}

TEST_F(Tree, EverythingThatWouldLeaveTheRootIsRefused) {
    const std::string overlong(256, 'x');
    for (std::string bad : std::vector<std::string>{"..", "/../sentinel", "a/../../sentinel", "a/up/sentinel", "abs-link", "//etc/passwd",
                            "a/up", std::string("a\0b", 3), overlong, "/a/f.txt/x", "a/up/missing/x"}) {
        EXPECT_FALSE(resolveUnder(root.string(), bad)) << bad;
    }
    // A link that stays inside but whose target is missing: nothing there.
    auto dangling = resolveUnder(root.string(), "dangling");
    EXPECT_TRUE(!dangling || !dangling->exists);
    // Backslashes are ordinary characters here.
    auto backslash = resolveUnder(root.string(), "..\\..\\sentinel");
    ASSERT_TRUE(backslash);
    EXPECT_FALSE(backslash->exists);
    EXPECT_EQ(backslash->relative, "/..\\..\\sentinel");
}

TEST_F(Tree, OpeningAResolvedFileReadsItAndNothingElse) {
    auto r = resolveUnder(root.string(), "a/f.txt");
    ASSERT_TRUE(r);
    const int fd = openResolvedFile(root.string(), *r);
    ASSERT_GE(fd, 0);
    char buf[16] = {};
    EXPECT_EQ(::read(fd, buf, sizeof buf), 6);
    ::close(fd);
    auto dir = resolveUnder(root.string(), "a");
    EXPECT_EQ(openResolvedFile(root.string(), *dir), -1);
}

TEST(SafeComponent, OneNameThatStaysInItsFolder) {
    for (const char* ok : {"a", "a b", ".hidden", "a\\b", "#?%'", "Ünïcødé"}) EXPECT_TRUE(isSafeComponent(ok)) << ok;
    for (std::string bad : std::vector<std::string>{"", ".", "..", "a/b", std::string("a\0", 2), std::string(256, 'n')})
        EXPECT_FALSE(isSafeComponent(bad)) << bad;
}
