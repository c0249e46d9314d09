/*
 * Checks that random draws are whole numbers within inclusive bounds, and that integers are
 * scanned from the start of a text with overflow clamped.
 */
#include "Common/Utils/text/NumbericUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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
    // Both bounds must be reachable. With even draws, 600 of them miss a value with a chance below
    // 1 in 10^46.
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(NumbericUtils::rand(5, 5), 5);
    // Reversed bounds give back the first one.
    EXPECT_EQ(NumbericUtils::rand(7, 3), 7);
}

TEST(NumbericUtils, IntegerScanning) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    };
    const Case cases[] = {
        {"42", true, 42},
        {"  -7xyz", true, -7},
        {"+3", true, 3},
        {"abc", false, 99},
        {"", false, 99},
        {"99999999999999999999", true, INT64_MAX},
        {"-99999999999999999999", true, INT64_MIN},
    };
    for (const auto& c : cases) {
        // The 99 shows that a failed scan leaves the output untouched; overflow still reports
        // success.
        int64_t v = 99, w = 99;
        EXPECT_EQ(NumbericUtils::stringToLongLong(v, c.text), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(NumbericUtils::stringToInteger(w, c.text), c.ok) << c.text;
        EXPECT_EQ(w, c.value) << c.text;
    }
}
