/*
 * Checks the picture helpers that crop, fit, turn and badge pictures, by asking for results whose
 * size and corner colours can be worked out beforehand. A four-coloured picture, written to a
 * temporary file and read back, shows which corner went where; plain one-colour pictures serve
 * where the size or the place of a badge matters. Sizes are compared exactly and colours with a
 * tolerance, as scaling blends neighbouring pixels. The badge test alone sets a screen scale,
 * because the place of its text depends on it.
 */
#include "Common/Utils/media/ImageUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "Common/Utils/media/UIImageCategory.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "platform/foundation/Device.h"

using platform::Color;
using platform::Image;
using platform::Size;

namespace {
// Compares red, green and blue each on its own and leaves alpha out, so a test that cares about
// transparency has to check alpha itself.
bool nearColour(const Color& a, const Color& b, double tol = 0.2) {
    return std::abs(a.red - b.red) <= tol && std::abs(a.green - b.green) <= tol && std::abs(a.blue - b.blue) <= tol;
}
// Stored quadrants: red TL, green TR, blue BL, white BR.
Image quadrants(int w, int h) {
    // The process id and the size in the name keep test processes running side by side from
    // overwriting each other's picture.
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("pz-imageutil-" + std::to_string(::getpid()) + "-" + std::to_string(w) + "x" + std::to_string(h) + ".png"))
            .string();
    EXPECT_TRUE(fixtures::writeQuadrantPicture(path, w, h));
    Image img = Image::contentsOfFile(path);
    std::remove(path.c_str());
    return img;
}
}  // namespace

TEST(ImageUtilCropFill, ResultIsExactlyTheTargetAndCutsTheOverflowEvenly) {
    // The larger of the two ratios fills the target. 400 x 300 into 150 x 150 takes 0.5, gives 200
    // x 150 and loses 25 columns on each side; into 120 x 30 it takes 0.3, gives 120 x 90 and
    // loses 30 rows above and below. 60 x 40 has to be enlarged.
    struct Case {
        int w, h;
        Size target;
    } cases[] = {{400, 300, {150, 150}}, {4000, 3000, {225, 225}}, {300, 400, {150, 150}},
                 {100, 100, {100, 100}}, {60, 40, {225, 225}},     {400, 300, {120, 30}}};
    for (const Case& c : cases) {
        Image out = ImageUtil::imageByScalingAndCroppingForSize(quadrants(c.w, c.h), c.target);
        ASSERT_FALSE(out.isNull()) << c.w;
        EXPECT_EQ(out.pixelWidth(), c.target.width) << c.w << "x" << c.h;
        EXPECT_EQ(out.pixelHeight(), c.target.height) << c.w << "x" << c.h;
        EXPECT_EQ(out.scale(), 1.0);
        // Cut evenly: the picture's centre stays at the centre, so every quadrant keeps a corner.
        const int w = out.pixelWidth(), h = out.pixelHeight();
        // Sampled a little inside the corners, away from blending at the edge.
        EXPECT_TRUE(nearColour(out.pixelAt(2, 2), Color{1, 0, 0, 1})) << c.w;
        EXPECT_TRUE(nearColour(out.pixelAt(w - 3, h - 3), Color{1, 1, 1, 1})) << c.w;
        EXPECT_EQ(out.pixelAt(w / 2, h / 2).alpha, 1.0);  // filled, no transparent band
    }
    EXPECT_TRUE(ImageUtil::imageByScalingAndCroppingForSize(Image(), {10, 10}).isNull());
}

