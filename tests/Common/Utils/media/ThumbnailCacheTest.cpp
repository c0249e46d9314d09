/*
 * Checks the cache of thumbnails and previews against real pictures, videos and folders inside a
 * container made for each test. A source path is turned into a cache path that mirrors its place
 * in Documents; the makers write the small square thumbnail and the screen-sized preview there,
 * and the getters read them back or make them again when they are missing or older than the
 * source. Other tests follow the cache when its item is renamed, moved, copied or deleted, cancel
 * a search halfway and run several makers at once. Expected sizes rest on the screen scale and
 * size that the fixture sets before each test.
 */
#include "Common/Utils/media/UAudioCommonUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Thread.h"

namespace fs = std::filesystem;
using platform::Image;
using U = ThumbnailCache;

PZ_LSAN_IGNORE_MEDIA_LIBRARY_CACHES()

namespace {

// A container on a 3x phone of 375 x 812 points: thumbnails 225 x 225, previews in 1125 x 2436.
struct CacheTest : ::testing::Test {
    // Made before SetUp runs and destroyed after the test body, so the container is there for as
    // long as a test writes files.
    TestContainer tc;
    std::string docs, local;
    void SetUp() override {
        // Sizes in pixels follow from these: 75 points x 3 = 225 for a thumbnail, 375 x 3 = 1125
        // and 812 x 3 = 2436 for the preview's box. The cache file names carry the points, hence
        // _75_75.
        platform::Device::setScreenScale(3);
        platform::Device::setScreenSize({375, 812});
        docs = FileUtil::documentDirectory();
        local = FileUtil::systemPath() + "/LocalThumbnail";
    }
    // Writes a four-coloured picture and returns its full path. The relative path must start with
    // a slash, as it is simply appended to the Documents path.
    std::string picture(const std::string& rel, int w = 400, int h = 300) {
        const std::string path = docs + rel;
        fs::create_directories(fs::path(path).parent_path());
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(fixtures::writeQuadrantPicture(path, w, h));
        return path;
    }
};

}  // namespace

TEST_F(CacheTest, CacheNamesFollowTheRelativePathAndNeverLeaveTheCache) {
    EXPECT_EQ(U::getThumbFileForPath(docs + "/.Trip/IMG.HEIC", false, false),
              local + "/.Trip/IMG.HEIC_thumb/IMG_75_75.jpg");
    EXPECT_EQ(U::getScreenFilePath(docs + "/.Trip/IMG.HEIC", false), local + "/.Trip/IMG.HEIC_thumb/IMG_screen.jpg");
    // A folder's own thumbnail lies beside its mirror directory, not in it. The leading dot does
    // not start an extension, so the whole of .Trip is kept as the name.
    EXPECT_EQ(U::getThumbFileForPath(docs + "/.Trip", false, false), local + "/.Trip_thumb/.Trip_75_75.jpg");
    EXPECT_EQ(U::getThumbMirrorDirectory(docs + "/.Trip"), local + "/.Trip");
    // Only the last extension is dropped from the file name: a.b.jpg gives a.b_75_75.jpg. The
    // second argument chooses the SysThumbnail tree instead of LocalThumbnail.
    EXPECT_EQ(U::getThumbFileForPath(docs + "/Album/a.b.jpg", true, false),
              FileUtil::systemPath() + "/SysThumbnail/Album/a.b.jpg_thumb/a.b_75_75.jpg");
    // a.jpg and a.png of one folder keep separate caches.
    EXPECT_NE(U::getThumbFileDirectory(docs + "/x/a.jpg", false), U::getThumbFileDirectory(docs + "/x/a.png", false));

    // Temporary copies with one name in two folders outside Documents get folders of their own.
    const std::string t1 = U::getThumbFileForPath(tc.home().string() + "/tmp/one/a.jpg", false, false);
    const std::string t2 = U::getThumbFileForPath(tc.home().string() + "/tmp/two/a.jpg", false, false);
    EXPECT_NE(t1, t2);
    for (const std::string& p : {t1, t2}) {
        EXPECT_TRUE(FileUtil::hasPrefix(p, local + "/_thumb")) << p;
        EXPECT_EQ(FileUtil::getFileName(p), "a_75_75.jpg");
    }
    // A path that climbs out of Documents is not allowed to climb out of the cache.
    for (const std::string& odd : {docs + "/a/../../../etc/x.jpg", docs + "/../x.jpg", docs + "/./a/../b.jpg"}) {
        EXPECT_TRUE(FileUtil::hasPrefix(U::getThumbFileForPath(odd, false, false), local)) << odd;
    }
}

