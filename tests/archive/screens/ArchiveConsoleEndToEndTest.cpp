// The archives in the built program, driven by a console script: an archive in Documents is
// extracted beside itself, opened in the archive browser, browsed into a folder, extracted whole from
// there, and a file is zipped; archives whose names carry no charset list and extract in the one they
// were written in; hostile and damaged archives are refused before anything is written, or extracted
// with every entry left out named.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../ArchiveFixtures.h"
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
    const fs::path work = c.outside() / "work";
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

TEST(ArchiveConsoleEndToEnd, OneArchivesNamesReadInOneCharsetListAndExtractAsOneFolder) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    auto in = [](const std::string& text, const char* charset) {
        auto raw = EncodingUtil::encode(text, EncodingUtil::convertStringToNSStringEncoding(std::string(charset)));
        return raw ? std::string(raw->begin(), raw->end()) : std::string();
    };
    constexpr uint16_t kSaidUtf8 = 0x800;
    const std::string folder = in("Документы/", "IBM866"), file = in("Документы/отчёт.txt", "IBM866");
    const std::string photos = in("写真/", "Shift_JIS");
    ASSERT_FALSE(folder.empty() || file.empty() || photos.empty());
    const struct {
        const char* archive;
        std::vector<fixtures::ZipItem> items;
        const char* encoding;  // the title of a charset the user chose for the archive, or none
        const char* folder;    // the one folder the archive lists and extracts
        const char* file;      // the file inside it, as listed; "" when its name is a guess
    } cases[] = {
        // An archiver that sets the UTF-8 flag on names in its system's DOS code page.
        {"flagged", {{folder, "", 0, kSaidUtf8}, {file, "report", 0, kSaidUtf8}}, nullptr, "Документы", "отчёт.txt"},
        {"file-flagged", {{folder, "", 0, 0}, {file, "report", 0, kSaidUtf8}}, nullptr, "Документы", "отчёт.txt"},
        {"folder-flagged", {{folder, "", 0, kSaidUtf8}, {file, "report", 0, 0}}, nullptr, "Документы", "отчёт.txt"},
        // A name the chosen charset cannot read (a Latin-1 byte among Shift_JIS names) is still
        // placed in the folder its other entries name.
        {"chosen",
         {{photos, "", 0, 0}, {photos + "caf\xe9.txt", "report", 0, 0}},
         "Japanese (Shift JIS)(Shift_JIS)",
         "写真",
         ""},
    };
    // Each archive in a folder of its own, where its one top folder is extracted.
    std::string script;
    for (const auto& k : cases) {
        const std::string archive = std::string(k.archive) + ".zip";
        fs::create_directories(docs / k.archive);
        ASSERT_TRUE(fixtures::writeStoredZipItems((docs / k.archive / archive).string(), k.items));
        script += "tap " + std::string(k.archive) + "\ntap " + archive + "\nalert \"View File\"\nwait idle\n";
        if (k.encoding)
            script += "tap Action\nalert Encoding\nscroll down\nscroll down\ntap \"" + std::string(k.encoding) +
                      "\"\nwait idle\n";
        script += "tap " + std::string(k.folder) + "\nback\ntap Extract\nwait idle\nback\n";
    }
    AppRun r = runApp({"--home", c.home().string()}, script, 120);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    size_t at = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.archive);
        at = r.output.find("> tap " + std::string(k.folder) + "\n", at + 1);
        ASSERT_NE(at, std::string::npos) << r.output;
        // Before the tap: the archive's top level is the one folder; after it, the file inside.
        const std::string listed = r.output.substr(0, at);
        const std::string top = listed.substr(listed.rfind("\nTable\n"));
        EXPECT_NE(top.find("1) Cell [Folder.png] \"" + std::string(k.folder) + "\""), std::string::npos) << top;
        EXPECT_EQ(top.find("2) Cell"), std::string::npos) << top;
        const std::string inside = transcriptAfter(r.output, "tap " + std::string(k.folder), at);
        if (*k.file) {
            EXPECT_NE(inside.find("\"" + std::string(k.file) + "\""), std::string::npos) << inside;
        }
        // The extraction makes that one folder, holding the file.
        const fs::path out = docs / k.archive;
        EXPECT_EQ(fixtures::namesIn(out), (std::vector<std::string>{std::string(k.archive) + ".zip", k.folder}))
            << r.output;
        const auto held = fixtures::namesIn(out / k.folder);
        ASSERT_EQ(held.size(), 1u) << r.output;
        if (*k.file) {
            EXPECT_EQ(held.front(), k.file);
        }
        EXPECT_EQ(fixtures::readText(out / k.folder / held.front()), "report");
    }
}

