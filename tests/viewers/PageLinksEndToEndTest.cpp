// PageLinksEndToEndTest.cpp — where a tapped link of a page may lead, in the built program through
// the console: a page opens the files of its own folder (or of its archive's copy) and no other,
// however the link spells the file, and none that a lock below the page guards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSecret = "my secret diary";

// The page's lines of the script: "link N" for each of `count` links from `first`.
std::string tapEachLink(size_t first, size_t count) {
    std::string lines;
    for (size_t i = 0; i < count; ++i) lines += "link " + std::to_string(first + i) + "\n";
    return lines;
}

// "1 command(s) failed, on line(s) 4, 5" for the lines from `first`, `count` of them.
std::string failedLines(size_t first, size_t count) {
    std::string lines;
    for (size_t i = 0; i < count; ++i) lines += (i ? ", " : "") + std::to_string(first + i);
    return std::to_string(count) + " command(s) failed, on line(s) " + lines + "\n";
}

}  // namespace

// A page of the editor's backups previewed from the editor: every link to a file outside its
// folder, by any spelling, and every link to a file a lock below the folder guards, is refused and
// the page stays; a file of its folder, and of an open folder below it, opens.
TEST(PageLinksEndToEnd, APreviewedPageOpensOnlyTheUnlockedFilesOfItsOwnFolder) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    const fs::path bak = docs / "Text files bak";
    fixtures::writeText(docs / "Private" / "diary.txt", kSecret);
    fixtures::writeText(bak / "Inner" / "notes.txt", kSecret);
    fixtures::writeText(bak / "locked.txt", kSecret);
    fixtures::writeText(bak / "Open" / "readme.txt", "an open readme");
    fixtures::writeText(bak / "other.html", "<title>Other</title><p>Second page</p>");
    fs::create_directories(bak);
    fs::create_directory_symlink(docs / "Private", bak / "PrivateLink");
    fs::create_symlink(docs / "Private" / "diary.txt", bak / "diary-link.txt");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((bak / "Inner").string(), "pw"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((bak / "locked.txt").string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    const std::string diary = docs.string() + "/Private/diary.txt";
    const std::vector<std::string> refused = {
        "file://" + diary,
        "../Private/diary.txt",
        "file://localhost" + diary,
        "FILE://" + diary,
        "File:" + diary,
        "file://" + docs.string() + "/Text%20files%20bak/%2E%2E/Private/diary.txt",
        "%2e%2e/Private/diary.txt",
        "Open/../../Private/diary.txt",
        "diary-link.txt",
        "PrivateLink/diary.txt",
        "Inner/notes.txt",
        "locked.txt",
        "file:///etc/passwd",
    };
    std::string page = "<html><head><title>Links</title></head><body>";
    for (size_t i = 0; i < refused.size(); ++i)
        page += "<p><a href=\"" + refused[i] + "\">refused " + std::to_string(i + 1) + "</a></p>";
    page += "<p><a href=\"Open/readme.txt\">readme</a> <a href=\"other.html\">other</a></p></body></html>";
    fixtures::writeText(bak / "page.html", page);

    const std::string opening = "tap \"Text files bak\"\ntap page.html\nwait idle\ntap Play\nwait for \"refused 1\"\n";
    const size_t firstLink = 6;  // the script's line of the first "link"
    const AppRun r = runApp({"--home", c.home().string()}, opening + tapEachLink(1, refused.size()) + "screen\nlink " +
                                                               std::to_string(refused.size() + 1) +
                                                               "\nwait for \"an open readme\"\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    EXPECT_NE(r.errors.find(failedLines(firstLink, refused.size())), std::string::npos)
        << "every link to a file of elsewhere was refused\n"
        << r.errors << r.output;
    EXPECT_EQ(r.output.find(kSecret), std::string::npos) << r.output;
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(refused[i]);
        const std::string tapped = transcriptAfter(r.output, "link " + std::to_string(i + 1));
        EXPECT_NE(tapped.find("error: line " + std::to_string(firstLink + i) + ": the page may not open that file"),
                  std::string::npos)
            << tapped;
    }
    const std::string stays = transcriptAfter(r.output, "screen");
    EXPECT_NE(stays.find("WebView \"Links\""), std::string::npos) << stays;
    EXPECT_NE(transcriptAfter(r.output, "wait for \"an open readme\"").find("| an open readme"), std::string::npos)
        << r.output;
}

// A page taken out of an archive is shown from its temporary copy: a relative link that climbs out
// of the copy's folder into the documents is refused.
TEST(PageLinksEndToEnd, APageOfAnArchiveOpensNothingOutsideItsCopy) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fixtures::writeText(docs / "Vault" / "secret2.txt", kSecret);
    ASSERT_TRUE(fixtures::writeStoredZip(
        (docs / "site.zip").string(),
        {{"page.html",
          "<html><head><title>Site</title></head><body><a href=\"../../Documents/Vault/secret2.txt\">"
          "s</a> <a href=\"../../../Documents/Vault/secret2.txt\">t</a></body></html>"}}));
    const AppRun r = runApp({"--home", c.home().string()},
                            "tap Documents\ntap site.zip\nalert \"View File\"\nwait idle\ntap page.html\nwait idle\n"
                            "tap Play\nwait for Site\nlink 1\nlink 2\nscreen\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 1) << r.errors;
    EXPECT_NE(r.errors.find(failedLines(9, 2)), std::string::npos) << r.errors << r.output;
    EXPECT_EQ(r.output.find(kSecret), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "screen").find("WebView \"Site\""), std::string::npos) << r.output;
}
