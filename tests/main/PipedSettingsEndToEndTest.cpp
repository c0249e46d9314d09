// PipedSettingsEndToEndTest.cpp — a named pipe in place of the settings file at launch, or of the
// cipher key at --reset-lock, holds neither: the built program takes it for a damaged file, keeps it
// aside and goes on. A program that waits on the pipe is killed at the run's deadline, so the wait
// fails the test rather than holding it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/data/PasswordCipherUtil.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "TestContainer.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// The pipes kept aside beside `file`, under its name and ".damaged-".
size_t pipesKeptBeside(const fs::path& file) {
    size_t kept = 0;
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        if (e.path().filename().string().starts_with(file.filename().string() + ".damaged-") &&
            fs::is_fifo(fs::symlink_status(e.path())))
            ++kept;
    return kept;
}

}  // namespace

TEST(PipedSettingsEndToEnd, APipeInPlaceOfTheSettingsOrTheCipherKeyIsKeptAsideAsDamaged) {
    const struct {
        const char* what;
        bool resetLock;  // --reset-lock, confirmed; else a launch that quits
        std::string shown;
    } cases[] = {
        {"the settings at launch", false, "(launch 1)"},
        {"the cipher key at --reset-lock", true, "The damaged key file is now "},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TestContainer c;
        fs::path piped;
        if (k.resetLock) {
            // A lock password enciphered under the key that the pipe then replaces.
            ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("abc"));
            ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
            piped = PasswordCipherUtil::keyFilePath();
            fs::remove(piped);
        } else {
            piped = platform::Container::preferences() / (platform::Bundle::main().bundleIdentifier() + ".json");
        }
        ASSERT_EQ(::mkfifo(piped.c_str(), 0600), 0);
        std::vector<std::string> args{"--home", c.home().string()};
        AppRunOptions options;
        if (k.resetLock) {
            args.push_back("--reset-lock");
            options.input = "y\n";
        } else {
            options.script = "quit\n";
        }
        AppRun r = runAppWith(args, options);
        ASSERT_FALSE(r.timedOut) << "the program waited on the pipe\n" << r.output << r.errors;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_NE(r.output.find(k.shown), std::string::npos) << r.output;
        EXPECT_EQ(pipesKeptBeside(piped), 1u) << "kept aside as it was";
    }
}
