// ResolvedPathTest.cpp — resolving outside names under a root never reaches outside it.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/ResolvedPath.h"

namespace fs = std::filesystem;
using namespace platform::http;

namespace {
// The process id in the folder name keeps test processes running at the same time apart. The
// sentinel sits beside the root, so a path that escapes has a real file to reach.
struct Tree : ::testing::Test {
    fs::path base = fs::temp_directory_path() / ("pz-resolve-" + std::to_string(::getpid()));
    fs::path root = base / "root";
    void SetUp() override {
        // Clears what an interrupted run with the same process id may have left.
        fs::remove_all(base);
        fs::create_directories(root / "a" / "b");
        std::ofstream(base / "sentinel") << "outside";
        std::ofstream(root / "a" / "f.txt") << "inside";
        // A relative target is read from the link's own folder, so from `root/a` this leads to
        // `base`, and `a/up/sentinel` would really reach the sentinel.
        fs::create_directory_symlink("../..", root / "a" / "up");
        fs::create_symlink(base / "sentinel", root / "abs-link");
        fs::create_directory_symlink("a/b", root / "inner");
        // Creating a link does not check its target, so this one points at nothing.
        fs::create_symlink("missing-target", root / "dangling");
    }
    void TearDown() override { fs::remove_all(base); }
};
}  // namespace

TEST_F(Tree, InsideNamesResolveAndMissingOnesHaveTheirPlace) {
    auto r = resolveUnder(root.string(), "/a/f.txt");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->exists && r->isRegularFile);
    // The relative form starts with a slash whether or not the request did, and is empty for the
    // root itself, so root plus relative spells the full path.
    EXPECT_EQ(r->relative, "/a/f.txt");
    EXPECT_EQ(r->path, (root / "a/f.txt").string());

    for (const char* top : {"/", "", ".", "/./"}) {
        auto t = resolveUnder(root.string(), top);
        ASSERT_TRUE(t) << top;
        EXPECT_EQ(t->relative, "") << top;
        EXPECT_TRUE(t->isDirectory);
    }

    auto missing = resolveUnder(root.string(), "/a/new name");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->exists);
    EXPECT_EQ(missing->relative, "/a/new name");
    // Several missing levels are allowed, not just a missing last name.
    auto deep = resolveUnder(root.string(), "a/b/new/deeper");
    ASSERT_TRUE(deep);
    EXPECT_FALSE(deep->exists);
    EXPECT_EQ(deep->relative, "/a/b/new/deeper");

    // A link is never followed; asked for as the last part it is the link itself.
    EXPECT_FALSE(resolveUnder(root.string(), "inner"));
    auto link = resolveUnder(root.string(), "inner", LastComponent::Link);
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isSymbolicLink);
    EXPECT_EQ(link->relative, "/inner");
}

TEST_F(Tree, EverythingThatWouldLeaveTheRootIsRefused) {
    // One more than the 255 bytes common file systems allow in a name.
    const std::string overlong(256, 'x');
    // The explicit length 3 keeps the zero byte, at which a plain C string would end. `inner/x` is
    // refused although its link stays inside the root, and `dangling` counts as a link, not as a
    // free place.
    for (std::string bad : std::vector<std::string>{"..", "/../sentinel", "a/../../sentinel", "a/up/sentinel",
                                                    "abs-link", "//etc/passwd", "a/up", std::string("a\0b", 3),
                                                    overlong, "/a/f.txt/x", "a/up/missing/x", "inner/x", "dangling"}) {
        EXPECT_FALSE(resolveUnder(root.string(), bad)) << bad;
    }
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
    // "inside" is 6 bytes; the larger buffer would show any extra ones.
    EXPECT_EQ(::read(fd, buf, sizeof buf), 6);
    ::close(fd);
    auto dir = resolveUnder(root.string(), "a");
    // A folder resolves, but only a regular file is opened.
    EXPECT_EQ(openResolvedFile(root.string(), *dir), -1);
}

// A place thousands of missing folders deep, its depth chosen by whoever sends the path, is resolved
// in one walk that takes no stack for its depth: here on a thread whose stack would not hold a frame
// for each of its folders.
TEST_F(Tree, APlaceThousandsOfMissingFoldersDeepIsResolvedInOneWalk) {
    // Carries the request into the thread and the answer back. It lives in the caller's frame,
    // which stays valid because the thread is joined before the helper returns.
    struct Asked {
        std::string root, relative;
        std::optional<ResolvedPath> resolved;
    };
    auto resolveOnASmallStack = [](Asked& asked) {
        // 512 KiB over 20000 folders leaves about 26 bytes for each, too little for a call frame
        // per level.
        pthread_attr_t attributes;
        ::pthread_attr_init(&attributes);
        ::pthread_attr_setstacksize(&attributes, 512 * 1024);
        pthread_t thread;
        ASSERT_EQ(::pthread_create(
                      &thread, &attributes,
                      [](void* p) -> void* {
                          auto* a = static_cast<Asked*>(p);
                          a->resolved = resolveUnder(a->root, a->relative);
                          return nullptr;
                      },
                      &asked),
                  0);
        ::pthread_join(thread, nullptr);
        ::pthread_attr_destroy(&attributes);
    };
    std::string levels;
    // Gives 40000 characters, far beyond the 4096 Linux takes in one path argument, though each
    // name is a single letter.
    for (int i = 0; i < 20000; ++i) levels += "/m";
    Asked missing{root.string(), "a/b/missing" + levels, {}};
    resolveOnASmallStack(missing);
    ASSERT_TRUE(missing.resolved);
    EXPECT_FALSE(missing.resolved->exists);
    EXPECT_EQ(missing.resolved->relative, "/a/b/missing" + levels);
    // Below a file on the way it is refused, however deep.
    Asked belowAFile{root.string(), "a/f.txt" + levels, {}};
    resolveOnASmallStack(belowAFile);
    EXPECT_FALSE(belowAFile.resolved);
}
