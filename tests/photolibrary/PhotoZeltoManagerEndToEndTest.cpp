// PhotoZeltoManagerEndToEndTest.cpp — a folder of the first tab browsed in the built program, driven
// by a console script: folders open (a locked one after its password), the order flips, edit mode
// selects, and the sheets offer the rows of the selection; the name search, a long press and a
// swipe to delete (a locked file after its password).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {
void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}
}  // namespace

TEST(BrowserConsoleEndToEnd, AFolderOfTheFirstTabIsBrowsed) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Files";
    touch(docs / "Pictures" / "a.jpg");
    touch(docs / "notes.txt");
    touch(docs / "zeta.txt");
    fs::create_directories(docs / ".Secret");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Secret").string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    const std::string script =
        "tap 1.1\n"
        "tap Pictures\nback\n"
        "tap .Secret\nalert OK wrong\nalert OK\ntap .Secret\nalert OK pw\nback\n"
        "tap #9766\n"
        "tap Edit\ntap notes.txt\ntap Pictures\ntap Action\nalert Cancel\n"
        "tap Done\ntap Action\nalert Cancel\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;

    EXPECT_NE(r.output.find("Nav: <[Photos] {Button \"Files(4)\"} [Edit]\n"), std::string::npos) << r.output;
    const std::string opened = transcriptAfter(r.output, "tap Pictures");
    EXPECT_NE(opened.find("Nav: <[Files(4)] {Button \"Pictures(1)\"} [Edit]"), std::string::npos) << r.output;
    EXPECT_NE(opened.find("\"a.jpg\""), std::string::npos) << r.output;

    // The locked folder asks; a wrong password opens nothing, the right one opens it (the echo
    // shows typed passwords as dots).
    EXPECT_NE(transcriptAfter(r.output, "tap .Secret").find("Alert \"Files/.Secret\" #2012"), std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "alert OK \u2022\u2022\u2022\u2022\u2022")
                  .find("\"'Files/.Secret' The password is incorrect.\""),
              std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "alert OK \u2022\u2022").find("{Button \".Secret(0)\"}"), std::string::npos)
        << r.output;

    // Descending names: zeta before notes.
    const std::string flipped = transcriptAfter(r.output, "tap #9766");
    ASSERT_NE(flipped.find("zeta.txt"), std::string::npos) << r.output;
    EXPECT_LT(flipped.find("zeta.txt"), flipped.find("notes.txt")) << flipped;
    EXPECT_NE(flipped.find("[order_dec.png]"), std::string::npos) << flipped;

    // Edit mode: rows are selected, the toolbar changes, the sheet fits two items with a folder.
    const std::string selected = transcriptAfter(r.output, "tap Pictures", r.output.find("> tap Edit"));
    EXPECT_NE(selected.find("Cell * [txt.png] \"notes.txt\""), std::string::npos) << selected;
    EXPECT_NE(selected.find("Cell * [Folder.png] \"Pictures\""), std::string::npos) << selected;
    EXPECT_NE(
        selected.find("Toolbar [Trash] ~ [Copy.png] ~ [Cut.png] ~ [Action] ~ [Compression.png] ~ [SelectAll.png]"),
        std::string::npos)
        << selected;
    EXPECT_NE(
        transcriptAfter(r.output, "tap Action")
            .find("ActionSheet #79999\n  [Copy] [Copy To...] [Cut] [Move To...] [Email] [Rename] [Compress] [Cancel]"),
        std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap Action", r.output.find("> tap Done"))
                  .find("ActionSheet #80003\n  [Photos] [Bookmarks] [Properties] [Cancel]"),
              std::string::npos)
        << r.output;
}

TEST(BrowserConsoleEndToEnd, SearchLongPressAndSwipeToDeleteInAFolder) {
    TestContainer c;
    const fs::path docs = platform::Container::documents() / "Files";
    touch(docs / "abc-top.txt");
    touch(docs / "notes.txt");
    touch(docs / "Work" / "Deep" / "abc.txt");
    touch(docs / "diary.txt");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "diary.txt").string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    const std::string script =
        "tap 1.1\n"
        "type abc\nwait idle\ntap Cancel\n"
        "hold notes.txt\nalert Cancel\n"
        "swipe diary.txt\ntap Delete\nalert OK wrong\nalert OK\n"
        "swipe diary.txt\ntap Delete\nalert OK pw\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;

    // The search bar above the list takes the text; the hits of every level show with their folder.
    const std::string hits = transcriptAfter(r.output, "wait idle");
    EXPECT_NE(hits.find("SearchBar \"abc\""), std::string::npos) << r.output;
    EXPECT_NE(hits.find("\"abc-top.txt /\""), std::string::npos) << hits;
    EXPECT_NE(hits.find("\"abc.txt /Work/Deep\""), std::string::npos) << hits;
    EXPECT_EQ(hits.find("notes.txt"), std::string::npos) << hits;
    const std::string cancelled = transcriptAfter(r.output, "tap Cancel");
    EXPECT_NE(cancelled.find("\"notes.txt\""), std::string::npos) << "the folder is listed again\n" << cancelled;
    EXPECT_NE(cancelled.find("[Edit]\n"), std::string::npos) << "the edit button is back\n" << cancelled;

    // A long press outside edit mode selects the row and offers Delete and Properties as well.
    EXPECT_NE(transcriptAfter(r.output, "hold notes.txt")
                  .find("ActionSheet #79999\n  [Copy] [Copy To...] [Cut] [Move To...] [Email] [Rename] [Delete] "
                        "[Compress] [Sharing] [Open In...] [Properties] [Cancel]"),
              std::string::npos)
        << r.output;

    // A swipe shows the Delete button; a locked file asks its password before it goes.
    EXPECT_NE(transcriptAfter(r.output, "swipe diary.txt").find("Button \"Delete\""), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap Delete").find("Alert \"Files/diary.txt\" #2020"), std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "alert OK \u2022\u2022\u2022\u2022\u2022")
                  .find("\"'Files/diary.txt' The password is incorrect.\""),
              std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "alert OK").find("\"diary.txt\""), std::string::npos)
        << "still there after the wrong password\n"
        << r.output;
    const std::string gone = transcriptAfter(r.output, "wait idle", r.output.find("> alert OK \u2022\u2022\n"));
    EXPECT_EQ(gone.find("diary.txt"), std::string::npos) << gone;
    EXPECT_FALSE(fs::exists(docs / "diary.txt"));
    EXPECT_TRUE(fs::exists(docs / "notes.txt"));
}
