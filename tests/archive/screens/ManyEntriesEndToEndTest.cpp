// ManyEntriesEndToEndTest.cpp — in the built program: an archive of very many entries in one
// folder lists, and shows that folder, in time that grows with its entries rather than with their
// square; and a user who quits, ends the program or cancels while such an archive lists is heeded
// at once, the archive left as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

// A RAR 4 archive at `path` of `count` empty stored files in its one folder "many", as
// scripts/rarwriter.py writes one (a block's CRC is the low half of the CRC-32 of what follows it).
bool writeOneFolderRar(const fs::path& path, int count) {
    std::string out = std::string("Rar!\x1a\x07\x00", 7);
    auto u16 = [](std::string& s, uint16_t v) { s += char(v & 0xff), s += char(v >> 8); };
    auto u32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
    };
    auto block = [&](uint8_t type, uint16_t flags, const std::string& body) {
        std::string rest;
        rest += char(type);
        u16(rest, flags), u16(rest, uint16_t(7 + body.size()));
        rest += body;
        u16(out, uint16_t(crc32(0, reinterpret_cast<const Bytef*>(rest.data()), uInt(rest.size())) & 0xffff));
        out += rest;
    };
    std::string main;
    u16(main, 0), u32(main, 0);
    block(0x73, 0, main);
    const uint32_t dosTime = (41u << 25) | (3u << 21) | (4u << 16) | (5u << 11) | (6u << 5) | 4u;  // 2021-03-04
    char name[32];
    for (int i = 0; i < count; ++i) {
        const int length = std::snprintf(name, sizeof name, "many/f%06d.txt", i);
        std::string body;
        u32(body, 0), u32(body, 0), body += char(3);                             // sizes, made on Unix
        u32(body, 0), u32(body, dosTime), body += char(29), body += char(0x30);  // CRC of nothing, stored
        u16(body, uint16_t(length)), u32(body, 0100644);
        body.append(name, size_t(length));
        block(0x74, 0x8000, body);
    }
    block(0x7B, 0x4000, {});
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f << out;
    return bool(f);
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
