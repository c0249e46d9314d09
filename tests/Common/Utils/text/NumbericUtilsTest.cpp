#include "Common/Utils/text/NumbericUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

TEST(NumbericUtils, WholeNumbersWithinTheBounds) {
    std::set<double> seen;
    for (int i = 0; i < 600; ++i) {
        double v = NumbericUtils::rand(1, 6);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 6);
        EXPECT_EQ(v, std::floor(v));
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(NumbericUtils::rand(5, 5), 5);
    EXPECT_EQ(NumbericUtils::rand(7, 3), 7);
}
