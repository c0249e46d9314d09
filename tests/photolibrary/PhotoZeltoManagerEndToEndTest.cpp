// PhotoZeltoManagerEndToEndTest.cpp — the first tab browses Documents in the built program, driven by
// a console script: folders open (a locked one after its password), the order flips, edit mode
// selects, and the sheets offer the rows of the selection.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppRunner.h"
#include "Common/Utils/files/FileManagerUtil.h"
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

TEST(BrowserConsoleEndToEnd, TheFirstTabBrowsesDocuments) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    touch(docs / "Photos" / "a.jpg");
    touch(docs / "notes.txt");
    touch(docs / "zeta.txt");
    fs::create_directories(docs / ".Secret");
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Secret").string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    const std::string script =
        "tap Photos\nback\n"
        "tap .Secret\nalert OK wrong\nalert OK\ntap .Secret\nalert OK pw\nback\n"
        "tap #9766\n"
        "tap Edit\ntap notes.txt\ntap Photos\ntap Action\nalert Cancel\n"
        "tap Done\ntap Action\nalert Cancel\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;

    EXPECT_NE(r.output.find("Nav: {Button \"Files(4)\"} [Edit]\n"), std::string::npos) << r.output;
    const std::string opened = transcriptAfter(r.output, "tap Photos");
    EXPECT_NE(opened.find("Nav: <[Files(4)] {Button \"Photos(1)\"} [Edit]"), std::string::npos) << r.output;
    EXPECT_NE(opened.find("\"a.jpg\""), std::string::npos) << r.output;

    // The locked folder asks; a wrong password opens nothing, the right one opens it (the echo
    // shows typed passwords as dots).
    EXPECT_NE(transcriptAfter(r.output, "tap .Secret").find("Alert \".Secret\" #2012"), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "alert OK \u2022\u2022\u2022\u2022\u2022").find("\"'.Secret' The password is incorrect.\""), std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "alert OK \u2022\u2022").find("{Button \".Secret(0)\"}"), std::string::npos) << r.output;

    // Descending names: zeta before notes.
    const std::string flipped = transcriptAfter(r.output, "tap #9766");
    ASSERT_NE(flipped.find("zeta.txt"), std::string::npos) << r.output;
    EXPECT_LT(flipped.find("zeta.txt"), flipped.find("notes.txt")) << flipped;
    EXPECT_NE(flipped.find("[order_dec.png]"), std::string::npos) << flipped;

    // Edit mode: rows are selected, the toolbar changes, the sheet fits two items with a folder.
    const std::string selected = transcriptAfter(r.output, "tap Photos", r.output.find("> tap Edit"));
    EXPECT_NE(selected.find("Cell * [txt.png] \"notes.txt\""), std::string::npos) << selected;
    EXPECT_NE(selected.find("Cell * [Folder.png] \"Photos\""), std::string::npos) << selected;
    EXPECT_NE(selected.find("Toolbar [Trash] ~ [Copy.png] ~ [Cut.png] ~ [Action] ~ [Compression.png] ~ [SelectAll.png]"),
              std::string::npos)
        << selected;
    EXPECT_NE(transcriptAfter(r.output, "tap Action")
                  .find("ActionSheet #79999\n  [Copy] [Copy To...] [Cut] [Move To...] [Email] [Rename] [Compress] [Cancel]"),
              std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "tap Action", r.output.find("> tap Done"))
                  .find("ActionSheet #80003\n  [Photos] [Bookmarks] [Properties] [Cancel]"),
              std::string::npos)
        << r.output;
}
