/*
 * Checks reading numbers, byte ranges and texts at an offset in a byte vector. Numbers are put
 * together lowest byte first, texts run to a zero byte or the end of the data, and an offset or
 * length past the end gives zero or nothing.
 */
#include "Common/Utils/data/DataUtil.h"

#include <gtest/gtest.h>

TEST(DataUtil, NumbersAtOffsetsAreLittleEndian) {
    const std::vector<uint8_t> d{0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80};
    EXPECT_EQ(DataUtil::readShort(d, 0), 513);
    EXPECT_EQ(DataUtil::readInt(d, 2), -1);
    EXPECT_EQ(DataUtil::readLong(d, 2), 0xFFFFFFFFu);
    // Bytes 2 to 9: FF FF FF FF is the low half, 00 00 00 80 the high one.
    EXPECT_EQ(DataUtil::readLongLong(d, 2), 0x80000000FFFFFFFFull);
    EXPECT_EQ(DataUtil::readByte(d, 1, 1), 2);
    EXPECT_EQ(DataUtil::readBytes(d, 1, 2), (std::vector<uint8_t>{0x02, 0xFF}));
    EXPECT_TRUE(DataUtil::readBytes(d, 3, 0).empty());
    EXPECT_EQ(DataUtil::intToNSData(0x04030201), (std::vector<uint8_t>{1, 2, 3, 4}));
    // Reads outside the data answer nothing instead of reading past it.
    EXPECT_EQ(DataUtil::readLongLong(d, 3), 0u);
    EXPECT_EQ(DataUtil::readShort(d, 99), 0);
    EXPECT_TRUE(DataUtil::readBytes(d, 8, 5).empty());
    EXPECT_EQ(DataUtil::readByte(d, 10, 1), 0);
}

TEST(DataUtil, TextsUpToTheZeroByte) {
    // The length 10 keeps the zero byte and what follows; without it the text would stop there.
    const std::string raw = std::string("  hi\n\0rest", 10);
    const std::vector<uint8_t> d(raw.begin(), raw.end());
    EXPECT_EQ(DataUtil::readString(d, 0), "  hi\n");
    EXPECT_EQ(DataUtil::readTrimmedString(d, 0), "hi");
    EXPECT_EQ(DataUtil::readString(d, 6), "rest");
    EXPECT_EQ(DataUtil::readString(d, 99), "");
    EXPECT_EQ(DataUtil::readChar(d, 2, 2), "hi");
    const std::vector<uint8_t> latin1{0x63, 0x61, 0x66, 0xE9};
    EXPECT_EQ(DataUtil::readStringUsingEncoding(latin1, 0, "ISO-8859-1"), "caf\xC3\xA9");
}
