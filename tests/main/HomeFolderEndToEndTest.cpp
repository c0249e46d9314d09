// HomeFolderEndToEndTest.cpp — the folder the program takes as its home, run as a user would: a
// person's own folder given as the home is refused, by every command, before anything there is
// made, moved or deleted; a missing, empty or prepared home is taken; and the launch's and the
// settings' emptying of the temporary and cache folders never reaches through a link out of the
// container.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Every path below `root` with what it holds (a file's size and a digest of its bytes, a link's
// target, "/" for a folder), links not followed.
std::map<std::string, std::string> homeFolderTree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string relative = it->path().lexically_relative(root).string();
        if (it->is_symlink()) tree[relative] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory()) tree[relative] = "/";
        else {
            const std::string bytes = fixtures::readText(it->path());
            tree[relative] =
                std::to_string(bytes.size()) + " bytes, " + std::to_string(std::hash<std::string>{}(bytes));
        }
    }
    return tree;
}

// A person's folder: notes, a folder of pictures, a draft in a folder named tmp and a picture in
// one named Documents.
fs::path writePersonsFolder(const fs::path& stuff) {
    fixtures::writeText(stuff / "notes.txt", "my notes");
    fs::create_directories(stuff / "Pictures");
    EXPECT_TRUE(fixtures::writeQuadrantPicture((stuff / "Pictures" / "b.jpg").string(), 32, 24));
    fixtures::writeText(stuff / "tmp" / "draft.txt", "a draft");
    fs::create_directories(stuff / "Documents");
    EXPECT_TRUE(fixtures::writeQuadrantPicture((stuff / "Documents" / "a.jpg").string(), 32, 24));
    return stuff;
}

}  // namespace

// Every command that opens the home asks first: the program's run, without the console too, the
// photo import and the lock reset. Each says why on standard error and exits 1, as for any home it
// cannot use, and the folder is left exactly as it was.
TEST(HomeFolderEndToEnd, APersonsOwnFolderIsRefusedAsTheHomeBeforeAnythingChanges) {
    TestContainer c;
    const fs::path stuff = writePersonsFolder(c.outside() / "stuff");
    const fs::path pictures = fixtures::writePictures(c.outside() / "camera", 1);
    const auto before = homeFolderTree(stuff);
    const std::string home = stuff.string();
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* script;  // none: no console script
        const char* input;   // standard input
    } cases[] = {
        {"the program", {"--home", home}, "wait idle\nquit\n", ""},
        {"without the console", {"--home", home, "--no-console"}, nullptr, ""},
        {"the photo import", {"--home", home, "--import-photos", pictures.string()}, nullptr, ""},
        {"the lock reset", {"--home", home, "--reset-lock"}, nullptr, "y\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        AppRunOptions options;
        if (k.script) options.script = k.script;
        options.input = k.input;
        // Nothing may be written there, not even by this test's runner before the program starts.
        options.photoAccessAnswered = false;
        AppRun r = runAppWith(k.args, options);
        ASSERT_FALSE(r.timedOut) << r.output << r.errors;
        EXPECT_EQ(r.exitCode, 1) << r.output << r.errors;
        EXPECT_NE(r.errors.find("photozelto: cannot use " + home +
                                " as the application's folder: it holds Pictures, notes.txt, which are not the "
                                "application's (only Documents, Library, device and tmp belong there)\n"),
                  std::string::npos)
            << r.errors;
        EXPECT_EQ(r.output.find("running in"), std::string::npos) << r.output;
        EXPECT_EQ(homeFolderTree(stuff), before) << "nothing made, moved or deleted";
    }

    // One entry that is not the program's is named as one.
    fixtures::writeText(c.outside() / "one" / "notes.txt", "mine\n");
    AppRunOptions quiet;
    quiet.photoAccessAnswered = false;
    AppRun one = runAppWith({"--home", (c.outside() / "one").string(), "--no-console"}, quiet);
    EXPECT_EQ(one.exitCode, 1) << one.errors;
    EXPECT_NE(one.errors.find("it holds notes.txt, which is not the application's (only"), std::string::npos)
        << one.errors;
    EXPECT_FALSE(fs::exists(c.outside() / "one" / "Documents"));
}

