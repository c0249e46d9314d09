/*
 * Checks how pictures are found by name in the bundle and how they are reshaped. The first test
 * changes the screen scale and expects the matching variant each time; the second sends one opaque
 * 40 x 20 picture through the shape functions and reads back sizes and alpha values.
 */
#include "Common/Utils/media/UIImageCategory.h"

#include <gtest/gtest.h>

#include "TestContainer.h"
#include "platform/foundation/Device.h"

using platform::Image;

TEST(UIImageCategoryBundle, PicturesByNameTakeTheScaleVariantOfTheScreen) {
    TestContainer tc;
    const std::pair<double, double> scales[] = {{1, 1}, {2, 2}, {3, 3}};
    for (auto [screen, expected] : scales) {
        platform::Device::setScreenScale(screen);
        for (const char* name : {"PhotoThumbnail.png", "PhotoThumbnail"}) {
            Image img = UIImageCategory::bundleImageName(name);
            ASSERT_FALSE(img.isNull()) << name << " " << screen;
            EXPECT_EQ(img.scale(), expected) << name;
            EXPECT_EQ(img.size().width, 75) << name;  // points, whatever the scale
        }
    }
    // Names that are empty, absolute, unknown or climb out of the folder give a null image.
    for (const char* bad : {"", "../FileBundle/pdf.png", "/etc/passwd", "no_such_picture.png", "a/../../x.png"})
        EXPECT_TRUE(UIImageCategory::bundleImageName(bad).isNull()) << bad;
}

TEST(UIImageCategoryShapes, BorderCornersAndForcedSize) {
    Image red = Image::filled(40, 20, platform::Color::redColor());
    Image bordered = UIImageCategory::transparentBorderImage(red, 3);
    // 40 pixels plus a border of 3 on both sides make 46.
    EXPECT_EQ(bordered.pixelWidth(), 46);
    EXPECT_EQ(bordered.pixelAt(1, 1).alpha, 0.0);
    EXPECT_EQ(bordered.pixelAt(20, 10).alpha, 1.0);
    Image rounded = UIImageCategory::roundedCornerImage(red, 8, 0);
    EXPECT_EQ(rounded.pixelAt(0, 0).alpha, 0.0);
    EXPECT_GT(rounded.pixelAt(20, 10).alpha, 0.9);
    Image thumb = UIImageCategory::thumbnailImage(red, 16, 2, 4, 3);
    // Never larger than the edge plus the border on both sides.
    ASSERT_FALSE(thumb.isNull());
    // An edge of 16 plus a border of 2 on both sides.
    EXPECT_EQ(thumb.pixelWidth(), 20);
    EXPECT_LE(thumb.pixelHeight(), 20);
    Image forced = UIImageCategory::imageForceToSize(red, {7, 50});
    EXPECT_EQ(forced.pixelWidth(), 7);
    EXPECT_EQ(forced.pixelHeight(), 50);
    // JPEG stores no alpha, so the round trip yields an opaque picture to which imageWithAlpha
    // must add the channel.
    EXPECT_FALSE(UIImageCategory::hasAlpha(Image::withData(red.jpegData(0.8))));
    EXPECT_TRUE(UIImageCategory::hasAlpha(UIImageCategory::imageWithAlpha(Image::withData(red.jpegData(0.8)))));
    EXPECT_TRUE(UIImageCategory::rotate(red, 0).isNull());
    // Orientation 3 swaps the sides: the old height of 20 becomes the width.
    EXPECT_EQ(UIImageCategory::rotate(red, 3).pixelWidth(), 20);
}