TEST(ImageUtilFit, NeverEnlargesAndTurnsTheBoxToThePicture) {
    Image small = Image::filled(640, 480, Color::redColor());
    Image same = ImageUtil::resizedImage(small, {750, 1334});
    // Comparing addresses proves that no copy was made, which equal pixels would not.
    EXPECT_EQ(&same.vipsImage(), &small.vipsImage());  // the very same picture
    Image exact = Image::filled(1334, 750, Color::redColor());
    EXPECT_EQ(&ImageUtil::resizedImage(exact, {750, 1334}).vipsImage(), &exact.vipsImage());

    // The box is turned to the picture's direction and the smaller ratio wins: 3000 x 2000 in 750
    // x 1334 uses 1334 x 750 and 0.375, so 1125 x 750. 2000 x 3000 in 1125 x 2436 uses 0.5625, and
    // its height of 1687.5 becomes 1688.
    struct Case {
        int w, h;
        Size box;
        int ew, eh;
    } cases[] = {{3000, 2000, {750, 1334}, 1125, 750},
                 {3000, 2000, {1125, 750}, 1125, 750},
                 {2000, 3000, {1125, 2436}, 1125, 1688},
                 {4000, 3000, {1125, 2436}, 1500, 1125},
                 {1000, 1000, {750, 1334}, 750, 750}};
    for (const Case& c : cases) {
        Image out = ImageUtil::resizedImage(Image::filled(c.w, c.h, Color::redColor()), c.box);
        EXPECT_EQ(out.pixelWidth(), c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(out.pixelHeight(), c.eh) << c.w << "x" << c.h;
    }
}

TEST(ImageUtilFit, FillModeSizeNeverExceedsTheTurnedBox) {
    const Size boxes[] = {{225, 225}, {1125, 2436}, {750, 1334}, {100, 37}};
    const std::pair<int, int> pictures[] = {{4000, 3000}, {3024, 4032}, {10, 900}, {900, 10}, {333, 333}};
    for (Size box : boxes) {
        for (auto [w, h] : pictures) {
            auto s = UIImageCategory::newSizeForPictureSize(Size{double(w), double(h)}, 2, box);
            ASSERT_TRUE(s.has_value());
            // Long side is held against long side and short against short, so the check is the
            // same whichever way the picture lies.
            const double big = std::max(box.width, box.height), little = std::min(box.width, box.height);
            EXPECT_LE(std::max(s->width, s->height), big) << w << "x" << h;
            EXPECT_LE(std::min(s->width, s->height), little) << w << "x" << h;
        }
    }
    // A mode the function does not know gives no size rather than a guessed one.
    EXPECT_FALSE(UIImageCategory::newSizeForPictureSize(Size{10, 10}, 7, Size{5, 5}).has_value());
}

TEST(ImageUtilOrientation, TurnedPictureResizesUprightAndTransposedFlagsFollowTheOrientation) {
    // Stored 200 x 100 and shown turned by a quarter, so the picture counts as 100 x 200 for
    // whoever resizes it.
    Image stored = quadrants(200, 100).withOrientation(Image::Orientation::Right);
    EXPECT_TRUE(ImageUtil::isTransepose(stored));
    Image out = UIImageCategory::resizedImage(stored, {100, 200}, 3);
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.orientation(), Image::Orientation::Up);
    EXPECT_EQ(out.pixelWidth(), 100);
    EXPECT_EQ(out.pixelHeight(), 200);
    // Turned clockwise: the stored bottom-left (blue) is now the top-left.
    EXPECT_TRUE(nearColour(out.pixelAt(5, 5), Color{0, 0, 1, 1}));

    // Stored 80 x 40, the picture comes out 40 x 80, which is why row 76 below is near its bottom.
    Image fixed = ImageUtil::fixOrientation(quadrants(80, 40).withOrientation(Image::Orientation::LeftMirrored));
    EXPECT_EQ(fixed.orientation(), Image::Orientation::Up);
    EXPECT_EQ(fixed.pixelWidth(), 40);
    EXPECT_TRUE(nearColour(fixed.pixelAt(3, 3), Color{1, 0, 0, 1}));   // a transpose keeps the top-left
    EXPECT_TRUE(nearColour(fixed.pixelAt(3, 76), Color{0, 1, 0, 1}));  // and swaps the other two
    // Of the eight orientation values these four swap width and height; the other four keep them.
    for (int o : {2, 3, 6, 7}) EXPECT_TRUE(ImageUtil::isTransepose(stored.withOrientation(Image::Orientation(o))));
    for (int o : {0, 1, 4, 5}) EXPECT_FALSE(ImageUtil::isTransepose(stored.withOrientation(Image::Orientation(o))));
}

TEST(ImageUtilBadge, BadgeNeverHangsBelowTheBottomAndTextIsOptional) {
    TestContainer tc;
    platform::Device::setScreenScale(2);
    Image base = Image::filled(100, 50, Color::blackColor());
    Image badge = Image::filled(100, 20, Color{0, 1, 0, 1});
    // 40 + 20 rows would end at 60 in a picture 50 high, so the badge starts at 50 - 20 = 30
    // instead.
    Image out = ImageUtil::combinationImage(base, badge, 40, "");
    ASSERT_EQ(out.pixelHeight(), 50);
    EXPECT_TRUE(nearColour(out.pixelAt(5, 31), Color{0, 1, 0, 1}));  // moved up to 30
    EXPECT_TRUE(nearColour(out.pixelAt(5, 28), Color::blackColor()));

    Image top = ImageUtil::combinationImage(base, badge, 0, "");
    EXPECT_TRUE(nearColour(top.pixelAt(5, 5), Color{0, 1, 0, 1}));
    EXPECT_TRUE(nearColour(top.pixelAt(5, 25), Color::blackColor()));

    // The text lies right of 30 x scale over the badge, white.
    Image text = ImageUtil::combinationImage(base, Image::filled(100, 30, Color::blackColor()), 20,
                                             "a very long duration text that cannot fit");
    // Base and badge are both black, so a bright pixel can come from the text alone. At scale 2
    // the text starts at column 60, and anything lit before it is counted in left.
    int lit = 0, left = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            if (text.pixelAt(x, y).red > 0.5) (x < 60 ? left : lit)++;
    EXPECT_GT(lit, 5);
    EXPECT_EQ(left, 0);
    EXPECT_TRUE(ImageUtil::combinationImage(Image(), badge, 0, "x").isNull());
}
