// HostileArchiveEndToEndTest.cpp — in the built program, driven through the console: an archive of
// the Documents root whose links climb out of its folder toward a locked album is extracted into a
// new album. No link of the new album leads out of it, and its cover, fetched from the share server
// as a browser fetches it, is never the locked picture. Entries whose names climb out of the archive
// or hold a zero byte are listed in the archive browser as named, written nowhere, and named in the
// one alert of the extraction (the first ten, and how many more).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../wifishare/server/ShareServerFixture.h"
#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "photolibrary/server/QVHttpConnection.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"

namespace {

using namespace sharetest;

std::string solidPicture(double r, double g, double b) {
    const auto bytes = platform::Image::filled(64, 64, platform::Color{r, g, b, 1}).pngData();
    return std::string(bytes.begin(), bytes.end());
}

// Every link below `folder` (not followed) whose target, read from where the link stands, leaves
// the folder: its place relative to the folder.
std::vector<std::string> linksLeaving(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_symlink()) continue;
        const fs::path target = fs::read_symlink(it->path());
        const auto rel = (it->path().parent_path() / target).lexically_normal().lexically_relative(folder);
        if (target.is_absolute() || rel.empty() || *rel.begin() == "..")
            out.push_back(it->path().lexically_relative(folder).string());
    }
    return out;
}

// The container of the program's run, and the photo flavour of the share server over it.
struct HostileArchive : ShareServer {
    WiFiShare::ConnectionFactory connectionFactory() override {
        return [] { return std::make_shared<QVHttpConnection>(); };
    }
};

}  // namespace

TEST_F(HostileArchive, LinksThatClimbToASiblingAlbumStayInsideTheNewAlbum) {
    // The locked album, its picture red.
    writeFile(docs / ".Locked" / "secret.png", solidPicture(1, 0, 0));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Locked").string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    // A folder whose first picture by name is a link into the locked album, beside a link to the
    // album itself, a link that stays inside, one that climbs from deeper, and a blue picture.
    ASSERT_TRUE(fixtures::writeStoredZipItems((docs / "climb.zip").string(),
                                              {{"f/a.png", "../.Locked/secret.png", 0120777},
                                               {"f/dir", "../.Locked", 0120777},
                                               {"f/sub/up.png", "../z.png", 0120777},
                                               {"f/sub/deep.png", "../../.Locked/secret.png", 0120777},
                                               {"f/z.png", solidPicture(0, 0, 1), 0100644}}));

    const std::string script =
        "tap 3.1\nwait idle\n"
        "tap climb.zip\nalert Extract\nwait idle\n";
    AppRun r = runApp({"--home", container.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const fs::path album = docs / ".f";
    ASSERT_TRUE(fs::is_directory(album)) << r.output;

    EXPECT_EQ(linksLeaving(album), std::vector<std::string>{});
    // Links that led out hold their target as text; the one inside stays a link. The link to the
    // locked album itself is no picture: the album leaves it out, as any file it cannot show.
    for (const char* name : {"a.png", "sub/deep.png"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(album / name))) << name;
    EXPECT_FALSE(fs::exists(fs::symlink_status(album / "dir")));
    EXPECT_EQ(fixtures::readText(album / "a.png"), "../.Locked/secret.png");
    EXPECT_TRUE(fs::is_symlink(album / "sub" / "up.png"));
    EXPECT_EQ(fixtures::readText(album / "sub" / "up.png"), solidPicture(0, 0, 1));

    // The album's cover, as a browser gets it, is not the locked picture.
    const std::string listing = get("/?type=list&guid=G").body;
    const size_t at = listing.find("{'name':'.f'");
    ASSERT_NE(at, std::string::npos) << listing;
    const std::string icon = field(listing.substr(at), "iconurl");
    auto cover = get(icon + "&guid=G");
    ASSERT_EQ(cover.status, 200) << icon;
    const auto picture = platform::Image::withData(std::vector<uint8_t>(cover.body.begin(), cover.body.end()));
    ASSERT_TRUE(picture);
    const auto centre = picture.pixelAt(picture.pixelWidth() / 2, picture.pixelHeight() / 2);
    EXPECT_FALSE(centre.red > 0.8 && centre.green < 0.2 && centre.blue < 0.2) << "the locked picture is the cover";
}

namespace {

// Every file below `root` (links not followed) named `name`, relative to `root`.
std::vector<std::string> climbersFound(const fs::path& root, const std::string& name) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().filename() == name) out.push_back(it->path().lexically_relative(root).string());
    return out;
}

}  // namespace

