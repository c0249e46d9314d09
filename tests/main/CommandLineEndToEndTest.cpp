// CommandLineEndToEndTest.cpp — the program's options and exit statuses, run as a user would:
// bad command lines, --help and --version over anything else, --reset-lock answered on standard
// input, a stopped --import-photos, a second launch on a container in use, a home on a read-only
// file system, the Touch ID question of the launch reaching the console, and a launch after writes
// were killed (a write still under way in another process stays).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "AppRunner.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "FileSystemFaults.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"

namespace fs = std::filesystem;

namespace {
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size())) ++n;
    return n;
}

void reloadSettings() {
    auto& defaults = platform::UserDefaults::standard();
    defaults.open(defaults.filePath());
}
}  // namespace

TEST(CommandLineEndToEnd, BadCommandLinesExitWith2AndHelpWith0) {
    TestContainer c;
    const std::string home = c.home().string();
    const std::string folder = fixtures::writePictures(c.outside() / "src", 1).string();
    std::ofstream(c.outside() / "commands.txt") << "quit\n";
    // A bad command line is named with the usage; a folder to import that is not there is not one.
    const struct {
        std::vector<std::string> args;
        const char* error;
        bool usage = true;
    } cases[] = {
        {{"--home", ""}, "photozelto: --home needs a value (DIR)\n"},
        {{"--home", home, "--album", "Trip"}, "photozelto: --album goes only with --import-photos\n"},
        {{"--home", home, "--import-photos", folder, "--script", (c.outside() / "commands.txt").string()},
         "photozelto: --script does not go with --import-photos\n"},
        {{"--home", home, "--script", folder}, "a folder, not a file of commands"},
        {{"--home", home, "--script", (c.outside() / "missing.txt").string()}, "No such file or directory"},
        {{"--home", home, "--import-photos", folder, "--album", "   "},
         "photozelto: --album needs a name that is not only blanks\n"},
        // The two commands serve nothing: the share server's address is refused with them.
        {{"--home", home, "--import-photos", folder, "--listen", "127.0.0.1"},
         "photozelto: --listen does not go with --import-photos\n"},
        {{"--home", home, "--reset-lock", "--listen", "127.0.0.1:0"},
         "photozelto: --listen does not go with --reset-lock\n"},
        {{"--home", home, "--import-photos", (c.outside() / "missing").string()}, "is not a folder", false},
        // A port alone, or an empty address, is no IP address: nothing is served on every address
        // by mistake.
        {{"--home", home, "--listen", ":80"}, "photozelto: --listen needs an IP address (and a port): :80\n"},
        {{"--home", home, "--listen=:0"}, "photozelto: --listen needs an IP address (and a port): :0\n"},
        {{"--home", home, "--listen", "[]:8080"}, "photozelto: --listen needs an IP address (and a port): []:8080\n"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.error);
        AppRun r = runApp(tc.args);
        EXPECT_EQ(r.exitCode, 2) << r.output << r.errors;
        EXPECT_NE(r.errors.find(tc.error), std::string::npos) << r.errors;
        if (tc.usage) {
            EXPECT_NE(r.errors.find("usage: photozelto"), std::string::npos) << r.errors;
        }
        EXPECT_EQ(r.output.find("running in"), std::string::npos) << "the application does not start";
    }
    for (const char* help : {"-h", "--help"}) {
        AppRun r = runApp({help});
        EXPECT_EQ(r.exitCode, 0) << help;
        for (const char* option : {"--home DIR", "--log LEVEL", "--no-console", "--script FILE", "--touch-id MODE",
                                   "--listen ADDRESS[:PORT]", "--import-photos DIR", "--album NAME", "--reset-lock",
                                   "--version", "-h, --help"})
            EXPECT_NE(r.output.find(option), std::string::npos) << help << " " << option;
    }
}

