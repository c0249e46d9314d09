/*
 * Checks that reversing sections flips both their order and the items inside each: {{1, 2}, {3}}
 * becomes {{3}, {2, 1}}.
 */
#include "Common/Utils/data/ArrayUtils.h"

#include <gtest/gtest.h>

TEST(ArrayUtils, ReversesArraysAndSections) {
    EXPECT_EQ(ArrayUtils::reverseArray(std::vector<int>{1, 2, 3}), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(ArrayUtils::reverseSectionsArray(std::vector<std::vector<int>>{{1, 2}, {3}}),
              (std::vector<std::vector<int>>{{3}, {2, 1}}));
    EXPECT_TRUE(ArrayUtils::reverseSectionsArray(std::vector<std::vector<int>>{}).empty());
}
