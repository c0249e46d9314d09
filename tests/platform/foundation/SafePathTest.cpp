// Names and paths from outside: checked before joining, and resolved or opened under a root
// without "..", absolute paths or links leading out of it.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "TestContainer.h"
#include "platform/foundation/SafePath.h"

namespace fs = std::filesystem;
using platform::Error;
using platform::FileDescriptor;
using platform::SafePath;

TEST(SafePath, ChecksNamesAndSplitsRelativePaths) {
    const std::pair<std::string, bool> names[] = {
        {"photo.jpg", true}, {".hidden", true}, {"...", true},  {"a b", true}, {"", false},
        {".", false},        {"..", false},     {"a/b", false}, {"/", false},  {std::string("a\0b", 3), false},
    };
    for (const auto& [name, safe] : names) {
        EXPECT_EQ(SafePath::isSafeName(name), safe) << name;
        EXPECT_EQ(SafePath::join("/root", name).has_value(), safe) << name;
    }
    EXPECT_EQ(SafePath::join("/root/", "a"), "/root/a");

    using Parts = std::vector<std::string>;
    const std::pair<std::string, std::optional<Parts>> paths[] = {
        {"a/b/c.txt", Parts{"a", "b", "c.txt"}},
        {"./a//b/", Parts{"a", "b"}},
        {"a/../b", std::nullopt},
        {"..", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"", std::nullopt},
        {"./", std::nullopt},
        {std::string("a/\0/b", 5), std::nullopt},
    };
    for (const auto& [path, parts] : paths) EXPECT_EQ(SafePath::components(path), parts) << path;

    const std::tuple<const char*, const char*, bool> within[] = {
        {"/r", "/r/a/b", true}, {"/r", "/r", true},    {"/r", "/r/a/../b", true}, {"/r", "/r/../x", false},
        {"/r", "/rx", false},   {"/r/", "/r/a", true}, {"/r", "a", false},
    };
    for (auto [root, path, inside] : within) EXPECT_EQ(SafePath::isWithin(root, path), inside) << path;
}

TEST(SafePath, NeverLeavesTheRootThroughALink) {
    TestContainer container;
    const fs::path root = container.home() / "root", outside = container.home() / "outside";
    fs::create_directories(root / "real");
    fs::create_directories(outside);
    std::ofstream(outside / "secret") << "secret";
    std::ofstream(root / "real" / "file") << "inside";
    fs::create_directory_symlink(outside, root / "linkdir");
    fs::create_symlink(outside / "secret", root / "linkfile");

    struct Case {
        const char* relative;
        int errnoExpected;  // 0: resolves / opens
    };
    const Case cases[] = {
        {"real/file", 0},
        {"./real//file", 0},
        {"real/new-file", ENOENT},    // resolves by text, opening it for reading fails
        {"linkdir/secret", ENOTDIR},  // a link to a folder on the way
        {"linkfile", ELOOP},          // the last part is a link
        {"../outside/secret", EINVAL},
        {"/etc/passwd", EINVAL},
        {"real/file/x", ENOTDIR},
    };
    FileDescriptor rootFd = FileDescriptor::openDirectory(root.string());
    ASSERT_TRUE(rootFd);
    for (const auto& c : cases) {
        Error error;
        FileDescriptor fd = SafePath::openBeneath(rootFd.get(), c.relative, O_RDONLY, 0, &error);
        EXPECT_EQ(fd.valid(), c.errnoExpected == 0) << c.relative;
        if (c.errnoExpected) EXPECT_EQ(error.code, c.errnoExpected) << c.relative;
        else EXPECT_EQ(fd.readToEnd(), "inside") << c.relative;

        Error resolveError;
        auto resolved = SafePath::resolveBeneath(root.string(), c.relative, &resolveError);
        const bool resolves = c.errnoExpected == 0 || c.errnoExpected == ENOENT;
        EXPECT_EQ(resolved.has_value(), resolves) << c.relative;
        if (resolved) {
            EXPECT_TRUE(SafePath::isWithin(root.string(), *resolved)) << *resolved;
        }
    }

    // Making folders: through a real folder yes, through a link never.
    Error error;
    EXPECT_TRUE(SafePath::makeDirectoriesBeneath(rootFd.get(), "real/a/b", 0755, &error));
    EXPECT_TRUE(fs::is_directory(root / "real" / "a" / "b"));
    EXPECT_FALSE(SafePath::makeDirectoriesBeneath(rootFd.get(), "linkdir/sub", 0755, &error));
    EXPECT_EQ(error.code, ENOTDIR);
    EXPECT_FALSE(fs::exists(outside / "sub"));
    FileDescriptor created =
        SafePath::openBeneath(rootFd.get(), "real/a/b/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0644, &error);
    EXPECT_TRUE(created);
    EXPECT_FALSE(SafePath::openBeneath(rootFd.get(), "linkfile", O_WRONLY | O_TRUNC, 0, &error));
    std::ifstream in(outside / "secret");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "secret") << "the link's target was not written through";
}
