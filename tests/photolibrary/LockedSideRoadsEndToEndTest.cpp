// LockedSideRoadsEndToEndTest.cpp — a locked picture reached by a side road, by someone who does
// not know its password: the cover of the album that holds its locked folder, and a picture whose
// content names it (an SVG saved as .jpg beside the locked folder). In the built program, driven
// through its console, and from the share server as a browser fetches the page's thumbnails, no
// cover, tile or thumbnail is ever the locked picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../wifishare/server/ShareServerFixture.h"
#include "AppRunner.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "photolibrary/server/QVHttpConnection.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"

namespace {

using namespace sharetest;

std::string sidePicture(double r, double g, double b) {
    const auto bytes = platform::Image::filled(64, 64, platform::Color{r, g, b, 1}).pngData();
    return std::string(bytes.begin(), bytes.end());
}
// A red picture: the locked one in every case.
std::string redPicture() { return sidePicture(1, 0, 0); }

bool isRed(const std::string& bytes) {
    const auto picture = platform::Image::withData(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!picture) return false;
    const auto centre = picture.pixelAt(picture.pixelWidth() / 2, picture.pixelHeight() / 2);
    return centre.red > 0.8 && centre.green < 0.2 && centre.blue < 0.2;
}

struct LockedSideRoads : ShareServer {
    WiFiShare::ConnectionFactory connectionFactory() override {
        return [] { return std::make_shared<QVHttpConnection>(); };
    }
    // The picture the page shows for the item `name` of the listing of `where`, as a browser
    // fetches it: its status and bytes.
    HttpReply thumbnailOnThePage(const std::string& where, const std::string& name) {
        const std::string listing = get(where + "?type=list&guid=G").body;
        const size_t at = listing.find("{'name':'" + name + "'");
        EXPECT_NE(at, std::string::npos) << listing;
        if (at == std::string::npos) return {};
        return get(field(listing.substr(at), "iconurl") + "&guid=G");
    }
};

}  // namespace

// An album whose only picture lies in its locked folder: the album list shows no cover of it, and
// the page's cover of the album is not that picture.
TEST_F(LockedSideRoads, NoCoverOfAnAlbumIsDrawnFromItsLockedFolder) {
    writeFile(docs / ".Cov" / "Default Album" / "secret.png", redPicture());
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Cov" / "Default Album").string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    const AppRun r = runApp({"--home", container.home().string()}, "wait idle\nquit\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const std::string list = transcriptAfter(r.output, "wait idle");
    EXPECT_NE(list.find("Cell [AlbumThumbnail.png] \"Cov"), std::string::npos) << list;
    EXPECT_FALSE(
        isRed(fixtures::readText(ThumbnailCacheFiles::getThumbFileForPath((docs / ".Cov").string(), false, false))))
        << "the album list's cover is the locked picture";

    const HttpReply cover = thumbnailOnThePage("/", ".Cov");
    ASSERT_EQ(cover.status, 200);
    EXPECT_FALSE(isRed(cover.body)) << "the page's cover is the locked picture";
}

// An SVG saved as .jpg beside a locked folder, naming the locked picture in it: uploaded from the
// page, its thumbnail on the page and its tile in the album are not the locked picture.
TEST_F(LockedSideRoads, APictureThatNamesALockedOneDrawsNothingOfIt) {
    const auto jpeg = platform::Image::filled(64, 64, platform::Color{1, 0, 0, 1}).jpegData(0.9);
    writeFile(docs / ".Open" / "Sub" / "secret.jpg", std::string(jpeg.begin(), jpeg.end()));
    writeFile(docs / ".Open" / "plain.png", sidePicture(0, 0, 1));
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / ".Open" / "Sub").string(), "pw"));
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"64\" "
        "height=\"64\"><image xlink:href=\"Sub/secret.jpg\" width=\"64\" height=\"64\"/></svg>";
    const HttpReply upload =
        post("/.Open?type=upload&guid=G", svg, {{"Ajaxupload", "1"}, {"X-File-Name", "steal.jpg"}});
    ASSERT_EQ(upload.status, 200) << upload.body;
    ASSERT_EQ(fixtures::readText(docs / ".Open" / "steal.jpg"), svg);

    const HttpReply thumbnail = thumbnailOnThePage("/.Open", "steal");
    EXPECT_FALSE(thumbnail.status == 200 && isRed(thumbnail.body)) << "the page's thumbnail is the locked picture";

    const AppRun r = runApp({"--home", container.home().string()}, "tap Open\nwait idle\nquit\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(transcriptAfter(r.output, "wait idle").find("Tile \"steal.jpg\""), std::string::npos) << r.output;
    EXPECT_FALSE(isRed(fixtures::readText(
        ThumbnailCacheFiles::getThumbFileForPath((docs / ".Open" / "steal.jpg").string(), false, false))))
        << "the tile's thumbnail is the locked picture";
}