// --help and --version answer whatever else the command line holds, a bad one included: the usage
// or the version, exit 0, and nothing else done (no container made, no application started).
TEST(CommandLineEndToEnd, HelpAndVersionAnswerWhateverElseTheCommandLineHolds) {
    TestContainer c;
    const std::string home = (c.outside() / "never made").string();
    const struct {
        std::vector<std::string> args;
        const char* shown;  // on standard output
    } cases[] = {
        {{"--bogus", "--help"}, "usage: photozelto"},
        {{"--home", home, "--album", "Trip", "-h"}, "usage: photozelto"},
        {{"--version", "--home", home}, "PhotoZelto v"},
        {{"--version", "--no-console"}, "PhotoZelto v"},
        {{"--bogus", "--version"}, "PhotoZelto v"},
        {{"--home", home, "--reset-lock", "--listen", "127.0.0.1", "--version"}, "PhotoZelto v"},
        {{"--version", "--help"}, "usage: photozelto"},
    };
    for (const auto& tc : cases) {
        std::string line;
        for (const auto& a : tc.args) line += a + " ";
        SCOPED_TRACE(line);
        AppRun r = runAppWith(tc.args, AppRunOptions{});
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_TRUE(r.output.starts_with(tc.shown)) << r.output;
        EXPECT_EQ(r.errors, "") << "no fault named";
        EXPECT_EQ(r.output.find("running in"), std::string::npos) << "the application does not start";
        EXPECT_FALSE(fs::exists(home)) << "no container is made";
    }
}

// A home that was used and now lies on a read-only file system cannot hold the lock that keeps a
// second program off it: that is said with the reason, not taken for another program holding it.
TEST(CommandLineEndToEnd, AHomeOnAReadOnlyFileSystemIsRefusedWithTheReasonNotAsInUse) {
    if (!testfaults::canMount())
        GTEST_SKIP() << "a read-only file system needs a mount, which this program may not make here";
    TestContainer c;
    const fs::path home = c.outside() / "pz";
    AppRun used = runApp({"--home", home.string()}, "quit\n");
    ASSERT_EQ(used.exitCode, 0) << used.output << used.errors;
    ASSERT_TRUE(fs::exists(home / "Library" / "instance.lock"));

    testfaults::ReadOnlyFolder readOnly(home);
    ASSERT_TRUE(readOnly.effective()) << readOnly.whyNot();
    AppRunOptions declined;
    declined.input = "n\n";
    const std::vector<std::string> commands[] = {{"--home", home.string()},
                                                 {"--home", home.string(), "--no-console"},
                                                 {"--home", home.string(), "--reset-lock"}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args.back());
        AppRun r = runAppWith(args, declined);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1) << r.output << r.errors;
        EXPECT_NE(r.errors.find("photozelto: cannot use " + home.string() +
                                " as the application's folder: Library/instance.lock: Read-only file system\n"),
                  std::string::npos)
            << r.errors;
        EXPECT_EQ(r.errors.find("in use by another instance"), std::string::npos) << r.errors;
        EXPECT_EQ(r.output.find("running in"), std::string::npos) << r.output;
    }
}