// A home named through a link and "..": the system finds another folder by that name (the link's
// target's parent) than the name spells. The folder checked is the folder the program would take,
// the one the name spells, and as a person's folder it is refused, named, with nothing touched
// there or where the link leads.
TEST(HomeFolderEndToEnd, AHomeNamedThroughALinkAndDotDotIsCheckedAsTheFolderItSpells) {
    TestContainer c;
    const fs::path p = c.outside() / "P";
    fixtures::writeText(p / "notes.txt", "my notes");
    fixtures::writeText(p / "tmp" / "precious.txt", "precious");
    fs::create_directories(c.outside() / "Z" / "Documents");
    fs::create_directory_symlink("../Z/Documents", p / "link");
    const auto before = homeFolderTree(c.outside());
    const std::string home = (p / "link" / "..").string();
    for (const bool console : {true, false}) {
        SCOPED_TRACE(console ? "the program" : "without the console");
        AppRunOptions options;
        if (console) options.script = "wait idle\nquit\n";
        options.photoAccessAnswered = false;
        AppRun r = runAppWith(console ? std::vector<std::string>{"--home", home}
                                      : std::vector<std::string>{"--home", home, "--no-console"},
                              options);
        ASSERT_FALSE(r.timedOut) << r.output << r.errors;
        EXPECT_EQ(r.exitCode, 1) << r.output << r.errors;
        EXPECT_NE(r.errors.find("photozelto: cannot use " + home + " (" + p.string() +
                                ") as the application's folder: it holds link, notes.txt, which are not the "
                                "application's"),
                  std::string::npos)
            << r.errors;
        EXPECT_EQ(homeFolderTree(c.outside()), before) << "nothing made, moved or deleted";
    }
}

// A home that is not there yet, an empty folder and one prepared with the program's own entries
// only (a picture put into Documents, as the README's sessions do) are taken as ever.
TEST(HomeFolderEndToEnd, AMissingEmptyOrPreparedHomeIsTaken) {
    TestContainer c;
    fs::create_directories(c.outside() / "empty");
    fs::create_directories(c.outside() / "prepared" / "Documents" / ".Trip");
    ASSERT_TRUE(
        fixtures::writeQuadrantPicture((c.outside() / "prepared" / "Documents" / ".Trip" / "a.jpg").string(), 32, 24));
    for (const char* name : {"never made", "empty", "prepared"}) {
        SCOPED_TRACE(name);
        const fs::path home = c.outside() / name;
        AppRun r = runApp({"--home", home.string()}, "wait idle\nquit\n");
        ASSERT_FALSE(r.timedOut) << r.output << r.errors;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_NE(r.output.find("running in " + home.string()), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_directory(home / "Documents"));
    }
    EXPECT_TRUE(fs::exists(c.outside() / "prepared" / "Documents" / ".Trip" / "a.jpg"));
}

// The temporary folder is emptied at every launch and, with the cache folder, by "Clear Cache and
// Temporary Files". Where either is a link (to a person's folder, or the system's temporary
// folder), what it leads to is not the container's: it is left whole, and so is the link. A link
// inside the temporary folder is removed as a link; what it leads to stays.
TEST(HomeFolderEndToEnd, ATemporaryOrCacheFolderThatIsALinkIsNeverEmptiedThroughIt) {
    const struct {
        const char* what;
        const char* linked;  // the container's folder that is a link, below the home
        const char* script;
    } cases[] = {
        {"the launch, tmp a link", "tmp", "wait idle\ntab 2\nquit\n"},
        {"the clearing, tmp a link", "tmp",
         "wait idle\ntab Settings\ntap \"Clear Cache and Temporary Files\"\nwait idle\ntab 2\nquit\n"},
        {"the clearing, Library/Caches a link", "Library/Caches",
         "wait idle\ntab Settings\ntap \"Clear Cache and Temporary Files\"\nwait idle\ntab 2\nquit\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TestContainer c;
        const fs::path elsewhere = c.outside() / "elsewhere";
        fixtures::writeText(elsewhere / "keep.txt", "kept");
        fixtures::writeText(elsewhere / "sub" / "deep.txt", "kept too");
        const auto before = homeFolderTree(elsewhere);
        const fs::path linked = c.home() / k.linked;
        fs::remove_all(linked);
        fs::create_directory_symlink(elsewhere, linked);
        // In the real temporary folder (where it is not the link): a link to another folder of the
        // person's, which goes as a link.
        const fs::path other = c.outside() / "other";
        fixtures::writeText(other / "mine.txt", "mine");
        if (std::string(k.linked) != "tmp") fs::create_directory_symlink(other, c.home() / "tmp" / "to-other");

        AppRun r = runApp({"--home", c.home().string()}, k.script);
        ASSERT_FALSE(r.timedOut) << r.output << r.errors;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        // The share server starts once the launch's clean-up has ended.
        EXPECT_NE(transcriptAfter(r.output, "tab 2").find("Cell \"http://127.0.0.1:"), std::string::npos) << r.output;
        EXPECT_EQ(homeFolderTree(elsewhere), before) << "nothing deleted through the link";
        EXPECT_TRUE(fs::is_symlink(linked));
        EXPECT_EQ(fixtures::readText(other / "mine.txt"), "mine");
        EXPECT_FALSE(fs::is_symlink(c.home() / "tmp" / "to-other"));
    }
}
