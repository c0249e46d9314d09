// PasteFailedEndToEndTest.cpp — a paste through the album picker into an album that has no room
// left: the picker closes, and one alert names the pictures that were not pasted (the first ten,
// the rest counted) and says why.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "FileSystemFaults.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

TEST(PasteFailedEndToEnd, APasteIntoAFullAlbumNamesWhatWasNotPastedAndWhy) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    char name[16];
    for (int i = 1; i <= 12; ++i) {
        std::snprintf(name, sizeof name, "p%02d.jpg", i);
        fixtures::writeText(docs / ".Big" / name, std::string(100 * 1024, static_cast<char>('a' + i)));
    }
    // The album has room for none of them. Made after the test's own files.
    testfaults::FullFolder full(docs / ".Small", 64 * 1024);
    if (!full.mounted()) GTEST_SKIP() << "a full disk needs a small file system of its own here: " << full.whyNot();

    AppRun r = runApp({"--home", c.home().string()},
                      "tap Big\nwait idle\ntap SelectAll.png\ntap Copy.png\ntap Small\nwait idle\ntap Choose\n"
                      "wait idle\nalert OK\nback\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    const std::string told = transcriptAfter(r.output, "wait idle", r.output.find("> tap Choose"));
    EXPECT_NE(told.find("\"Not pasted: “p01.jpg”, “p02.jpg”, “p03.jpg”, “p04.jpg”, “p05.jpg”, “p06.jpg”, “p07.jpg”, "
                        "“p08.jpg”, “p09.jpg”, “p10.jpg” and 2 more (No space left on device).\""),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("[Choose]"), std::string::npos) << "the picker closed\n" << told;
    EXPECT_TRUE(fs::is_empty(docs / ".Small"));
    for (int i = 1; i <= 12; ++i) {
        std::snprintf(name, sizeof name, "p%02d.jpg", i);
        EXPECT_TRUE(fs::exists(docs / ".Big" / name)) << name;
    }
}
