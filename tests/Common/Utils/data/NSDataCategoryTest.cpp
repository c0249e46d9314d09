/*
 * Checks that both hex functions write two upper-case digits per byte, leading zeros kept, and
 * empty text for no bytes.
 */
#include "Common/Utils/data/NSDataCategory.h"

#include <gtest/gtest.h>

TEST(NSDataCategory, HexTextBothWays) {
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {{0x0A, 0xFF}, "0AFF"}, {{}, ""}, {{0, 0x7B}, "007B"}};
    for (const auto& [bytes, hex] : cases) {
        EXPECT_EQ(NSDataCategory::stringWithHexBytes(bytes), hex);
        EXPECT_EQ(NSDataCategory::stringWithHexBytes2(bytes), hex);
    }
}
