// The application's container: its folders are made on open, every path stays below the home, and
// the default home follows the XDG rules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "TestContainer.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;
using platform::Container;

TEST(Container, OpenMakesEveryFolderBelowTheHome) {
    TestContainer container;
    const fs::path home = container.home();
    ASSERT_TRUE(Container::isOpen());
    EXPECT_EQ(Container::home(), home);

    const std::pair<fs::path, const char*> folders[] = {
        {Container::documents(), "Documents"},
        {Container::library(), "Library"},
        {Container::applicationSupport(), "Library/Application Support"},
        {Container::caches(), "Library/Caches"},
        {Container::preferences(), "Library/Preferences"},
        {Container::temporary(), "tmp"},
        {Container::device(), "device"},
    };
    for (const auto& [path, below] : folders) {
        EXPECT_EQ(path, home / below);
        EXPECT_TRUE(fs::is_directory(path)) << path;
    }
    // The temporary folder is the container's own, emptied by the application, never the system's.
    EXPECT_NE(Container::temporary(), fs::temp_directory_path());

    // A trailing slash or a dotted path names the same home, kept absolute and without the slash.
    ASSERT_TRUE(Container::open(home.string() + "/"));
    EXPECT_EQ(Container::home(), home);
    ASSERT_TRUE(Container::open(home / "Documents" / ".."));
    EXPECT_EQ(Container::home(), home);

    // A home that cannot hold folders is refused, and the open container stays as it was.
    const fs::path file = home / "plain-file";
    std::ofstream(file) << "x";
    EXPECT_FALSE(Container::open(file));
    EXPECT_EQ(Container::home(), home);
}

TEST(Container, DefaultHomeFollowsXdgDataHomeThenHome) {
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v) ::setenv(name, v->c_str(), 1);
        else ::unsetenv(name);
    };
    const auto savedXdg = saved("XDG_DATA_HOME");
    const auto savedHome = saved("HOME");

    struct Case {
        const char* xdg;  // null: unset
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/user", "/data/xdg/photozelto"},
        {nullptr, "/home/user", "/home/user/.local/share/photozelto"},
        {"", "/home/user", "/home/user/.local/share/photozelto"},
        {"relative/xdg", "/home/user", "/home/user/.local/share/photozelto"},  // relative paths are ignored
    };
    for (const Case& c : cases) {
        if (c.xdg) ::setenv("XDG_DATA_HOME", c.xdg, 1);
        else ::unsetenv("XDG_DATA_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(Container::defaultHome(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
    }

    restore("XDG_DATA_HOME", savedXdg);
    restore("HOME", savedHome);
}
