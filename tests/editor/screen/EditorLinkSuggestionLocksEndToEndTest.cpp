// EditorLinkSuggestionLocksEndToEndTest.cpp — the names the editor offers for a link of an HTML
// text, as a person types the link: what a lock the person has not opened guards is never among
// them (the files of a locked album, the archives of the locked local documents, a locked file),
// while the names beside them are offered and a tap on one puts it into the link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

TEST(EditorLinkSuggestionLocksEndToEnd, NothingALockGuardsIsOfferedAndWhatIsOfferedIsTaken) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    // Three links to complete, each between its quotes.
    fixtures::writeText(docs / "Site" / "page.html", "<a href=\"\"></a>\n<img src=\"\">\n<img src=\"\">\n");
    fixtures::writeText(docs / "Site" / "notes-locked.txt", "mine");
    fixtures::writeText(docs / "Site" / "notes-open.txt", "ours");
    fixtures::writeText(docs / ".Secret" / "bank-pin-1234.jpg", "jpg");
    fixtures::writeText(docs / ".Shared" / "beach.jpg", "jpg");
    fixtures::writeText(docs / "Salaries-2026.zip", "PK\x05\x06" + std::string(18, '\0'));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Secret").string(), "pw"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / FileManagerUtil::kLocalDocumentName).string(), "pw"));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Site" / "notes-locked.txt").string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    AppRun r = runApp({"--home", container.home().string()},
                      "tap Site\ntap page.html\nwait idle\ntap Edit\n"
                      "select 1:10\ntype ../.S\ntap \".Shared/beach.jpg\"\n"
                      "select 2:11\ntype ../S\nselect 3:11\ntype n\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    // The albums: the open one's picture, not the locked one's.
    const std::string albums = transcriptAfter(r.output, "type ../.S");
    EXPECT_NE(albums.find("Cell * \".Shared/beach.jpg\""), std::string::npos) << albums;
    EXPECT_EQ(albums.find("bank-pin"), std::string::npos) << albums;
    EXPECT_NE(transcriptAfter(r.output, "tap \".Shared/beach.jpg\"").find("1 | <a href=\"../.Shared/beach.jpg\""),
              std::string::npos)
        << r.output;
    // The root of Documents: the open folder's files, not the locked local documents' archive.
    const std::string root = transcriptAfter(r.output, "type ../S");
    EXPECT_NE(root.find("Cell * \"Site/notes-open.txt\""), std::string::npos) << root;
    EXPECT_EQ(root.find("Salaries"), std::string::npos) << root;
    EXPECT_EQ(root.find("notes-locked"), std::string::npos) << root;
    // Beside the page: the open file, not the locked one.
    const std::string beside = transcriptAfter(r.output, "type n");
    EXPECT_NE(beside.find("Cell * \"notes-open.txt\""), std::string::npos) << beside;
    EXPECT_EQ(beside.find("notes-locked"), std::string::npos) << beside;
}

// A text in a locked folder, opened with the folder's password: the folder's own files are offered
// for its links, reached through the lock the person opened to get there.
TEST(EditorLinkSuggestionLocksEndToEnd, ATextBehindALockIsOfferedWhatThatLockGuards) {
    TestContainer container;
    const fs::path docs = platform::Container::documents();
    fixtures::writeText(docs / "Private" / "page.html", "<img src=\"\">\n");
    fixtures::writeText(docs / "Private" / "bank-pin-1234.jpg", "jpg");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "Private").string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    AppRun r = runApp({"--home", container.home().string()},
                      "tap Private\nalert OK pw\ntap page.html\nwait idle\ntap Edit\nselect 1:11\ntype b\n"
                      "select 1:11\ntype ../Private/b\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "type b").find("Cell * \"bank-pin-1234.jpg\""), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "type ../Private/b").find("Cell * \"bank-pin-1234.jpg\""), std::string::npos)
        << r.output;
}