TEST_F(CacheTest, PictureGetsASquareThumbnailAndAFittedPreview) {
    // The preview's box is turned to 2436 x 1125 for a wide picture, and the smaller ratio, 1125 /
    // 3000 = 0.375, gives 1500 x 1125.
    const std::string big = picture("/.Trip/big.jpg", 4000, 3000);
    Image preview = U::generateThumbnailAndScreen(big, U::kGenerateBoth);
    EXPECT_EQ(preview.pixelWidth(), 1500);
    EXPECT_EQ(preview.pixelHeight(), 1125);
    Image thumb = Image::contentsOfFile(U::getThumbFileForPath(big, false, false));
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(thumb.pixelWidth(), 225);
    EXPECT_EQ(thumb.pixelHeight(), 225);
    EXPECT_TRUE(U::isHadScreenFilePath(big));
    EXPECT_EQ(Image::contentsOfFile(U::getScreenFilePath(big, false)).pixelWidth(), 1500);

    // Thumbnail only, and a picture smaller than the screen keeps its size as preview.
    const std::string small = picture("/.Trip/small.png", 120, 90);
    // The thumbnail is always filled to 225 x 225, even from 120 x 90, while a preview is never
    // enlarged.
    EXPECT_EQ(U::generateThumbnail(small).pixelWidth(), 225);
    // Has to be asked before generateScreen below, which makes the preview whose absence is
    // checked here.
    EXPECT_FALSE(U::isHadScreenFilePath(small));
    EXPECT_EQ(U::generateScreen(small).pixelWidth(), 120);
}

TEST_F(CacheTest, TurnedCameraPicturesAreWrittenUprightAtTheirDisplayedSize) {
    auto near = [](const platform::Color& a, const platform::Color& b) {
        return std::abs(a.red - b.red) < 0.2 && std::abs(a.green - b.green) < 0.2 && std::abs(a.blue - b.blue) < 0.2;
    };
    const platform::Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    // Stored: red TL, green TR, blue BL, white BR; the corners as the picture is displayed.
    const struct {
        // The orientation tag written into the file; width and height are those of the stored
        // pixels, before any turning.
        int w, h, exif;
        int previewW, previewH;
        platform::Color tl, tr, bl, br;
    } cases[] = {
        {640, 480, 1, 640, 480, red, green, blue, white},
        {640, 480, 6, 480, 640, blue, red, white, green},
        {640, 480, 3, 640, 480, white, blue, green, red},
        {4000, 3000, 6, 1125, 1500, blue, red, white, green},
    };
    // Tag 6 turns the stored picture clockwise, so blue moves from bottom left to top left. 4000 x
    // 3000 is then shown as 3000 x 4000 and fits 1125 x 2436 at 0.375, which gives 1125 x 1500.
    // 640 x 480 is smaller than the screen and just swaps its sides.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " exif " + std::to_string(c.exif));
        // The index of the case in the name gives each picture a cache of its own, so no case can
        // pass on the files of another.
        const std::string path = docs + "/.Cam/t" + std::to_string(&c - cases) + ".jpg";
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_TRUE(fixtures::writeQuadrantPicture(path, c.w, c.h, c.exif));
        U::generateThumbnailAndScreenFromPath(path);
        const Image thumb = Image::contentsOfFile(U::getThumbFileForPath(path, false, false));
        const Image preview = Image::contentsOfFile(U::getScreenFilePath(path, false));
        ASSERT_FALSE(thumb.isNull());
        ASSERT_FALSE(preview.isNull());
        // Upright here means that the pixels themselves were turned: the corner colours below are
        // read without applying any orientation.
        EXPECT_EQ(thumb.orientation(), Image::Orientation::Up);
        EXPECT_EQ(preview.orientation(), Image::Orientation::Up);
        EXPECT_EQ(thumb.pixelWidth(), 225);
        EXPECT_EQ(thumb.pixelHeight(), 225);
        EXPECT_EQ(preview.pixelWidth(), c.previewW);
        EXPECT_EQ(preview.pixelHeight(), c.previewH);
        for (const Image& img : {thumb, preview}) {
            const int w = img.pixelWidth(), h = img.pixelHeight();
            // An eighth of the side in from each corner, column 28 of 225 for the thumbnail, lies
            // well inside a quadrant, away from the borders where scaling and JPEG mix colours.
            EXPECT_TRUE(near(img.pixelAt(w / 8, h / 8), c.tl));
            EXPECT_TRUE(near(img.pixelAt(w - 1 - w / 8, h / 8), c.tr));
            EXPECT_TRUE(near(img.pixelAt(w / 8, h - 1 - h / 8), c.bl));
            EXPECT_TRUE(near(img.pixelAt(w - 1 - w / 8, h - 1 - h / 8), c.br));
        }
    }
}