// Each archive in a folder of its own, extracted beside itself: one that declares more than any
// disk holds (its sizes summed past 64 bits) is refused before anything is written, saying why;
// from one where an entry cannot be read or fails its checksum, the rest is extracted and the alert
// names the entry left out.
TEST(ArchiveConsoleEndToEnd, WhatAnArchiveDeclaresOrHoldsAmissIsRefusedOrLeftOutAndTheAlertSaysSo) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    const struct {
        const char* archive;
        std::string fixture;
        const char* alert;
        std::vector<std::string> extracted;  // beside the archive afterwards, with what the archive's folder holds
    } cases[] = {
        {"bzwrap.zip",
         archive_fixtures::path("bzwrap.zip"),
         "There is not enough free space to extract the archive.",
         {}},
        {"zip64_max.zip",
         archive_fixtures::path("zip64_max.zip"),
         "The archive is damaged or not supported.\\nNot extracted: \u201cmax.bin\u201d.",
         {"zip64_max", "zip64_max/good1.txt", "zip64_max/good2.txt"}},
        {"damaged4.rar",
         archive_fixtures::readerPath("damaged4.rar"),
         "The archive is damaged or not supported.\\nNot extracted: \u201ca.png\u201d.",
         {"good.txt"}},
        {"damaged5.rar",
         archive_fixtures::readerPath("damaged5.rar"),
         "The archive is damaged or not supported.\\nNot extracted: \u201ca.png\u201d.",
         {"good.txt"}},
    };
    std::string script;
    for (const auto& k : cases) {
        const std::string folder = fs::path(k.archive).stem().string() + "-case";
        fs::create_directories(docs / folder);
        fs::copy_file(k.fixture, docs / folder / k.archive);
        script += "tap " + folder + "\ntap " + k.archive + "\nalert Extract\nwait idle\nalert OK\nback\n";
    }
    AppRun r = runApp({"--home", c.home().string()}, script, 120);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    size_t at = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.archive);
        at = r.output.find("> tap " + std::string(k.archive) + "\n", at + 1);
        ASSERT_NE(at, std::string::npos) << r.output;
        EXPECT_EQ(alertTextsAfter(r.output, "wait idle", at), std::vector<std::string>{k.alert}) << r.output;
        std::set<std::string> want(k.extracted.begin(), k.extracted.end());
        want.insert(k.archive);
        EXPECT_EQ(fixtures::pathsBelow(docs / (fs::path(k.archive).stem().string() + "-case")), want);
    }
}

// An archive inside an archive of a folder's listing, opened in the archive browser, offers the
// same sheet as it does in the album archive browser, and its answers act on that inner archive:
// "Extract" places its contents beside the outer archive, "View File" browses it.
TEST(ArchiveConsoleEndToEnd, AnArchiveInsideAnArchiveOfAFolderOffersExtractAndView) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Files";
    fs::create_directories(docs);
    const fs::path mid = c.outside() / "mid.zip";
    ASSERT_TRUE(fixtures::writeStoredZip(mid.string(), {{"x.txt", "ex"}, {"y.txt", "why"}}));
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "nested.zip").string(), {{"mid.zip", fixtures::readText(mid)}}));

    const std::string script =
        "tap 1.1\ntap nested.zip\nalert \"View File\"\nwait idle\n"
        "tap mid.zip\nwait idle\nalert Extract\nwait idle\n"
        "tap mid.zip\nwait idle\nalert \"View File\"\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script, 120);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    // The sheet was there to answer both times: no command failed.
    EXPECT_EQ(r.errors.find("command(s) failed"), std::string::npos) << r.errors << r.output;
    EXPECT_EQ(fixtures::readText(docs / "mid" / "x.txt"), "ex") << r.output;
    EXPECT_EQ(fixtures::readText(docs / "mid" / "y.txt"), "why") << r.output;
    const std::string viewed = transcriptAfter(r.output, "alert \"View File\"", r.output.rfind("> tap mid.zip"));
    EXPECT_NE(viewed.find("mid.zip-2"), std::string::npos) << r.output;
    EXPECT_NE(viewed.find("\"x.txt\""), std::string::npos) << r.output;
}
