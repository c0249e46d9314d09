// ControlUtilTest.cpp — buttons, bar items, skin paths and the tap gesture helper.
#include <gtest/gtest.h>

#include "Common/Utils/ui/ControlUtil.h"
#include "UITestEnvironment.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/views/View.h"

using namespace platform;
using namespace platform::ui;

using ControlUtilTest = UITestEnvironment;

TEST_F(ControlUtilTest, ButtonsSendTheirActionOnTouchUpInside) {
    // One counter serves all the buttons here, so the expected values add up: 1, then 2, then 3.
    int fired = 0;
    auto b = ControlUtil::newButtonWithTitle(
        "Login", [&] { ++fired; }, {0, 0, 200, 43}, "whiteButton.png", "", true);
    EXPECT_EQ(b->titleColor(), Color::blackColor());
    EXPECT_EQ(b->backgroundImage().name, "whiteButton.png");
    EXPECT_EQ(b->backgroundImage().capInsets.left, 12);
    EXPECT_TRUE(b->backgroundImage(StateHighlighted).name == "whiteButton.png") << "no pressed picture: the normal one";
    b->touchUpInside();
    EXPECT_EQ(fired, 1);

    // The size {40, 30} is used twice: its width becomes the item's width, and the whole becomes
    // the inner button's frame at the origin. Tapping the item must reach the same action as the
    // button.
    auto key = ControlUtil::createCustomBarButtonTitle("Tab", [&] { ++fired; }, {40, 30});
    auto button = std::dynamic_pointer_cast<Button>(key->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->stringTag(), "Tab");
    EXPECT_EQ(key->width(), 40);
    EXPECT_EQ(button->frame(), Rect(0, 0, 40, 30));
    EXPECT_TRUE(key->tap());
    EXPECT_EQ(fired, 2);

    auto done = ControlUtil::createSystemBarButtonItem(SystemItem::Done, [&] { ++fired; });
    EXPECT_EQ(done->describe(), "[Done]");
    done->tap();
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(ControlUtil::createSpaceItem()->isFlexibleSpace());
    // A spacer has no action to run, so its tap reports false.
    EXPECT_FALSE(ControlUtil::createFixedSpaceItem()->tap());
}

TEST_F(ControlUtilTest, SkinPaths) {
    // Without a number the skin folder is 0; a number given replaces it.
    EXPECT_EQ(ControlUtil::imageSkinPath("nav_bar.png"), "Skin/0/nav_bar.png");
    EXPECT_EQ(ControlUtil::imageSkinPath("nav_bar.png", 3), "Skin/3/nav_bar.png");
    EXPECT_EQ(ControlUtil::imageSkin("nav_bar.png").name, "Skin/0/nav_bar.png");
}

TEST_F(ControlUtilTest, TapGestureIsAddedOnce) {
    auto v = View::create({0, 0, 10, 10});
    // Interaction starts switched off so that the later check proves the helper switched it on.
    v->setUserInteractionEnabled(false);
    int first = 0, second = 0;
    ControlUtil::addControlWithTapGesture(v, [&] { ++first; });
    // The first action wins: this second call leaves the one recognizer as it is, so the tap below
    // raises only the first counter.
    ControlUtil::addControlWithTapGesture(v, [&] { ++second; });
    ASSERT_EQ(v->gestureRecognizers().size(), 1u) << "not even for another action";
    EXPECT_TRUE(v->isUserInteractionEnabled());
    std::static_pointer_cast<TapGestureRecognizer>(v->gestureRecognizers()[0])->tap();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}