TEST_F(CacheTest, ExtremeShapesGetTheirThumbnailFromThePictureNotFromASmallerPreview) {
    // Stripes 1 pixel wide: a thumbnail that keeps the picture's own detail shows them; one
    // enlarged from a preview that shrank them first shows only grey.
    auto stripes = [&](const std::string& rel, int w, int h) {
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The stripes run across the long side, the one that a preview has to shrink.
                const bool vertical = w > h;
                const uint8_t v = (vertical ? x : y) % 2 ? 255 : 0;
                std::fill_n(&rgb[(size_t(y) * w + x) * 3], 3, v);
            }
        const std::string path = docs + rel;
        fs::create_directories(fs::path(path).parent_path());
        // PNG keeps each pixel as it is; lossy compression could already blur stripes this thin in
        // the source.
        const std::vector<uint8_t> png = Image::fromPixels(w, h, 3, rgb.data(), size_t(w) * 3).pngData();
        EXPECT_FALSE(png.empty());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return path;
    };
    const struct {
        const char* what;
        int w, h;
        int gType;
    } cases[] = {
        {"a 4000 x 200 panorama, thumbnail and preview", 4000, 200, U::kGenerateBoth},
        {"a 4000 x 200 panorama, thumbnail only", 4000, 200, U::kGenerateThumbnail},
        {"a 150 x 6000 strip, thumbnail and preview", 150, 6000, U::kGenerateBoth},
    };
    // For 4000 x 200 the preview shrinks to 2436 / 4000 = 0.609, about 122 rows high, and a
    // thumbnail made from it would be enlarged from blended stripes. Taken from the picture itself
    // it needs 225 / 200 = 1.125, and no stripe is lost. The 150 x 6000 strip is the same the
    // other way round, with a preview about 61 columns wide.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = stripes("/.Pan/p" + std::to_string(&c - cases) + ".png", c.w, c.h);
        U::generateThumbnailAndScreen(path, c.gType);
        Image thumb = Image::contentsOfFile(U::getThumbFileForPath(path, false, false));
        ASSERT_EQ(thumb.pixelWidth(), 225);
        ASSERT_EQ(thumb.pixelHeight(), 225);
        // Across the stripes through the middle: black and white, not a flat grey.
        double lo = 1, hi = 0;
        // Walks 45 pixels across the stripes, about 40 of them at 1.125, so both black and white
        // must turn up wherever the crop begins.
        for (int i = 90; i < 135; ++i) {
            const double v = c.w > c.h ? thumb.pixelAt(i, 112).red : thumb.pixelAt(112, i).red;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_GT(hi - lo, 0.6) << "lo " << lo << " hi " << hi;
    }
}

