// HostileZipShapesEndToEndTest.cpp — in the built program, zips whose shape would make the program
// spend far more than the file holds: entries named thousands of folders deep, listed by "View
// File" in memory in step with the archive (or refused as damaged when their short names would make
// more folders than they spell out), and entries whose records claim the same bytes of the file,
// refused as damaged on every road of the archive browser with nothing written, also when another
// program puts such a zip in place of one already listed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDamagedText = "The archive is damaged or not supported.";

// ThreadSanitizer's shadow memory takes several times what the program itself holds.
#if defined(__SANITIZE_THREAD__)
constexpr uint64_t kShadowFactor = 4;
#else
constexpr uint64_t kShadowFactor = 1;
#endif

// "wait idle" with a deadline that only a stuck program passes, as the console echoes it.
std::string hostileShapesWait() { return "wait idle " + std::to_string(int(testSeconds(120))); }
std::string hostileShapesIdle() { return hostileShapesWait() + "\n"; }

// A zip of `entries` empty files, each below a chain of `depth` folders of its own: the first
// named by the entry's number, the others `letters` long ("e0007/aaa/aaa/.../f.txt").
bool writeDeepZip(const fs::path& path, int entries, int depth, size_t letters) {
    std::vector<fixtures::ZipItem> items;
    items.reserve(size_t(entries));
    for (int i = 0; i < entries; ++i) {
        char top[16];
        std::snprintf(top, sizeof top, "e%04d/", i);
        std::string name = top;
        for (int d = 1; d < depth; ++d) name += std::string(letters, char('a' + d % 26)) + "/";
        items.push_back({name + "f.txt", "", 0, 0});
    }
    fs::create_directories(path.parent_path());
    return fixtures::writeStoredZipItems(path.string(), items);
}

// Records "name000.bin", "name001.bin", ... each of `size` bytes (of its own when `shared` is false);
// with `shared`, one local entry holds the data and every record points at it, the directory where
// it would stand in the zip of entries of their own.
bool writeRecordsZip(const fs::path& path, int records, size_t size, bool shared) {
    auto nameOf = [](int i) {
        char name[16];
        std::snprintf(name, sizeof name, "name%03d.bin", i);
        return std::string(name);
    };
    auto dataOf = [&](int i) { return std::string(size, shared ? '\0' : char('a' + i % 26)); };
    fixtures::RawZip zip;
    for (int i = 0; i < records; ++i) {
        const std::string data = dataOf(shared ? 0 : i);
        uint32_t at = 0;
        if (!shared || i == 0) at = zip.addLocal(nameOf(i), data, fixtures::crcOf(data), uint32_t(data.size()));
        zip.records.push_back({nameOf(i), at, fixtures::crcOf(data), uint32_t(data.size()), uint32_t(data.size()), 0});
    }
    // Where the directory of entries of their own would begin: its records then stand at the same
    // places in both zips.
    const size_t local = 30 + nameOf(0).size() + size;
    if (shared) zip.body.resize(local * size_t(records), 'p');
    fs::create_directories(path.parent_path());
    return zip.write(path.string());
}

}  // namespace

// "View File" on a zip of entries each 254 folders deep: with names of fifteen letters the archive
// lists, its folders counted, the program's memory growing with the archive (a tree keeping each
// folder's whole path takes some 800 MB for this one); with names of one letter, which would make
// more folders than they spell out, it is refused as damaged and says so, within the same bound.
TEST(HostileZipShapesEndToEnd, DeepFoldersListInMemoryInStepWithTheArchiveOrAreRefused) {
    const struct {
        const char* label;
        int entries;
        size_t letters;
        std::string title;  // of the archive browser after the listing
        std::vector<std::string> alerts;
    } cases[] = {
        {"names of fifteen letters", 400, 15, "\"deep.zip-102000\"", {}},
        {"names of one letter", 2000, 1, "\"deep.zip-", {kDamagedText}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        TestContainer c;
        ASSERT_TRUE(writeDeepZip(platform::Container::documents() / "deep.zip", k.entries, 254, k.letters));
        AppRunOptions options;
        options.script = "tap 3.1\ntap deep.zip\nalert \"View File\"\n" + hostileShapesIdle();
        options.timeoutSeconds = testSeconds(120);
        options.residentLimitBytes = residentBoundOfThisBuild(kShadowFactor * (uint64_t(256) << 20));
        const AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes"}, options);
        ASSERT_FALSE(r.residentLimitPassed) << "resident " << (r.peakResidentBytes >> 20) << " MB";
        ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000);
        EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
        const std::string listed = transcriptAfter(r.output, hostileShapesWait());
        EXPECT_NE(listed.find("Nav: [Cancel] " + k.title), std::string::npos) << listed.substr(0, 4000);
        EXPECT_EQ(alertTextsAfter(r.output, hostileShapesWait()), k.alerts) << listed.substr(0, 4000);
        if (k.alerts.empty()) {
            EXPECT_NE(listed.find("1) Cell [Folder.png] \"e0000\" | \"0 - (254 items)\""), std::string::npos)
                << listed.substr(0, 4000);
        }
    }
}

