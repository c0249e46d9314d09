// A picture of a view as the screen shows it, and the two background helpers that set a picture
// as a screen's view or as a view's repeated background.
#include <gtest/gtest.h>

#include <memory>

#include "Common/Utils/media/UIImageCategory.h"
#include "Common/Utils/ui/BackgroundViewUtil.h"
#include "Common/Utils/ui/ScreenUtil.h"
#include "Common/Utils/ui/ViewImageUtil.h"
#include "TestContainer.h"
#include "platform/foundation/Device.h"
#include "platform/ui/controllers/ViewController.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/View.h"

namespace ui = platform::ui;
using platform::Color;
using platform::Image;

namespace {

// Allows each channel to differ by less than 0.02, so rounding while drawing does not fail a test:
// 0.99 passes for 1.0, 0.97 does not.
bool near(const Color& a, const Color& b) {
    auto close = [](double x, double y) { return x > y - 0.02 && x < y + 0.02; };
    return close(a.red, b.red) && close(a.green, b.green) && close(a.blue, b.blue) && close(a.alpha, b.alpha);
}

// Copies the image into shared ownership, so a temporary may be passed in. The name stays empty
// because only the pixels matter here.
ui::ImageRef picture(const Image& image) { return {{}, std::make_shared<const Image>(image), image.size(), {}}; }

}  // namespace

TEST(ImageFromView, DrawsTheViewAndItsVisibleSubviewsAtTheScreenScale) {
    TestContainer tc;
    // At scale 2 the 10-point view becomes 20 pixels wide, so every pixel position sampled below
    // is twice its position in points.
    platform::Device::setScreenScale(2);
    const Color blue{0, 0, 1, 1}, green{0, 1, 0, 1};
    // The origin lies away from zero on purpose: the picture has to start at the view's own
    // corner, not at its place in the parent.
    auto root = ui::View::create({100, 100, 10, 10});
    root->setBackgroundColor(Color::redColor());
    auto tile = ui::ImageView::create({5, 0, 5, 5});
    tile->setImage(picture(Image::filled(3, 3, blue)));  // stretched over the tile
    root->addSubview(tile);
    // Covers the whole view and lies above the tile, so if it were drawn despite being hidden, the
    // red and blue samples would turn green.
    auto cover = ui::View::create({0, 0, 10, 10});
    cover->setBackgroundColor(green);
    cover->setHidden(true);
    root->addSubview(cover);
    // Spans points 8 to 18, of which only 8 to 10 lie inside the view. That leaves pixels 16 to 19
    // green, and the picture must not grow beyond 20.
    auto hanging = ui::View::create({8, 8, 10, 10});  // cut at the view's edge
    hanging->setBackgroundColor(green);
    root->addSubview(hanging);
    // Hiding counts for subviews only: the view asked for is drawn even when it is hidden itself.
    root->setHidden(true);

    const Image shot = ViewImageUtil::imageFromView(*root);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelWidth(), 20);
    EXPECT_EQ(shot.pixelHeight(), 20);
    EXPECT_EQ(shot.scale(), 2);
    EXPECT_TRUE(near(shot.pixelAt(2, 2), Color::redColor()));
    // The tile covers points 5 to 10 across and 0 to 5 down, which is pixels 10 to 19 and 0 to 9.
    // This sample and the next are its opposite corners.
    EXPECT_TRUE(near(shot.pixelAt(10, 0), blue));
    EXPECT_TRUE(near(shot.pixelAt(19, 9), blue));
    EXPECT_TRUE(near(shot.pixelAt(9, 12), Color::redColor())) << "the hidden cover is not drawn";
    EXPECT_TRUE(near(shot.pixelAt(17, 17), green));
    EXPECT_TRUE(root->isHidden()) << "the view is left as it was";

    // A view without width has no pixels, so the result is a null image.
    EXPECT_TRUE(ViewImageUtil::imageFromView(*ui::View::create({0, 0, 0, 10})).isNull());
}

TEST(ImageFromView, BackgroundHelpersShowTheBundlePicture) {
    TestContainer tc;
    // Scale 1 makes points and pixels the same, so the 40-point repeat can be sampled as 40
    // pixels.
    platform::Device::setScreenScale(1);
    ui::ViewController screen;
    BackgroundViewUtil::setUIViewBackGround(screen, "Background.png");
    auto shown = std::dynamic_pointer_cast<ui::ImageView>(screen.view());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->image().name, "Background.png");
    EXPECT_EQ(shown->frame(), ScreenUtil::currentBounds());
    EXPECT_TRUE(shown->isUserInteractionEnabled());

    // The 40-point placeholder picture repeated: the same pixel every 40 points, both ways.
    auto view = ui::View::create({0, 0, 100, 90});
    BackgroundViewUtil::setIndexBackGroundColor(*view, "Placeholder.png");
    EXPECT_EQ(view->backgroundPatternImage().name, "Placeholder.png");
    const Image shot = ViewImageUtil::imageFromView(*view);
    const Image tile = UIImageCategory::bundleImageName("Placeholder.png");
    ASSERT_FALSE(shot.isNull());
    ASSERT_FALSE(tile.isNull());
    // Each point lies in the first tile, and adding 40 still stays inside the 100 by 90 view: the
    // largest are 66 across and 70 down.
    for (auto [x, y] : {std::pair{26, 14}, std::pair{10, 30}, std::pair{20, 20}}) {
        EXPECT_TRUE(near(shot.pixelAt(x, y), tile.pixelAt(x, y))) << x << "," << y;
        EXPECT_TRUE(near(shot.pixelAt(x + 40, y), tile.pixelAt(x, y))) << x << "," << y;
        EXPECT_TRUE(near(shot.pixelAt(x, y + 40), tile.pixelAt(x, y))) << x << "," << y;
    }
}