TEST(HostileArchiveNames, EntriesThatClimbOrHoldAZeroAreListedWrittenNowhereAndNamedInTheOneAlert) {
    const std::string nulName("nul\0hidden.jpg", 15);
    std::vector<fixtures::ZipItem> many{{"ok.jpg", "ok"}};
    for (int i = 1; i <= 13; ++i) many.push_back({"../c" + std::to_string(i) + ".jpg", "climb"});
    const struct {
        const char* what;
        std::vector<fixtures::ZipItem> items;
        std::string browse;  // console lines in the archive browser, before it closes
        std::vector<std::pair<std::string, std::string>> shown;  // after a command, a text on screen
        std::string alert;                                       // the extraction's alert
        std::string album;                                       // where the extracted pictures go
        std::set<std::string> placed;                            // what it holds
    } cases[] = {
        {"climbing names and a zero byte",
         {{"one.jpg", "1"}, {"two.jpg", "2"}, {"../climber.jpg", "c"}, {"ok/../../escaper.jpg", "e"}, {nulName, "n"}},
         "tap ..\ntap climber.jpg\nwait for \"Not extracted\"\nalert OK\nback\ntap ok\ntap ..\ntap ..\n"
         "wait for escaper.jpg\nback\nback\nback\n",
         {{"alert \"View File\"", "Cell [Folder.png] \"..\""},
          {"alert \"View File\"", "Cell [unknow.png] \"nul\""},
          {"tap ..", "Cell [jpg.png] \"climber.jpg\""},
          {"wait for escaper.jpg", "Cell [jpg.png] \"escaper.jpg\""},
          {"wait for \"Not extracted\"", "\"Not extracted: “../climber.jpg”.\""}},
         "\"Not extracted: “../climber.jpg”, “ok/../../escaper.jpg”, “nul”.\"",
         ".climb",
         {"one.jpg", "two.jpg"}},
        {"more names than the alert shows",
         many,
         "",
         {},
         "\"Not extracted: “../c1.jpg”, “../c2.jpg”, “../c3.jpg”, “../c4.jpg”, “../c5.jpg”, “../c6.jpg”, "
         "“../c7.jpg”, “../c8.jpg”, “../c9.jpg”, “../c10.jpg” and 3 more.\"",
         ".Default Album",
         {"ok.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestContainer container;
        const fs::path documents = platform::Container::documents();
        ASSERT_TRUE(fixtures::writeStoredZipItems((documents / "climb.zip").string(), c.items));
        const std::string script = "tap 3.1\nwait idle\ntap climb.zip\nalert \"View File\"\nwait idle\n" + c.browse +
                                   "tap Done\nwait idle\ntap climb.zip\nalert Extract\nwait idle\n";
        // Time enough for the console's waits to fail and say so, should what they wait for not come.
        AppRun r = runApp({"--home", container.home().string()}, script, 150);
        ASSERT_FALSE(r.timedOut) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        for (const auto& [command, text] : c.shown)
            EXPECT_NE(transcriptAfter(r.output, command).find(text), std::string::npos) << text << "\n" << r.output;
        const std::string extracted = transcriptAfter(r.output, "wait idle", r.output.find("> alert Extract"));
        EXPECT_NE(extracted.find(c.alert), std::string::npos) << extracted;
        EXPECT_EQ(fixtures::namesIn(documents / c.album), std::vector<std::string>(c.placed.begin(), c.placed.end()));
        // Nothing of what climbs is anywhere: not beside the archive, nor in the scratch folders.
        for (const char* name : {"climber.jpg", "escaper.jpg", "c1.jpg", "hidden.jpg"})
            EXPECT_EQ(climbersFound(container.home(), name), std::vector<std::string>{}) << name;
    }
}
