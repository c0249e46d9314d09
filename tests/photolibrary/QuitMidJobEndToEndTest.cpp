// QuitMidJobEndToEndTest.cpp — in the built program: a user who quits (Ctrl-C) while a long job runs
// (an album being zipped, an archive being extracted) loses nothing and crashes nothing. The job is
// ended by its owner before the program takes down what the job uses, the settings are written,
// and no half-made archive or album is left among the documents.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "AppRunner.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

// `size` bytes that do not compress, so that zipping them takes a while.
void writeNoise(const fs::path& path, size_t size) {
    fs::create_directories(path.parent_path());
    std::mt19937_64 random(size);
    std::string block(1 << 20, '\0');
    std::ofstream out(path, std::ios::binary);
    for (size_t written = 0; written < size; written += block.size()) {
        for (size_t i = 0; i + 8 <= block.size(); i += 8) {
            const uint64_t v = random();
            std::memcpy(&block[i], &v, 8);
        }
        out.write(block.data(), std::streamsize(std::min(block.size(), size - written)));
    }
}

std::vector<std::string> namesLeftIn(const fs::path& folder) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

void expectCleanEnd(const AppRun& r, const std::string& job) {
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output;
    // The job was still running when the program ended, and its owner ended it.
    EXPECT_NE(r.errors.find("ending " + job), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find("still running at the deadline"), std::string::npos) << r.errors;
}

}  // namespace

TEST(QuitMidJob, QuittingWhileAnAlbumIsZippedLeavesTheAlbumAndNoHalfArchive) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    constexpr size_t kClip = 40u << 20;
    for (int i = 0; i < 3; ++i) writeNoise(docs / ".Big" / ("clip" + std::to_string(i) + ".mp4"), kClip);
    // Ctrl-C once the zip job has started: the screen logs it as soon as its owner runs it (the
    // command's echo comes before the tap is handled, and so before any job).
    AppRunOptions quit;
    quit.script = "tap Edit\ntap \"Big (3)\"\ntap Compression.png\n";
    quit.signalWhenLogged = "startThread job=zip ";
    quit.signal = SIGINT;
    AppRun r = runAppWith({"--home", c.home().string(), "--log", "info"}, quit);
    expectCleanEnd(r, "zip");
    EXPECT_EQ(namesLeftIn(docs), (std::vector<std::string>{".Big"})) << "no archive, whole or half";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fs::file_size(docs / ".Big" / ("clip" + std::to_string(i) + ".mp4")), kClip);
}

TEST(QuitMidJob, QuittingWhileAnArchiveIsExtractedKeepsTheArchiveAndLeavesNoHalfAlbum) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs);
    const fs::path source = c.outside() / "source" / "Big";
    for (int i = 0; i < 3; ++i) writeNoise(source / ("clip" + std::to_string(i) + ".mp4"), 60u << 20);
    const fs::path archive = docs / "big.zip";
    {
        // Stored entries: quick to make here, and a while to extract.
        const std::string cmd =
            "cd '" + source.parent_path().string() + "' && zip -q -0 -r '" + archive.string() + "' Big";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    const auto size = fs::file_size(archive);
    AppRunOptions quit;
    quit.script = "tap 3.1\ntap big.zip\nalert Extract\n";
    quit.signalWhenLogged = "startThread job=archive ";  // the extraction has started
    quit.signal = SIGINT;
    AppRun r = runAppWith({"--home", c.home().string(), "--log", "info"}, quit);
    expectCleanEnd(r, "archive");
    EXPECT_EQ(fs::file_size(archive), size) << "the archive is kept whole";
    EXPECT_EQ(namesLeftIn(docs), (std::vector<std::string>{"big.zip"})) << "no half-extracted album";
}
