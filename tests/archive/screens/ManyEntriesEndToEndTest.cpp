// ManyEntriesEndToEndTest.cpp — in the built program: an archive of very many entries in one
// folder lists, and shows that folder, in time that grows with its entries rather than with their
// square; and a user who quits, ends the program or cancels while such an archive lists is heeded
// at once, the archive left as it was.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "RarFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

// Entries enough that placing each by a walk over its siblings would take many minutes.
constexpr int kManyEntries = 300000;

// A zip at `path` of `count` empty files in its one folder "many" (f000000.txt, f000001.txt, ...).
bool writeOneFolderZip(const fs::path& path, int count) {
    std::vector<fixtures::ZipItem> items;
    items.reserve(size_t(count));
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "many/f%06d.txt", i);
        items.push_back({name, "", 0, 0});
    }
    fs::create_directories(path.parent_path());
    return fixtures::writeStoredZipItems(path.string(), items);
}

// A RAR 4 archive at `path` of `count` empty stored files in its one folder "many".
bool writeOneFolderRar(const fs::path& path, int count) {
    std::vector<rarfixtures::File> files;
    files.reserve(size_t(count));
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "many/f%06d.txt", i);
        files.push_back({name, ""});
    }
    return rarfixtures::write(path, rarfixtures::rar4(files));
}

// "wait idle" with a deadline that only a stuck program passes.
std::string waitIdleCommand() { return "wait idle " + std::to_string(int(testSeconds(120))) + "\n"; }

}  // namespace

TEST(ManyEntriesEndToEnd, AnArchiveOfManyEntriesInOneFolderListsAndShowsThatFolder) {
    const struct {
        const char* archive;
        bool (*write)(const fs::path&, int);
    } cases[] = {{"many.zip", writeOneFolderZip}, {"many.rar", writeOneFolderRar}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.archive);
        TestContainer c;
        ASSERT_TRUE(k.write(platform::Container::documents() / k.archive, kManyEntries));
        const std::string script = "tap 3.1\ntap " + std::string(k.archive) + "\nalert \"View File\"\n" +
                                   waitIdleCommand() + "tap many\n" + waitIdleCommand();
        AppRun r = runApp({"--home", c.home().string()}, script, testSeconds(240));
        ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000);
        EXPECT_EQ(r.exitCode, 0) << r.errors << r.output.substr(0, 4000);
        // The archive's top level is its one folder, counting every entry; the folder shows them.
        const std::string count = std::to_string(kManyEntries);
        EXPECT_NE(r.output.find("\"many\" | \"0 - (" + count + " items)\""), std::string::npos)
            << r.output.substr(0, 4000);
        const std::string folder = transcriptAfter(r.output, "tap many");
        EXPECT_NE(folder.find("\"many-" + count + "\""), std::string::npos) << folder.substr(0, 4000);
        EXPECT_NE(folder.find("1) Cell [txt.png] \"f000000.txt\""), std::string::npos) << folder.substr(0, 4000);
    }
}

// The user ends the listing while the reader places the entries it read (the log says when):
// quit on the console, SIGTERM from outside, or the busy overlay's Cancel of an extraction, which
// lists first. The program ends (or the screen is free again) at once, and the archive stays as
// it was, nothing extracted from it.
TEST(ManyEntriesEndToEnd, QuitSigtermAndCancelWhileAZipListsAreHeededAtOnce) {
    const struct {
        const char* name;
        const char* answer;  // what the archive sheet is answered
        std::string then;    // typed once the entries are being placed
        int signal;          // or this signal sent then
    } cases[] = {
        {"quit", "\"View File\"", "quit\n", 0},
        {"SIGTERM", "\"View File\"", "", SIGTERM},
        {"Cancel", "Extract", "tap Busy Cancel\nwait gone Busy " + std::to_string(int(testSeconds(120))) + "\n", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestContainer c;
        const fs::path docs = platform::Container::documents();
        const fs::path archive = docs / "many.zip";
        ASSERT_TRUE(writeOneFolderZip(archive, kManyEntries));
        const auto size = fs::file_size(archive);
        AppRunOptions options;
        options.input = "tap 3.1\ntap many.zip\nalert " + std::string(k.answer) + "\n";
        options.signalWhenLogged = "UZipArchive:listFiles ";
        options.inputOnceSeen = k.then;
        options.signal = k.signal;
        options.timeoutSeconds = testSeconds(120);
        AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes", "--log", "debug"}, options);
        ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000) << r.errors;
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output.substr(0, 4000);
        EXPECT_EQ(fixtures::namesIn(docs), std::vector<std::string>{"many.zip"}) << r.output.substr(0, 4000);
        EXPECT_EQ(fs::file_size(archive), size);
    }
}