// A zip of 120 records that all point at one entry of 64 KiB of zeros, in a folder of the browser:
// "Extract" and "View File" both refuse it as damaged, and nothing of it is written (not a file
// for each record, the data written 120 times).
TEST(HostileZipShapesEndToEnd, RecordsClaimingTheSameBytesAreRefusedAndNothingIsWritten) {
    const struct {
        const char* answer;  // to the archive's sheet
        std::string after;   // what is shown once the job ended
    } cases[] = {
        {"Extract", ""},
        {"\"View File\"", "Nav: [Cancel] \"shared.zip-0\""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.answer);
        TestContainer c;
        const fs::path folder = platform::Container::documents() / "Files";
        ASSERT_TRUE(writeRecordsZip(folder / "shared.zip", 120, 65536, true));
        const std::string script =
            "tap 1.1\ntap shared.zip\nalert " + std::string(k.answer) + "\n" + hostileShapesIdle() + "alert OK\n";
        const AppRun r = runApp({"--home", c.home().string()}, script, testSeconds(120));
        ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000);
        EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
        EXPECT_EQ(r.errors.find("command(s) failed"), std::string::npos) << r.errors << r.output.substr(0, 4000);
        EXPECT_EQ(alertTextsAfter(r.output, hostileShapesWait()), std::vector<std::string>{kDamagedText})
            << r.output.substr(0, 4000);
        EXPECT_NE(transcriptAfter(r.output, hostileShapesWait()).find(k.after), std::string::npos)
            << r.output.substr(0, 4000);
        EXPECT_EQ(fixtures::pathsBelow(folder), std::set<std::string>{"shared.zip"});
    }
}

// A zip of eight entries of their own is listed in the archive browser; then another program puts
// in its place one whose eight records, standing where the first zip's stood, all point at one
// entry. Extracting the entries chosen, or the whole archive, refuses it as damaged and writes
// nothing (the chosen entries were each read where the listing found them, and written).
TEST(HostileZipShapesEndToEnd, AZipReplacedAfterItWasListedIsRefusedWhenItsEntriesAreExtracted) {
    const struct {
        const char* label;
        std::string commands;
    } cases[] = {
        {"the entries chosen", "tap SelectAll.png\ntap Extract\n"},
        {"the whole archive", "tap Extract\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        TestContainer c;
        const fs::path folder = platform::Container::documents() / "Files";
        const fs::path zip = folder / "swap.zip";
        ASSERT_TRUE(writeRecordsZip(zip, 8, 4096, false));
        AppRunOptions options;
        options.input = "tap 1.1\ntap swap.zip\nalert \"View File\"\n" + hostileShapesIdle();
        options.signalWhen = "Nav: [Cancel] \"swap.zip-8\"";
        bool replaced = false;
        options.whileRunning = [&](const std::string&, const std::string&) {
            const fs::path other = c.outside() / "swap.zip";
            replaced = writeRecordsZip(other, 8, 4096, true);
            std::error_code ec;
            fs::rename(other, zip, ec);
            replaced = replaced && !ec;
        };
        options.inputOnceSeen = k.commands + hostileShapesIdle() + "alert OK\n";
        options.timeoutSeconds = testSeconds(120);
        const AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes"}, options);
        ASSERT_FALSE(r.timedOut) << r.output.substr(0, 4000);
        ASSERT_TRUE(replaced) << r.output.substr(0, 4000);
        EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 4000);
        EXPECT_EQ(r.errors.find("command(s) failed"), std::string::npos) << r.errors << r.output.substr(0, 4000);
        EXPECT_EQ(alertTextsAfter(r.output, hostileShapesWait(), r.output.find("> tap Extract")),
                  std::vector<std::string>{kDamagedText})
            << r.output.substr(0, 4000);
        EXPECT_EQ(fixtures::pathsBelow(folder), std::set<std::string>{"swap.zip"});
    }
}
