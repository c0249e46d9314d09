// AlbumDeleteEndToEndTest.cpp — deleting from the albums in the built program: a delete of many
// pictures is heeded at once when the user quits, ends the program or cancels, and what it deleted
// and what it kept agree with their thumbnails; what could not be deleted is named.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "FileSystemFaults.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "platform/foundation/Container.h"
#include "platform/graphics/Image.h"

namespace fs = std::filesystem;

namespace {

// A small picture's bytes, for pictures and their cached thumbnails alike.
std::string smallJpeg() {
    const auto bytes = platform::Image::filled(8, 8, platform::Color{0, 0.5, 1, 1}).jpegData(0.8);
    return std::string(bytes.begin(), bytes.end());
}

// The album `album` of Documents with `count` pictures (p00000.jpg, ...), each with its thumbnail
// and preview cached as the album screens leave them; the pictures' paths.
std::vector<fs::path> writeAlbumWithThumbnails(const std::string& album, int count) {
    const std::string jpeg = smallJpeg();
    const fs::path folder = platform::Container::documents() / album;
    std::vector<fs::path> pictures;
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "p%05d.jpg", i);
        pictures.push_back(folder / name);
        fixtures::writeText(pictures.back(), jpeg);
    }
    // Written after the pictures, so newer: the cache holds them as made for these pictures.
    for (const auto& p : pictures) {
        fixtures::writeText(ThumbnailCacheFiles::getThumbFileForPath(p.string(), false, true), jpeg);
        fixtures::writeText(ThumbnailCacheFiles::getScreenFilePath(p.string(), true), jpeg);
    }
    return pictures;
}

}  // namespace

// All of an album's pictures are deleted, and the user stops it once the delete shows: quit on the
// console, SIGTERM from outside, or the busy overlay's Cancel. The program ends (or the album is
// shown again) at once; every picture the delete did not reach keeps its thumbnail and preview,
// and none that went leaves them behind.
TEST(AlbumDeleteEndToEnd, ADeleteOfManyPicturesStopsAtOnceAndKeepsThumbnailsWithWhatStays) {
    // Enough that deleting them takes longer than the user's stop takes to arrive.
    constexpr int kPictures = 2000;
    const struct {
        const char* name;
        std::string then;  // typed once the delete shows
        int signal;        // or this signal sent then
    } cases[] = {
        {"quit", "quit\n", 0},
        {"SIGTERM", "", SIGTERM},
        {"Cancel", "tap Busy Cancel\nwait gone Busy " + std::to_string(int(testSeconds(120))) + "\n", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestContainer c;
        const auto pictures = writeAlbumWithThumbnails(".Big", kPictures);
        AppRunOptions options;
        const std::string deadline = std::to_string(int(testSeconds(120)));
        options.input = "tap Big\nwait idle " + deadline + "\ntap Edit\ntap SelectAll.png\ntap Trash\nalert OK\n" +
                        "wait for Deleting " + deadline + "\n";
        options.signalWhen = "Label \"Deleting";
        options.inputOnceSeen = k.then;
        options.signal = k.signal;
        options.timeoutSeconds = testSeconds(120);
        AppRun r = runAppWith({"--home", c.home().string(), "--photo-access", "yes"}, options);
        ASSERT_FALSE(r.timedOut) << r.output.substr(r.output.size() - std::min<size_t>(r.output.size(), 4000));
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos);
        // However far the delete came, each picture and its cache went together or stayed together.
        size_t keptWithoutCache = 0, goneWithCache = 0;
        for (const auto& p : pictures) {
            const bool cached = fs::exists(ThumbnailCacheFiles::getThumbFileDirectory(p.string(), false));
            if (fs::exists(p) && !cached) ++keptWithoutCache;
            if (!fs::exists(p) && cached) ++goneWithCache;
        }
        EXPECT_EQ(keptWithoutCache, 0u) << "pictures kept lost their thumbnails";
        EXPECT_EQ(goneWithCache, 0u) << "pictures deleted left their thumbnails behind";
    }
}

// Two albums are deleted, one of which holds pictures that cannot be removed: the other goes, and
// an alert names the album that stays and why.
TEST(AlbumDeleteEndToEnd, AnAlbumThatCannotBeDeletedEntirelyIsNamed) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    const std::string jpeg = smallJpeg();
    fixtures::writeText(docs / ".Trip" / "a.jpg", jpeg);
    fixtures::writeText(docs / ".Trip" / "b.jpg", jpeg);
    fixtures::writeText(docs / ".Beach" / "c.jpg", jpeg);
    testfaults::ReadOnlyFolder pinned(docs / ".Trip");
    if (!pinned.effective()) GTEST_SKIP() << pinned.whyNot();
    AppRun r = runApp({"--home", c.home().string()}, "tap Edit\ntap Trip\ntap Beach\ntap Trash\nalert OK\nwait idle\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    EXPECT_FALSE(fs::exists(docs / ".Beach"));
    EXPECT_TRUE(fs::exists(docs / ".Trip" / "a.jpg"));
    const std::string told = transcriptAfter(r.output, "wait idle");
    EXPECT_NE(told.find("Not deleted: “Trip” (Read-only file system)."), std::string::npos) << told;
}
