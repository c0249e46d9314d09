/*
 * Checks that components of 0 to 255 are divided by 255, so 51 gives 0.2, and alpha defaults to 1.
 */
#include "Common/Utils/ui/ColorUtils.h"

#include <gtest/gtest.h>

TEST(ColorUtils, ComponentsOver255) {
    auto c = ColorUtils::colorFromRGB(255, 0, 51, 0.5);
    EXPECT_DOUBLE_EQ(c.red, 1.0);
    EXPECT_DOUBLE_EQ(c.green, 0.0);
    EXPECT_DOUBLE_EQ(c.blue, 0.2);
    EXPECT_DOUBLE_EQ(c.alpha, 0.5);
    EXPECT_DOUBLE_EQ(ColorUtils::colorFromRGB(1, 2, 3).alpha, 1.0);
}