TEST_F(CacheTest, VideosGetTheBadgeWithTheirDurationAndUnreadableFilesThePlaceholder) {
    const std::string video = docs + "/.Trip/clip.mp4";
    fs::create_directories(docs + "/.Trip");
    // The last number is the length in seconds: 65 gives the 1:05 looked for in the badge.
    ASSERT_TRUE(fixtures::writeTestVideo(video, 64, 48, 65));
    Image preview = U::generateThumbnailAndScreen(video);
    EXPECT_EQ(preview.pixelWidth(), 64);  // first frame, never enlarged, no badge
    Image thumb = Image::contentsOfFile(U::getThumbFileForPath(video, false, false));
    ASSERT_EQ(thumb.pixelWidth(), 225);
    // The frame's right half is dark; the badge text "1:05" puts white at the bottom right only.
    auto whiteIn = [](const Image& img, int x0, int y0, int x1, int y1) {
        // Counts the pixels from x0, y0 up to but not including x1, y1. Red and blue must both be
        // high, so a pure red, green or blue pixel does not count as white.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (img.pixelAt(x, y).red > 0.8 && img.pixelAt(x, y).blue > 0.8) ++n;
        return n;
    };
    EXPECT_GT(whiteIn(thumb, 150, 180, 225, 225), 10);
    // The same columns higher up hold no white, which shows that the white found above belongs to
    // the badge and not to the frame.
    EXPECT_EQ(whiteIn(thumb, 150, 100, 225, 170), 0);

    // A file that is neither picture nor video is taken for a video without a frame.
    const std::string pdf = docs + "/notes.pdf";
    std::ofstream(pdf) << "%PDF-1.4";
    Image badge = U::generateThumbnail(pdf);
    EXPECT_EQ(badge.pixelWidth(), 225);
    EXPECT_GT(whiteIn(badge, 150, 180, 225, 225), 10);  // the 0:00 text
}

TEST_F(CacheTest, DamagedPictureGetsThePlaceholderAndNoCrash) {
    const std::string bad = docs + "/.Trip/bad.jpg";
    fs::create_directories(docs + "/.Trip");
    // Begins with the bytes a JPEG starts with and goes on as text, so neither the extension nor
    // the first bytes give the damage away.
    std::ofstream(bad, std::ios::binary) << std::string("\xFF\xD8\xFF\xE0 not really a jpeg");
    Image preview = U::generateThumbnailAndScreen(bad);
    Image placeholder = UIImageCategory::bundleImageName("PhotoThumbnail.png");
    ASSERT_FALSE(placeholder.isNull());
    // The placeholder is recognised by its width, taken from the bundled picture instead of a
    // fixed number, so that replacing the picture does not break the test.
    EXPECT_EQ(preview.pixelWidth(), placeholder.pixelWidth());
    Image thumb = U::getThumbnailImage(bad);
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(thumb.pixelWidth(), placeholder.pixelWidth());
    EXPECT_TRUE(U::getThumbnailImage(docs + "/missing.jpg").pixelWidth() > 0);  // placeholder too
}

