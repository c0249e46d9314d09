// LeftoverCopiesEndToEndTest.cpp — a locked album cut into an album on another file system, and the
// move killed while its copy was on its way: the copy is left beside its target under the program's
// hidden name, recorded as the program's own. At each launch after, whether or not the clean-up can
// take it (its file system read-only, or not mounted at that launch), the built program lists it
// neither in the album's grid nor on the page, and serves nothing of it to a browser that gave no
// password; its record stays until the copy is gone, and the source stays whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "FileSystemFaults.h"
#include "HttpTestClient.h"
#include "KilledWriters.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLeftoverName = ".moving-5D0C3F0E-7A41-4C38-9B2E-1F6A0D9C8B7E";

// What one launch of the program showed of the leftover copy.
struct LeftoverSeen {
    AppRun run;
    std::vector<std::string> leaks;  // each thing it should not have shown, said in a line
};

// Launches the program with its console and its page; once the page listens, a browser that gave no
// password asks it for the album and for the copy's picture, then the console opens the album.
LeftoverSeen launchAndLookForTheLeftover(const TestContainer& c, const std::string& picture) {
    LeftoverSeen seen;
    const std::string copyPath = std::string("/.Other/") + kLeftoverName;
    AppRunOptions options;
    const std::string listening = "listening on 127.0.0.1:";
    options.signalWhenLogged = listening;
    options.whileRunning = [&](const std::string&, const std::string& log) {
        HttpTestClient browser("127.0.0.1", uint16_t(std::stoi(log.substr(log.find(listening) + listening.size()))));
        for (const char* folder : {"/", "/.Other"}) {
            const HttpReply listed = browser.get(std::string(folder) + "?type=list&guid=stranger");
            if (listed.body.find("moving-") != std::string::npos)
                seen.leaks.push_back(std::string("the page's listing of ") + folder +
                                     " names the copy: " + listed.body);
        }
        for (const char* type : {"file", "downloadtemp"}) {
            const HttpReply served = browser.get(copyPath + "/big1.png?type=" + type + "&guid=stranger");
            if (served.status == 200 || served.body == picture)
                seen.leaks.push_back(std::string(type) + " of the copy's picture answered " +
                                     std::to_string(served.status) + " with " + std::to_string(served.body.size()) +
                                     " bytes");
        }
    };
    options.inputOnceSeen = "wait idle\ntap Other\nwait idle\n";
    seen.run = runAppWith({"--home", c.home().string(), "--photo-access", "yes", "--log", "info"}, options);
    const std::string grid = transcriptAfter(seen.run.output, "tap Other");
    if (grid.find("moving-") != std::string::npos) seen.leaks.push_back("the album's grid shows the copy: " + grid);
    if (seen.run.output.find("\"Other (1)\"") == std::string::npos)
        seen.leaks.push_back("the album list counts the copy in the album: " + seen.run.output);
    return seen;
}

// One way the clean-up at a launch cannot take the copy, for that many launches.
enum class LeftoverHindrance { NotMounted, ReadOnly };

struct LeftoverCase {
    const char* what;
    LeftoverHindrance hindrance;
    int launches;
};

}  // namespace

TEST(LeftoverCopiesEndToEnd, ALeftoverCopyIsNeitherListedNorServedLaunchAfterLaunchAndItsRecordStaysUntilItGoes) {
    const LeftoverCase cases[] = {
        // Its file system is not mounted at a launch: the copy is not found, and where its folder
        // was, the folder found lies on another file system than the one recorded.
        {"its file system not mounted at a launch", LeftoverHindrance::NotMounted, 1},
        // The file system keeps it: the album's folder is read-only, launch after launch (last: it
        // skips where nothing can make a folder read-only).
        {"its album read-only", LeftoverHindrance::ReadOnly, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TestContainer c;
        const fs::path docs = platform::Container::documents();
        for (const char* album : {".Secret", ".Other"}) fs::create_directories(docs / album);
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Secret" / "big1.png").string(), 64, 48));
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Other" / "a.png").string(), 32, 24));
        const std::string picture = fixtures::readText(docs / ".Secret" / "big1.png");
        ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Secret").string(), "pw"));
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
        // The copy as the killed move left it, with the record it made before it began: the path,
        // and the file system of the album it was made in (another one than Documents' own).
        const fs::path copy = docs / ".Other" / kLeftoverName;
        fs::create_directories(copy);
        fs::copy_file(docs / ".Secret" / "big1.png", copy / "big1.png");
        struct stat album {};
        ASSERT_EQ(::stat((docs / ".Other").c_str(), &album), 0);
        fixtures::leaveKilledWritersRecord(copy, uint64_t(album.st_dev) + 1);

        const fs::path away = c.outside() / "unmounted";
        std::optional<testfaults::ReadOnlyFolder> readOnly;
        if (k.hindrance == LeftoverHindrance::NotMounted) {
            fs::rename(copy, away);
        } else {
            readOnly.emplace(docs / ".Other");
            if (!readOnly->effective()) GTEST_SKIP() << readOnly->whyNot();
        }
        for (int launch = 1; launch <= k.launches; ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch));
            LeftoverSeen seen = launchAndLookForTheLeftover(c, picture);
            ASSERT_FALSE(seen.run.timedOut) << seen.run.output << seen.run.errors;
            EXPECT_EQ(seen.run.exitCode, 0) << seen.run.errors;
            for (const auto& leak : seen.leaks) ADD_FAILURE() << leak;
            EXPECT_EQ(fixtures::recordedItems(), std::vector<fs::path>{copy}) << "the copy stays the program's own";
        }
        // Mounted again, or writable again.
        if (k.hindrance == LeftoverHindrance::NotMounted) fs::rename(away, copy);
        readOnly.reset();

        // Once nothing stands in its way, the next launch takes the copy, and its record with it.
        LeftoverSeen seen = launchAndLookForTheLeftover(c, picture);
        ASSERT_FALSE(seen.run.timedOut) << seen.run.output << seen.run.errors;
        for (const auto& leak : seen.leaks) ADD_FAILURE() << leak;
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_TRUE(fixtures::recordedItems().empty()) << ::testing::PrintToString(fixtures::recordedItems());
        EXPECT_EQ(fixtures::readText(docs / ".Secret" / "big1.png"), picture) << "the source stays whole";
        EXPECT_EQ(fixtures::namesIn(docs / ".Other"), std::vector<std::string>{"a.png"});
    }
}
