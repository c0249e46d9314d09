// DamagedFilesKeptEndToEndTest.cpp — a damaged settings file at launch, and a damaged cipher key at
// --reset-lock, are kept beside the file they were, and a kept copy never replaces another: the
// built program launched again and again on one container, each launch meeting the copies of every
// earlier launch in the seconds it can fall in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/data/PasswordCipherUtil.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Date.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDamagedLaunches = 3;

// Copies kept earlier under `<file>.damaged-<seconds>` for every second from now until the
// launches to come must have ended (their time limits together): whichever second a launch keeps
// its own copy in, that name is taken already, as it is for launches made within one second.
// What each holds, by name.
std::map<std::string, std::string> keptEarlierBeside(const fs::path& file) {
    const auto now = static_cast<int64_t>(std::floor(platform::Date::now().timeIntervalSince1970()));
    const auto last = now + static_cast<int64_t>(std::ceil(kDamagedLaunches * testSeconds(60))) + 5;
    std::map<std::string, std::string> kept;
    for (int64_t second = now - 1; second <= last; ++second) {
        const std::string name = file.filename().string() + ".damaged-" + std::to_string(second);
        kept[name] = "kept earlier at " + std::to_string(second);
        fixtures::writeText(file.parent_path() / name, kept[name]);
    }
    return kept;
}

// The kept copies beside `file` other than `earlier`, by name; every one of `earlier` is checked to
// hold what it held.
std::map<std::string, std::string> keptSince(const fs::path& file, const std::map<std::string, std::string>& earlier) {
    std::map<std::string, std::string> added;
    for (const auto& name : fixtures::namesIn(file.parent_path())) {
        if (!name.starts_with(file.filename().string() + ".damaged-")) continue;
        const std::string text = fixtures::readText(file.parent_path() / name);
        if (auto it = earlier.find(name); it != earlier.end()) EXPECT_EQ(text, it->second) << name << " replaced";
        else added[name] = text;
    }
    return added;
}

}  // namespace

TEST(DamagedFilesKeptEndToEnd, EachLaunchWithADamagedSettingsFileKeepsItsOwnCopy) {
    TestContainer c;
    const fs::path settings =
        platform::Container::preferences() / (platform::Bundle::main().bundleIdentifier() + ".json");
    const auto earlier = keptEarlierBeside(settings);
    std::vector<std::string> damaged;
    for (int launch = 1; launch <= kDamagedLaunches; ++launch) {
        SCOPED_TRACE(launch);
        damaged.push_back("{\"damaged at launch\": " + std::to_string(launch));
        fixtures::writeText(settings, damaged.back());
        AppRun r = runApp({"--home", c.home().string()}, "quit\n");
        ASSERT_FALSE(r.timedOut) << r.output << r.errors;
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_NE(r.output.find("(launch 1)"), std::string::npos) << "the settings start empty\n" << r.output;
    }
    std::vector<std::string> added;
    for (const auto& [name, text] : keptSince(settings, earlier)) added.push_back(text);
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, damaged) << "each launch's damaged file, kept once";
}

TEST(DamagedFilesKeptEndToEnd, EachResetWithADamagedCipherKeyKeepsItsOwnCopy) {
    TestContainer c;
    const fs::path key = PasswordCipherUtil::keyFilePath();
    const auto earlier = keptEarlierBeside(key);
    std::vector<std::string> damaged;
    for (int reset = 1; reset <= kDamagedLaunches; ++reset) {
        SCOPED_TRACE(reset);
        damaged.push_back("damaged key " + std::to_string(reset) + "\n");
        fixtures::writeText(key, damaged.back());
        AppRunOptions confirmed;
        confirmed.input = "y\n";
        AppRun r = runAppWith({"--home", c.home().string(), "--reset-lock"}, confirmed);
        ASSERT_FALSE(r.timedOut) << r.output << r.errors;
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_NE(r.output.find("The damaged key file is now " + key.string() + ".damaged-"), std::string::npos)
            << r.output;
    }
    std::vector<std::string> added;
    for (const auto& [name, text] : keptSince(key, earlier)) added.push_back(text);
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, damaged) << "each reset's damaged key, kept once";
}
