/*
 * Exercises the thumbnail caches of library items and of local albums on real files. Pictures and
 * videos are written to a source folder, added to an album and given thumbnails; then a purge is
 * called and the cache folders are looked at. The library cache is laid out by album title and
 * item identifier, the local one by album folder and file name. Thumbnails have to exist before a
 * purge, since the checks are about what it drops and what it leaves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "MediaFixtures.h"
#include "UITestEnvironment.h"
#include "platform/photos/PhotoLibrary.h"

namespace fs = std::filesystem;

namespace {
// Gives the tests a photo library that already grants access, so that adding items and reading
// them back does not depend on an authorization step.
class LibraryCacheTest : public UITestEnvironment {
protected:
    void SetUp() override {
        UITestEnvironment::SetUp();
        auto lib = platform::photos::PhotoLibrary::shared();
        ASSERT_TRUE(lib);
        lib->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
    }
};
}  // namespace

TEST_F(LibraryCacheTest, LibraryThumbnailsKeepTheAspectAndPurgesDropWhatIsGone) {
    const fs::path src = container_.home() / "src";
    fs::create_directories(src);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((src / "wide.png").string(), 400, 200));
    ASSERT_TRUE(fixtures::writeTestVideo((src / "clip.mp4").string(), 64, 48, 65));
    auto album = UPickPhotoUtil::createAlbum("Trip");
    ASSERT_TRUE(album);
    for (auto name : {"wide.png", "clip.mp4"})
        ASSERT_TRUE(UPickPhotoUtil::addAssetToGroupWithURL((src / name).string(), &*album));

    auto items = PhotoLibraryUtil::generateThumbnailForLibraryReturnAssets(*album);
    ASSERT_EQ(items.size(), 2u);
    // The order of the returned items is not relied on: after the swap, items[0] is the picture
    // and items[1] the video.
    if (items[0].filename != "wide.png") std::swap(items[0], items[1]);
    const std::string sys = FileOpertion::getSysThumbnailDirectory();
    // Named by the item's identifier, with its file's extension.
    const std::string wide = items[0].localIdentifier, clip = items[1].localIdentifier;
    // The path runs from the album title to a folder named after the item and its extension, then
    // to a file that carries the requested size.
    const std::string wideThumb = sys + "/Trip/" + wide + ".png_thumb/" + wide + "_75_75.jpg";
    EXPECT_EQ(PhotoLibraryUtil::getThumbFileDirectory(*album, items[0], false), wideThumb);
    ASSERT_TRUE(fs::is_regular_file(wideThumb));
    auto size = platform::Image::pixelSizeOfFile(wideThumb);
    ASSERT_TRUE(size);
    // The source is 400 x 200, so a fitted thumbnail stays 2:1, while a square cut would have
    // equal sides.
    EXPECT_EQ(size->width, 2 * size->height);  // fitted, not cut square
    // A video's cache folder keeps the .mp4 extension, but the thumbnail in it is a JPEG as for a
    // picture.
    EXPECT_TRUE(fs::is_regular_file(sys + "/Trip/" + clip + ".mp4_thumb/" + clip + "_75_75.jpg"));
    PhotoLibraryUtil::generateThumbnailForGroups({*album});
    // The album's poster lies beside the album's cache folder, not in it, so purging items leaves
    // it alone.
    EXPECT_TRUE(fs::is_regular_file(sys + "/Trip_thumb/Trip_75_75.jpg"));

    // Items and albums that are gone lose their cache; what is still there keeps it.
    fs::create_directories(sys + "/Trip/gone.jpg_thumb");
    { std::ofstream(sys + "/Trip/stray.txt") << "x"; }
    // The list passed in decides what survives. The video is still in the library, but it is not
    // in the list, so its cache goes along with the leftover folder and the stray file.
    PhotoLibraryUtil::checkSystemALAsetsExists(*album, {items[0]});
    EXPECT_TRUE(fs::exists(sys + "/Trip/" + wide + ".png_thumb"));
    EXPECT_FALSE(fs::exists(sys + "/Trip/" + clip + ".mp4_thumb"));
    EXPECT_FALSE(fs::exists(sys + "/Trip/gone.jpg_thumb"));
    EXPECT_FALSE(fs::exists(sys + "/Trip/stray.txt"));
    PhotoLibraryUtil::checkSystemALAsetsExists(*album, {});  // nothing for an empty list
    EXPECT_TRUE(fs::exists(sys + "/Trip/" + wide + ".png_thumb"));

    fs::create_directories(sys + "/Gone/x.jpg_thumb");
    fs::create_directories(sys + "/Gone_thumb");
    // Trip is listed and keeps its item thumbnails; Gone is not listed and loses both its folder
    // and its poster.
    PhotoLibraryUtil::checkSystemGroupsExists({*album});
    EXPECT_TRUE(fs::exists(sys + "/Trip/" + wide + ".png_thumb"));
    EXPECT_FALSE(fs::exists(sys + "/Trip_thumb"));  // posters are made again on demand
    EXPECT_FALSE(fs::exists(sys + "/Gone"));
    EXPECT_FALSE(fs::exists(sys + "/Gone_thumb"));
}

TEST_F(LibraryCacheTest, TwoItemsWithOneFileNameInOneAlbumKeepThumbnailsOfTheirOwn) {
    const fs::path src = container_.home() / "src";
    const struct {
        // Both pictures are called IMG_0001.png, so they need separate source folders; their
        // opposite shapes tell them apart later.
        const char* folder;
        int w, h;
    } shapes[] = {{"wide", 400, 200}, {"tall", 200, 400}};
    auto album = UPickPhotoUtil::createAlbum("Trip");
    ASSERT_TRUE(album);
    for (const auto& s : shapes) {
        fs::create_directories(src / s.folder);
        ASSERT_TRUE(fixtures::writeQuadrantPicture((src / s.folder / "IMG_0001.png").string(), s.w, s.h));
        ASSERT_TRUE(UPickPhotoUtil::addAssetToGroupWithURL((src / s.folder / "IMG_0001.png").string(), &*album));
    }
    auto items = PhotoLibraryUtil::generateThumbnailForLibraryReturnAssets(*album);
    ASSERT_EQ(items.size(), 2u);
    // The rest only means something if the library kept both items under the same file name.
    ASSERT_EQ(items[0].filename, items[1].filename);
    std::vector<std::string> thumbs;
    for (const auto& item : items) {
        SCOPED_TRACE(item.pixelWidth > item.pixelHeight ? "wide" : "tall");
        thumbs.push_back(PhotoLibraryUtil::getThumbFileDirectory(*album, item, false));
        auto size = platform::Image::pixelSizeOfFile(thumbs.back());
        ASSERT_TRUE(size) << "each item has its own thumbnail";
        // A thumbnail shared by both items would have the wrong shape for one of them.
        EXPECT_EQ(size->width > size->height, item.pixelWidth > item.pixelHeight) << "and it shows that item";
    }
    EXPECT_NE(thumbs[0], thumbs[1]);
    // A purge that keeps one of them drops only the other's.
    PhotoLibraryUtil::checkSystemALAsetsExists(*album, {items[0]});
    // With equal file names, only the identifier in the cache path can separate the one to keep
    // from the one to drop.
    EXPECT_TRUE(fs::exists(thumbs[0]));
    EXPECT_FALSE(fs::exists(thumbs[1]));
}

TEST_F(LibraryCacheTest, LocalPurgeKeepsOnlyCachesOfExistingItems) {
    const std::string docs = FileUtil::documentDirectory();
    const std::string local = FileOpertion::getLocalThumbnailDirectory();
    // The local purge compares the cache with the documents folder: the album .Trip exists and
    // a.jpg is the only file in it.
    fs::create_directories(docs + "/.Trip");
    { std::ofstream(docs + "/.Trip/a.jpg") << "x"; }
    // Two of these folders have something behind them, a.jpg and the album .Trip. The others
    // belong to a missing file, a missing album or no album name at all.
    for (auto dir : {"/.Trip/a.jpg_thumb", "/.Trip/gone.jpg_thumb", "/.Trip_thumb", "/.Gone/b.jpg_thumb",
                     "/.Gone_thumb", "/_thumb/0123"})
        fs::create_directories(local + dir);
    PhotoLibraryUtil::checkImageFileExists();
    EXPECT_TRUE(fs::exists(local + "/.Trip/a.jpg_thumb"));
    // Unlike the purge of library albums above, this one keeps the poster of an album that still
    // exists.
    EXPECT_TRUE(fs::exists(local + "/.Trip_thumb"));
    for (auto gone : {"/.Trip/gone.jpg_thumb", "/.Gone", "/.Gone_thumb", "/_thumb"})
        EXPECT_FALSE(fs::exists(local + gone)) << gone;
}

TEST_F(LibraryCacheTest, ClearTimesAreStoredOnFirstReading) {
    // Nothing was saved beforehand, so the first reading has to store the time it returns for the
    // second to equal it.
    const auto first = PhotoLibraryUtil::getSystemCacheClearTime();
    EXPECT_EQ(PhotoLibraryUtil::getSystemCacheClearTime(), first);
    // The child time is saved explicitly and must come back unchanged.
    PhotoLibraryUtil::saveClearChildTime(platform::Date(1234));
    EXPECT_EQ(PhotoLibraryUtil::getSystemCacheClearChildTime(), platform::Date(1234));
}
