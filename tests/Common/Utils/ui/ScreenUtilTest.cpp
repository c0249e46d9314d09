// ScreenUtilTest.cpp — screen sizes and the bounds of the current orientation.
#include <gtest/gtest.h>

#include "Common/Utils/ui/ScreenUtil.h"
#include "UITestEnvironment.h"
#include "platform/foundation/Device.h"

using namespace platform;
using namespace platform::ui;

using ScreenUtilTest = UITestEnvironment;

TEST_F(ScreenUtilTest, BoundsFollowTheInterfaceOrientation) {
    Device::setScreenSize({375, 667});
    Device::setScreenScale(2);
    // Real size is points times scale: 375 x 2 = 750 and 667 x 2 = 1334.
    EXPECT_EQ(ScreenUtil::screenRealSize(), (Size{750, 1334}));
    EXPECT_EQ(ScreenUtil::currentBounds(), Rect(0, 0, 375, 667));
    // The screen size still reads as portrait, so the sides have to be swapped to match the
    // landscape interface.
    Application::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
    EXPECT_EQ(ScreenUtil::currentBounds(), Rect(0, 0, 667, 375)) << "portrait bounds turned";
    // Now the size itself is already landscape; swapping it again would wrongly give 375 by 667.
    Device::setScreenSize({667, 375});
    EXPECT_EQ(ScreenUtil::currentBounds(), Rect(0, 0, 667, 375)) << "landscape bounds kept";
}

TEST_F(ScreenUtilTest, HeightClasses) {
    struct Case {
        ScreenSize size;
        bool five, six, plus;
    };
    // The third row is a screen lying on its side: its height is only 375, yet it counts as 667,
    // so the longer side decides. At 667 it reaches the second class but not the third.
    const Case cases[] = {{{320, 480}, false, false, false},
                          {{320, 568}, true, false, false},
                          {{667, 375}, true, true, false},
                          {{414, 736}, true, true, true}};
    for (auto& c : cases) {
        Device::setScreenSize(c.size);
        EXPECT_EQ(ScreenUtil::isGreaterThanOrEqualHeightIPhone5(), c.five) << c.size.height;
        EXPECT_EQ(ScreenUtil::isGreaterThanOrEqualHeightIPhone6(), c.six) << c.size.height;
        EXPECT_EQ(ScreenUtil::isGreaterThanOrEqualHeightIPhone6Plus(), c.plus) << c.size.height;
    }
}
