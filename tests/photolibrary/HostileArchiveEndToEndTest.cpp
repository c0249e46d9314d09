// HostileArchiveEndToEndTest.cpp — in the built program, driven through the console: an archive of
// the Documents root whose links climb out of its folder toward a locked album is extracted into a
// new album. No link of the new album leads out of it, and its cover, fetched from the share server
// as a browser fetches it, is never the locked picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../wifishare/server/ShareServerFixture.h"
#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "MediaFixtures.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "photolibrary/server/QVHttpConnection.h"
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
