// Names and paths from outside: checked before joining, and resolved or opened under a root
// without "..", absolute paths or links leading out of it.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/SafePath.h"

namespace fs = std::filesystem;
using platform::Error;
using platform::FileDescriptor;
using platform::SafePath;

TEST(SafePath, ChecksNamesAndSplitsRelativePaths) {
    // Only the exact names "." and ".." are special, so "..." and ".hidden" pass. The last entry
    // gives its length, 3, because a std::string built from the bare literal would end at the NUL
    // and become the safe name "a".
    const std::pair<std::string, bool> names[] = {
        {"photo.jpg", true}, {".hidden", true}, {"...", true},  {"a b", true}, {"", false},
        {".", false},        {"..", false},     {"a/b", false}, {"/", false},  {std::string("a\0b", 3), false},
    };
    for (const auto& [name, safe] : names) {
        EXPECT_EQ(SafePath::isSafeName(name), safe) << name;
        // join gives a path for exactly the names isSafeName accepts, so a caller may test its
        // result alone.
        EXPECT_EQ(SafePath::join("/root", name).has_value(), safe) << name;
    }
    EXPECT_EQ(SafePath::join("/root/", "a"), "/root/a");

    using Parts = std::vector<std::string>;
    // Empty and "." parts are dropped, so "./a//b/" gives a and b, but a path left with no parts
    // at all, like "./", is refused. ".." is refused wherever it stands, even in "a/../b", which
    // would not climb above its start.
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

    // Here ".." is worked out in the text instead of being refused: "/r/a/../b" becomes "/r/b",
    // inside, while "/r/../x" becomes "/x", outside. "/rx" begins with the same characters as "/r"
    // but is a different folder, so a bare prefix comparison would get it wrong.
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
    // Each path goes through both openBeneath and resolveBeneath. The errno tells where the walk
    // stopped: ENOTDIR for a link or a plain file used as a folder on the way, ELOOP for a link as
    // the last part, EINVAL for a path refused by its text.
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
        // ENOENT is the one error where the two calls part: "real/new-file" still resolves, so
        // that a path can be had for a file yet to be created, though opening it for reading
        // fails.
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
    // A failure code alone would not show that nothing was made through the link before the call
    // gave up.
    EXPECT_FALSE(fs::exists(outside / "sub"));
    FileDescriptor created =
        SafePath::openBeneath(rootFd.get(), "real/a/b/new.txt", O_WRONLY | O_CREAT | O_EXCL, 0644, &error);
    EXPECT_TRUE(created);
    // O_TRUNC would empty the target on opening, before any write, if the link were followed;
    // reading the secret back below shows that it was not.
    EXPECT_FALSE(SafePath::openBeneath(rootFd.get(), "linkfile", O_WRONLY | O_TRUNC, 0, &error));
    std::ifstream in(outside / "secret");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "secret") << "the link's target was not written through";
}

// Removing below a root follows no link: one on the way refuses the removal, one inside the
// removed folder goes as a link, and what either leads to stays.
TEST(SafePath, RemovesBeneathTheRootWithoutFollowingALink) {
    TestContainer container;
    const fs::path root = container.outside() / "root", outside = container.outside() / "kept";
    fs::create_directories(outside / "deep");
    std::ofstream(outside / "deep" / "secret") << "secret";
    // Puts links at three depths: directly below the root, in "real", and further down in
    // "real/sub". Removing "real" therefore meets links to both a file and a folder while it
    // descends.
    auto fill = [&] {
        fs::create_directories(root / "real" / "sub" / "deeper");
        std::ofstream(root / "real" / "file") << "x";
        std::ofstream(root / "real" / "sub" / "deeper" / "file") << "x";
        fs::create_directory_symlink(outside, root / "real" / "sub" / "to-outside");
        fs::create_symlink(outside / "deep" / "secret", root / "real" / "to-secret");
        fs::create_directory_symlink(outside, root / "linkdir");
    };
    const auto outsideBefore = fixtures::pathsBelow(outside);

    struct Case {
        const char* what;
        const char* relative;
        bool contentsOnly;
        bool refused;         // a link on the way: nothing removed, ELOOP or ENOTDIR
        const char* gone;     // below root, gone afterwards; "" none
        const char* staying;  // below root, still there afterwards; "" none
    };
    // "linkdir" comes up twice with opposite results: removing it takes away the link itself,
    // while removing its entries would mean going through it, which is refused. A missing path
    // counts as removed, so it returns true.
    const Case cases[] = {
        {"a folder with links inside", "real", false, false, "real", "linkdir"},
        {"a folder's entries", "real", true, false, "real/sub", "real"},
        {"a link itself", "linkdir", false, false, "linkdir", "real/sub/to-outside"},
        {"nothing there", "missing", false, false, "", "real"},
        {"the entries of a link", "linkdir", true, true, "", "linkdir"},
        {"through a link on the way", "linkdir/deep", false, true, "", "linkdir"},
        {"the entries through a link on the way", "linkdir/deep", true, true, "", "linkdir"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases delete parts of the tree, so each one starts from a new one. The old tree has
        // to go first, since creating a link fails where its name already exists; remove_all
        // deletes links without following them, so the outside folder is kept.
        fs::remove_all(root);
        fill();
        // Opened again for each case, as a descriptor from the round before would still refer to
        // the deleted root.
        FileDescriptor rootFd = FileDescriptor::openDirectory(root.string());
        ASSERT_TRUE(rootFd);
        Error error;
        const bool removed = c.contentsOnly ? SafePath::removeContentsBeneath(rootFd.get(), c.relative, &error)
                                            : SafePath::removeBeneath(rootFd.get(), c.relative, &error);
        EXPECT_EQ(removed, !c.refused);
        if (c.refused) {
            EXPECT_TRUE(error.code == ELOOP || error.code == ENOTDIR) << error.code;
        }
        // symlink_status looks at the entry itself; a plain exists(path) would follow a link and
        // answer for its target instead.
        if (*c.gone) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(root / c.gone))) << c.gone;
        }
        if (*c.staying) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(root / c.staying))) << c.staying;
        }
        EXPECT_EQ(fixtures::pathsBelow(outside), outsideBefore) << "what a link leads to stays";
        EXPECT_TRUE(fs::exists(outside / "deep" / "secret"));
    }
}
