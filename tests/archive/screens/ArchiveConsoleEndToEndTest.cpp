// The archives in the built program, driven by a console script: an archive in Documents is
// extracted beside itself, opened in the archive browser, browsed into a folder, extracted whole from
// there, and a file is zipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppRunner.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "archive/core/ZipBase.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {}  // namespace

TEST(ArchiveConsoleEndToEnd, AnArchiveInAFolderIsExtractedBrowsedAndAFileZipped) {
    TestContainer c;
    // A folder of the first tab (the albums' screens zip into the root of Documents).
    const fs::path root = platform::Container::documents();
    const fs::path docs = root / "Files";
    const fs::path work = c.home() / "work";
    fixtures::writeText(work / "one" / "a.txt", "alpha");
    fixtures::writeText(work / "photos" / "x" / "in.txt", "inside");
    fixtures::writeText(work / "photos" / "y.txt", "why");
    fs::create_directories(docs);
    ASSERT_TRUE(
        ZipBase::zipFilesWithParentRelative({(work / "one" / "a.txt").string()}, nullptr, (docs / "one.zip").string()));
    ASSERT_TRUE(
        ZipBase::zipFilesWithParentRelative({(work / "photos" / "x").string(), (work / "photos" / "y.txt").string()},
                                            nullptr, (docs / "photos.zip").string()));
    fixtures::writeText(docs / "notes.txt", "some notes");

    // Each job ends before the next command looks at its result.
    const std::string script =
        "tap 1.1\n"
        "tap one.zip\nalert Extract\nwait idle\n"
        "tap photos.zip\nalert \"View File\"\nwait idle\n"
        "tap x\nback\n"
        "tap Extract\nwait idle\n"
        "tap Edit\ntap notes.txt\ntap Action\nalert Compress\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script, 120);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;

    // The archive browser lists the archive's top level, then the folder's contents.
    const std::string viewed = transcriptAfter(r.output, "alert \"View File\"");
    EXPECT_NE(viewed.find("photos.zip-"), std::string::npos) << r.output;
    EXPECT_NE(viewed.find("\"y.txt\""), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap x").find("\"in.txt\""), std::string::npos) << r.output;

    std::ifstream a(docs / "a.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), "alpha");
    EXPECT_TRUE(fs::is_regular_file(docs / "photos" / "x" / "in.txt")) << r.output;
    EXPECT_TRUE(fs::is_regular_file(docs / "photos" / "y.txt")) << r.output;
    EXPECT_TRUE(fs::is_regular_file(root / "notes.zip")) << r.output;
    EXPECT_EQ(transcriptAfter(r.output, "wait idle", r.output.find("> alert Compress")).find("\"notes.zip\""),
              std::string::npos)
        << "the zip went to the root of Documents, not into the folder shown\n"
        << r.output;
}