TEST(CommandLineEndToEnd, ResetLockRemovesTheLockAfterConfirmation) {
    TestContainer c;
    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("forgotten"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    const std::vector<std::string> args = {"--home", c.home().string(), "--reset-lock"};

    AppRunOptions declined;
    declined.input = "n\n";
    AppRun r = runAppWith(args, declined);
    EXPECT_EQ(r.exitCode, 1) << r.output << r.errors;
    EXPECT_NE(r.output.find("Reset the lock? [y/N] "), std::string::npos) << r.output;
    reloadSettings();
    EXPECT_TRUE(LoginPasswordUtil::isLocalPasswordSet());

    AppRunOptions confirmed;
    confirmed.input = "y\n";
    r = runAppWith(args, confirmed);
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    reloadSettings();
    EXPECT_FALSE(LoginPasswordUtil::isLocalPasswordSet());
    r = runApp({"--home", c.home().string()}, "quit\n");
    EXPECT_EQ(r.output.find("Passcode Lock"), std::string::npos) << "the next launch opens\n" << r.output;
}

TEST(CommandLineEndToEnd, AStopSignalEndsThePhotoImportBetweenFilesWithThePartialCount) {
    const std::pair<int, const char*> signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
    for (auto [signal, name] : signals) {
        SCOPED_TRACE(name);
        TestContainer c;
        // Enough files that the import is still running when the signal lands after the first.
        const int total = 60;
        const fs::path src = fixtures::writePictures(c.outside() / "src", total);
        AppRunOptions options;
        options.signalWhen = "imported ";
        options.signal = signal;
        AppRun r = runAppWith({"--home", c.home().string(), "--import-photos", src.string()}, options);
        EXPECT_EQ(r.exitCode, 128 + signal) << r.output << r.errors;
        const size_t done = count(r.output, "imported /");
        EXPECT_GE(done, 1u);
        EXPECT_LT(done, size_t(total));
        EXPECT_NE(r.output.find(std::to_string(done) + " imported, 0 refused; stopped with " +
                                std::to_string(total - int(done)) + " of " + std::to_string(total) + " not imported\n"),
                  std::string::npos)
            << r.output;
    }
}

TEST(CommandLineEndToEnd, ThePhotoImportRunAgainAfterStopsImportsEachFileOnce) {
    TestContainer c;
    const int total = 60;
    const fs::path src = fixtures::writePictures(c.outside() / "src", total);
    const std::vector<std::string> args = {"--home", c.home().string(), "--import-photos", src.string()};
    // Two runs stopped once a file is imported (one that ends first is no harm), then one to the
    // end: each file once.
    size_t before = 0;
    for (int stop = 0; stop < 2; ++stop) {
        AppRunOptions options;
        options.signalWhen = "imported ";
        options.signal = SIGINT;
        AppRun r = runAppWith(args, options);
        EXPECT_TRUE(r.exitCode == 128 + SIGINT || r.exitCode == 0) << r.output << r.errors;
        EXPECT_EQ(count(r.output, "skipped  /"), before) << r.output;
        before += count(r.output, "imported /");
    }
    EXPECT_GE(before, 2u);
    AppRun full = runApp(args);
    ASSERT_EQ(full.exitCode, 0) << full.output << full.errors;
    const size_t imported = count(full.output, "imported /");
    EXPECT_EQ(count(full.output, "skipped  /"), before) << full.output;
    EXPECT_EQ(before + imported, size_t(total));
    EXPECT_NE(full.output.find(std::to_string(imported) + " imported, 0 refused, " + std::to_string(before) +
                               " skipped as imported before\n"),
              std::string::npos)
        << full.output;
    // Once more: nothing new.
    AppRun again = runApp(args);
    ASSERT_EQ(again.exitCode, 0) << again.output << again.errors;
    EXPECT_NE(again.output.find("0 imported, 0 refused, 60 skipped as imported before\n"), std::string::npos)
        << again.output;

    auto library = platform::photos::PhotoLibrary::shared();
    ASSERT_TRUE(library);
    library->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
    EXPECT_EQ(library->fetchAssets().size(), size_t(total));
}

TEST(CommandLineEndToEnd, ASecondLaunchOnAContainerInUseIsRefusedNamingItWhileTheImportRunsBeside) {
    TestContainer c;
    const fs::path src = fixtures::writePictures(c.outside() / "src", 2);
    AppRun second, reset, import;
    AppRunOptions options;
    // The first stays until it is told to stop, once the others have run beside it.
    options.script = "wait for \"nothing shows this\" 600\n";
    options.signalWhen = " running in ";
    options.signal = SIGTERM;
    options.timeoutSeconds = 300;
    options.whileRunning = [&](const std::string&, const std::string&) {
        second = runApp({"--home", c.home().string()}, "quit\n");
        AppRunOptions confirmed;
        confirmed.input = "y\n";
        reset = runAppWith({"--home", c.home().string(), "--reset-lock"}, confirmed);
        import = runAppWith({"--home", c.home().string(), "--import-photos", src.string()}, AppRunOptions{});
    };
    AppRun first = runAppWith({"--home", c.home().string()}, options);
    EXPECT_EQ(first.exitCode, 0) << first.output << first.errors;
    for (const AppRun* refused : {&second, &reset}) {
        EXPECT_EQ(refused->exitCode, 1) << refused->output << refused->errors;
        EXPECT_NE(refused->errors.find(c.home().string() + " is in use by another instance of the application"),
                  std::string::npos)
            << refused->errors;
        EXPECT_EQ(refused->output.find("running in"), std::string::npos) << refused->output;
    }
    EXPECT_EQ(import.exitCode, 0) << import.output << import.errors;
    EXPECT_EQ(count(import.output, "imported /"), 2u) << import.output;
    // Once the first has ended, the container is free again.
    AppRun after = runApp({"--home", c.home().string()}, "quit\n");
    EXPECT_EQ(after.exitCode, 0) << after.errors;
}

TEST(CommandLineEndToEnd, TheLaunchsTouchIDQuestionReachesTheConsole) {
    TestContainer c;
    ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("abc"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    AppRun r = runApp({"--home", c.home().string(), "--touch-id", "ask"}, "y\n");
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    const std::string launch = r.output.substr(0, r.output.find("\n> "));
    EXPECT_NE(launch.find("TouchID \"Touch ID Authentication\" (y/n)"), std::string::npos) << r.output;
    const std::string last = r.output.substr(r.output.rfind("\n> "));
    EXPECT_EQ(last.find("Cell \"Password\""), std::string::npos) << "y opened the lock\n" << r.output;
}

TEST(CommandLineEndToEnd, ALaunchRemovesWhatKilledWritesLeftInTheContainersOwnFolders) {
    TestContainer c;
    const fs::path home = c.home();
    const fs::path settings = platform::UserDefaults::standard().filePath();
    auto plant = [](const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "half a write";
        return p;
    };
    const fs::path stale[] = {
        plant(settings.parent_path() / ("." + settings.filename().string() + ".a1b2c3d4.tmp")),
        plant(home / "Library" / "Application Support" / "History" / ".list.plist.0000zzzz.tmp"),
        plant(home / "Library" / "Caches" / "Thumbs" / ".Trip_thumb" / ".a_75_75.jpg.k9k9k9k9.tmp"),
        plant(home / "tmp" / ".note.txt.abcdefgh.tmp"),
        plant(home / "device" / ".records.json.12345678.tmp"),
    };
    const fs::path kept[] = {
        // The user's own folders, where a name proves nothing: only what a write recorded goes there
        // (the browser's tests).
        plant(home / "Documents" / ".Trip" / ".a.jpg.a1b2c3d4.tmp"),
        // Names that are not the temporary names of a write.
        plant(settings.parent_path() / ".settings.tmp"),
        plant(settings.parent_path() / "notes.a1b2c3d4.tmp"),
        plant(settings.parent_path() / ".notes.A1B2C3D4.tmp"),
    };
    // A write under way in another process holds its file.
    const fs::path held = plant(settings.parent_path() / ".other.json.w0rk1ng0.tmp");
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // A link with such a name is not a file of ours either.
    fs::create_symlink(held, settings.parent_path() / ".link.json.11111111.tmp");
    // A write of this process under way: the hold its writer takes itself keeps the launch, another
    // process, from taking its temporary file.
    platform::AtomicFile writing(settings.parent_path() / "mine.json");
    ASSERT_TRUE(writing.open());
    ASSERT_TRUE(writing.write("{\"mine\":1}"));

    AppRun r = runApp({"--home", home.string()}, "quit\n");
    ::close(holder);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    for (const auto& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::is_symlink(settings.parent_path() / ".link.json.11111111.tmp"));
    EXPECT_TRUE(fs::exists(writing.temporaryPath())) << writing.temporaryPath();
    EXPECT_TRUE(writing.commit());
    EXPECT_EQ(fixtures::readText(settings.parent_path() / "mine.json"), "{\"mine\":1}");
    EXPECT_TRUE(fs::exists(settings)) << "the settings are written as before";
}