TEST_F(CacheTest, StaleThumbnailsAreRemadeByModificationTime) {
    const std::string pic = picture("/a.jpg");
    // This first call makes the thumbnail and its folder; without the folder, plant below could
    // not write its file.
    ASSERT_FALSE(U::getThumbnailImage(pic).isNull());
    const std::string thumb = U::getThumbFileForPath(pic, false, false);
    // Plant a recognisable 10 x 10 thumbnail, then move the picture's date around it.
    auto plant = [&] {
        std::ofstream(thumb, std::ios::binary | std::ios::trunc) << [] {
            auto d = Image::filled(10, 10, platform::Color::redColor()).jpegData(0.8);
            return std::string(d.begin(), d.end());
        }();
        // The date is set after writing, because writing gives the file the present time and it
        // would then be newer than any date given to the picture below.
        ASSERT_TRUE(FileUtil::setFileModifiedDate(platform::Date(1'600'000'000), thumb));
    };
    plant();
    ASSERT_TRUE(FileUtil::setFileModifiedDate(platform::Date(1'600'000'000), pic));
    // The width tells which file was served: 10 is the planted one, 225 a new one. A thumbnail is
    // stale only when the picture is strictly newer.
    EXPECT_EQ(U::getThumbnailImage(pic).pixelWidth(), 10);  // equal dates: kept
    ASSERT_TRUE(FileUtil::setFileModifiedDate(platform::Date(1'600'000'100), pic));
    EXPECT_EQ(U::getThumbnailImage(pic).pixelWidth(), 225);  // newer picture: remade
    ASSERT_TRUE(FileUtil::deleteFile(thumb));
    EXPECT_EQ(U::getThumbnailImage(pic).pixelWidth(), 225);  // missing: made
}

TEST_F(CacheTest, CacheFollowsItsItemThroughRenameMoveCopyAndDelete) {
    const std::string a = picture("/.Trip/a.jpg");
    U::generateThumbnailAndScreen(a);
    // Rename in the same folder: the folder and both files take the new name.
    const std::string b = docs + "/.Trip/b.jpg";
    // Called before the item itself is renamed, as for the folder further down. The last argument
    // is false for a move and true for a copy.
    ThumbnailCacheFiles::dealwithThumbnailAndScreenImage(a, b, false);
    fs::rename(a, b);
    EXPECT_FALSE(fs::exists(local + "/.Trip/a.jpg_thumb"));
    EXPECT_TRUE(fs::exists(local + "/.Trip/b.jpg_thumb/b_75_75.jpg"));
    EXPECT_TRUE(fs::exists(local + "/.Trip/b.jpg_thumb/b_screen.jpg"));

    // Moving a folder carries its own thumbnail and the mirror with its children's caches.
    U::getFirstThumbnail(docs + "/.Trip");
    ThumbnailCacheFiles::dealwithThumbnailAndScreenImage(docs + "/.Trip", docs + "/.Other", false);
    fs::rename(docs + "/.Trip", docs + "/.Other");
    EXPECT_TRUE(fs::exists(local + "/.Other/b.jpg_thumb/b_75_75.jpg"));
    EXPECT_TRUE(fs::exists(local + "/.Other_thumb/.Other_75_75.jpg"));
    EXPECT_FALSE(fs::exists(local + "/.Trip"));
    EXPECT_FALSE(fs::exists(local + "/.Trip_thumb"));

    // A copy leaves the source's cache in place.
    ThumbnailCacheFiles::dealwithThumbnailAndScreenImage(docs + "/.Other/b.jpg", docs + "/c.jpg", true);
    // Source and copy must both have their thumbnail now, the copy's under its own name.
    EXPECT_TRUE(fs::exists(local + "/.Other/b.jpg_thumb/b_75_75.jpg"));
    EXPECT_TRUE(fs::exists(local + "/c.jpg_thumb/c_75_75.jpg"));

    // Deleting a folder takes its cache folder and its mirror.
    ThumbnailCacheFiles::removeThumbAndScreenImage(docs + "/.Other");
    EXPECT_FALSE(fs::exists(local + "/.Other"));
    EXPECT_FALSE(fs::exists(local + "/.Other_thumb"));
    // The copy made earlier lies outside .Other and must survive its removal.
    EXPECT_TRUE(fs::exists(local + "/c.jpg_thumb"));
    ThumbnailCacheFiles::removeFileImageLocalCache();
    EXPECT_FALSE(fs::exists(local));
}

TEST_F(CacheTest, FolderThumbnailIsACopyOfTheFirstItemsOrThePlaceholder) {
    // A folder whose only file, one level down, is a text has no picture to show, so the album
    // placeholder stands in for it.
    fs::create_directories(docs + "/.Empty/sub");
    std::ofstream(docs + "/.Empty/sub/readme.txt") << "x";
    Image empty = U::getFirstThumbnail(docs + "/.Empty");
    EXPECT_EQ(empty.pixelWidth(), UIImageCategory::bundleImageName("AlbumThumbnail.png").pixelWidth());

    const std::string deep = picture("/.Album/sub/z.jpg");
    picture("/.Album/sub/y.png");
    // y.png comes before z.jpg although it was written later: the name decides, not the date, and
    // the search goes down into folders.
    EXPECT_EQ(U::getFolderFirstPicPath(docs + "/.Album"), docs + "/.Album/sub/y.png");
    U::generateThumbnail(docs + "/.Album/sub/y.png");
    U::getFirstThumbnail(docs + "/.Album");
    const std::string folderThumb = U::getThumbFileForPath(docs + "/.Album", false, false);
    // Equal bytes show that the picture's thumbnail file was copied as it is and not decoded and
    // compressed again.
    EXPECT_EQ(fixtures::readText(folderThumb),
              fixtures::readText(U::getThumbFileForPath(docs + "/.Album/sub/y.png", false, false)));
    EXPECT_EQ(U::getFirstThumbnail(docs + "/.Album").pixelWidth(), 225);
}

// A search for a folder's first picture ends at its next folder once its job is cancelled (the
// album list that asked is gone): it answers none, and the folder's thumbnail is not written from it.
TEST_F(CacheTest, TheFirstPictureSearchEndsAtItsNextFolderOnceItsJobIsCancelled) {
    // The empty folders keep the search busy before it reaches the one with the picture: .Deep and
    // two of them make the three reads after which the hook cancels.
    for (int i = 0; i < 5; ++i) fs::create_directories(docs + "/.Deep/a" + std::to_string(i));
    picture("/.Deep/b/z.jpg");
    std::vector<std::string> read;
    U::setFolderSearchHookForTesting([&read](const std::string& folder) {
        read.push_back(folder);
        // The hook runs on the thread that searches, so the current thread here is the job itself.
        if (read.size() == 3) platform::Thread::current()->cancel();
    });
    // Starts as something no search returns, so that the empty answer below must have come from
    // the cancelled search.
    std::string first = "?";
    Image folderThumb;
    {
        platform::JobOwner jobs;  // ends the job before what it uses goes
        auto job = jobs.start(
            [&] {
                first = U::getFolderFirstPicPath(docs + "/.Deep");
                // Runs in the job already cancelled. The count of three below covers this call
                // too, so it may not read a single further folder.
                folderThumb = U::getFirstThumbnail(docs + "/.Deep");
            },
            "cover search");
        ASSERT_TRUE(job->waitUntilFinished(60));
    }
    // The hook outlives this scope and holds a reference to read, so it is taken out before the
    // search at the end and before the test returns.
    U::setFolderSearchHookForTesting({});
    EXPECT_EQ(first, "");
    EXPECT_EQ(read.size(), 3u) << "folders read after the cancel";
    EXPECT_FALSE(folderThumb);
    EXPECT_FALSE(fs::exists(U::getThumbFileForPath(docs + "/.Deep", false, false)));
    // Asked again by a job that goes on, it finds the picture.
    EXPECT_EQ(U::getFolderFirstPicPath(docs + "/.Deep"), docs + "/.Deep/b/z.jpg");
}

TEST_F(CacheTest, ConcurrentMakersNeverLetAReaderSeeHalfAFile) {
    const std::string pic = picture("/race.jpg", 1200, 900);
    const std::string thumb = U::getThumbFileForPath(pic, false, true);
    // The threads only count through atomics; the checks are made on the main thread once all of
    // them have ended.
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> makers;
    for (int i = 0; i < 4; ++i)
        makers.emplace_back([&] {
            for (int k = 0; k < 5; ++k) U::generateThumbnailAndScreen(pic);
        });
    std::thread reader([&] {
        while (!done) {
            // A file caught half written would exist and yet fail to load, which is the one thing
            // counted as bad.
            if (fs::exists(thumb) && Image::contentsOfFile(thumb).isNull()) ++bad;
        }
    });
    // The makers are joined before done is set, so the reader keeps looking for as long as
    // anything is being written.
    for (auto& t : makers) t.join();
    done = true;
    reader.join();
    EXPECT_EQ(bad, 0);
    // No temporary files are left behind.
    int files = 0;
    for (auto& e : fs::directory_iterator(fs::path(thumb).parent_path())) files += e.is_regular_file();
    // The thumbnail and the preview, and nothing else.
    EXPECT_EQ(files, 2);
}

TEST(UAudioCommonUtilTypes, MediaSetsAndVideoTest) {
    EXPECT_EQ(UAudioCommonUtil::supportFileTypes().size(), 13u);
    // Whatever is not a known picture counts as a video, even a document or a name without an
    // extension. This fits the badge with 0:00 that a PDF gets above.
    const std::pair<const char*, bool> video[] = {
        {"a.MP4", true}, {"a.jpg", false}, {"a.HEIC", false}, {"notes.pdf", true}, {"noext", true}};
    for (auto [p, v] : video) EXPECT_EQ(UAudioCommonUtil::isVideo(p), v) << p;
    // Unlike isVideo, this one turns down a type it does not know: notes.pdf is a video there and
    // unsupported here. Capital letters in the extension make no difference.
    EXPECT_TRUE(UAudioCommonUtil::isSupportPhotoOrVideo("/x/A.TIF"));
    EXPECT_FALSE(UAudioCommonUtil::isSupportPhotoOrVideo("/x/notes.pdf"));
}
