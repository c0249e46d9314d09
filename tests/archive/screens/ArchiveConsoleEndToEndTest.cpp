// The archives in the built program, driven by a console script: an archive in Documents is
// extracted beside itself, opened in the archive browser, browsed into a folder, extracted whole from
// there, and a file is zipped; archives whose names carry no charset list and extract in the one they
// were written in.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppRunner.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "archive/core/ZipBase.h"
#include "platform/foundation/Container.h"
#include "platform/graphics/Image.h"

namespace fs = std::filesystem;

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

    EXPECT_EQ(fixtures::readText(docs / "a.txt"), "alpha");
    EXPECT_TRUE(fs::is_regular_file(docs / "photos" / "x" / "in.txt")) << r.output;
    EXPECT_TRUE(fs::is_regular_file(docs / "photos" / "y.txt")) << r.output;
    EXPECT_TRUE(fs::is_regular_file(root / "notes.zip")) << r.output;
    EXPECT_EQ(transcriptAfter(r.output, "wait idle", r.output.find("> alert Compress")).find("\"notes.zip\""),
              std::string::npos)
        << "the zip went to the root of Documents, not into the folder shown\n"
        << r.output;
}

TEST(ArchiveConsoleEndToEnd, NamesWithoutACharsetListAndExtractInTheCodePageTheyWereWrittenIn) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs);
    const auto png = platform::Image::filled(8, 8, platform::Color{0, 0, 1, 1}).pngData();
    // One picture per archive, its name in the charset of a system that writes zips without the
    // UTF-8 flag: the DOS code pages of Western, Western-European, Central-European and Russian
    // systems, and the far-eastern charsets. Short names: the detector sees little of each.
    const struct {
        const char* charset;
        const char* name;
    } cases[] = {
        {"IBM437", "Größe"},           {"IBM850", "Informação"},  {"IBM852", "Łódź"},
        {"IBM866", "Документы"},       {"IBM866", "Новая папка"}, {"GBK", "中文文件名"},
        {"Shift_JIS", "日本語の写真"}, {"EUC-KR", "한국어사진"},  {"Big5", "繁體中文相片"},
    };
    std::string script = "tap 3.1\nwait idle\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto raw = EncodingUtil::encode(std::string(cases[i].name) + ".png",
                                        EncodingUtil::convertStringToNSStringEncoding(std::string(cases[i].charset)));
        ASSERT_TRUE(raw) << cases[i].charset;
        const std::string zip = "names" + std::to_string(i) + ".zip";
        ASSERT_TRUE(fixtures::writeStoredZip(
            (docs / zip).string(), {{std::string(raw->begin(), raw->end()), std::string(png.begin(), png.end())}}));
        script += "tap " + zip + "\nalert \"View File\"\nwait idle\ntap Extract\nwait idle\n";
    }
    AppRun r = runApp({"--home", c.home().string()}, script, 120);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    size_t at = 0;
    for (const auto& [charset, name] : cases) {
        const std::string file = std::string(name) + ".png";
        // The archive browser lists the name as written; the extraction into the default album keeps it.
        at = r.output.find("> alert \"View File\"", at + 1);
        const std::string listed = transcriptAfter(r.output, "alert \"View File\"", at);
        EXPECT_NE(listed.find("\"" + file + "\""), std::string::npos) << charset << "\n" << listed;
        EXPECT_TRUE(fs::is_regular_file(docs / ".Default Album" / file)) << charset;
    }
}
