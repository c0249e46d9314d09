// OutOfSightEndToEndTest.cpp — in the built program, driven through the console: nothing the user
// renames, pastes or extracts ends where no screen shows it (an album shows only pictures and
// videos, the local documents only archives). Such a rename is refused and the item keeps its
// name; such a paste or extraction is refused (the pasteboard keeps its text), or a picture goes
// into the default album; the album form leaves a folder of documents a folder rather than an
// album that would hide them. Each refusal says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

const std::string kAlbumsShowOnly = "Albums show only pictures and videos";
const std::string kDocumentsShowOnly = "Documents shows only archives";

// The alert text the console shows after `command` (its first occurrence at or after `from`).
std::string alertAfter(const std::string& output, const std::string& command, size_t from = 0) {
    const std::string shown = transcriptAfter(output, command, from);
    const size_t at = shown.find("Alert ");
    return at == std::string::npos ? std::string() : shown.substr(at, shown.find("[OK]", at) - at);
}

}  // namespace

TEST(OutOfSightEndToEnd, ARenameNoScreenWouldShowIsRefusedAndTheItemKeepsItsName) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    fs::create_directories(docs / ".Trip");
    for (const char* name : {"a.jpg", "zed.jpg"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Trip" / name).string(), 16, 16));
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "book.ZIP").string(), {{"page.txt", "text"}}));

    // Each rename is answered with OK, then the form is left with Cancel.
    const std::string script =
        "tap Trip\nwait idle\n"
        "tap Edit\ntap a.jpg\ntap Compose\ntype #101 \"\"\ntap Done\nalert OK\ntap Cancel\ntap Done\n"
        "tap Edit\ntap zed.jpg\ntap Compose\ntype #401 txt\ntap Done\nalert OK\ntap Cancel\n"
        "back\ntap Documents\n"
        "tap Edit\ntap book.ZIP\ntap Compose\ntype #401 txt\ntap Done\nalert OK\ntap Cancel\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    const struct {
        size_t from;  // the command that typed the new name: its Done follows
        std::string said, why;
    } cases[] = {
        {r.output.find("> type #101"), "“a.jpg” keeps its name: “jpg” would not be shown here. ", kAlbumsShowOnly},
        {r.output.find("> type #401 txt"), "“zed.jpg” keeps its name: “zed.txt” would not be", kAlbumsShowOnly},
        {r.output.rfind("> type #401 txt"), "“book.ZIP” keeps its name: “book.txt” would not be", kDocumentsShowOnly},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.said);
        const std::string alert = alertAfter(r.output, "tap Done", k.from);
        EXPECT_NE(alert.find(k.said), std::string::npos) << alert;
        EXPECT_NE(alert.find(k.why), std::string::npos) << alert;
    }
    EXPECT_EQ(fixtures::namesIn(docs / ".Trip"), (std::vector<std::string>{"a.jpg", "zed.jpg"}));
    EXPECT_TRUE(fs::exists(docs / "book.ZIP"));
    EXPECT_FALSE(fs::exists(docs / "book.txt"));
}

TEST(OutOfSightEndToEnd, PasteAndExtractToTheTopLevelPlaceOnlyWhatAScreenShows) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    const fs::path picture = c.outside() / "p.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(picture.string(), 16, 16));
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "book.zip").string(), {{"page.txt", "text"}}));
    fs::create_directories(docs / "Files");
    // A folder that is no album lists everything in it, archives too.
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "Files" / "x.zip").string(), {{"x.txt", "x"}}));
    ASSERT_TRUE(
        fixtures::writeStoredZip((docs / "Files" / "pic.zip").string(), {{"pic.jpg", fixtures::readText(picture)}}));

    const std::string script =
        "pasteboard text \"hello there\"\n"
        "tap Documents\ntap Edit\ntap book.zip\ntap Paste.png\nalert OK\npasteboard\n"
        "back\ntap Files\n"
        "tap x.zip\nalert \"Extract To...\"\ntap Done\nwait idle\nalert OK\n"
        "tap pic.zip\nalert \"Extract To...\"\ntap Done\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;

    // The text is not pasted into the local documents, and stays on the pasteboard.
    const std::string pasted = alertAfter(r.output, "tap Paste.png");
    EXPECT_NE(pasted.find("Not pasted: “Paste.txt” would not be shown here. " + kDocumentsShowOnly), std::string::npos)
        << r.output;
    EXPECT_NE(transcriptAfter(r.output, "pasteboard").find("text \"hello there\""), std::string::npos) << r.output;
    // A text file extracted to the top level stays in the archive; a picture goes into the default
    // album.
    const std::string extracted = alertAfter(r.output, "wait idle", r.output.find("> tap x.zip"));
    EXPECT_NE(extracted.find("Not extracted: “x.txt”. " + kDocumentsShowOnly), std::string::npos) << r.output;
    EXPECT_EQ(fixtures::namesIn(docs), (std::vector<std::string>{".Default Album", "Files", "book.zip"}));
    EXPECT_EQ(fixtures::namesIn(docs / ".Default Album"), std::vector<std::string>{"pic.jpg"});
}

TEST(OutOfSightEndToEnd, TheAlbumFormLeavesAFolderOfDocumentsAFolder) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    for (const char* name : {"t1.txt", "t2.txt", "t3.txt"}) fixtures::writeText(docs / "Text files bak" / name, name);
    fs::create_directories(docs / "Pictures");
    for (const char* name : {"a.jpg", "b.jpg"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / "Pictures" / name).string(), 16, 16));

    // A password set on each; the folder of pictures becomes an album as before.
    const std::string script =
        "detail \"Text files bak\"\ntype Password pw\ntype Confirm pw\ntap Done\nwait idle\n"
        "detail Pictures\ntype Password pw\ntype Confirm pw\ntap Done\nwait idle\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    EXPECT_EQ(fixtures::namesIn(docs), (std::vector<std::string>{".Pictures", "Text files bak"}));
    EXPECT_EQ(fixtures::namesIn(docs / "Text files bak"), (std::vector<std::string>{"t1.txt", "t2.txt", "t3.txt"}));
    EXPECT_NE(transcriptAfter(r.output, "wait idle").find("Cell [LockPhotoAlbum.png] \"Text files bak\" (i)"),
              std::string::npos)
        << r.output;
}
