#include "archive/core/MinizipStream.h"

#include <fcntl.h>
#include <minizip/ioapi.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "TestContainer.h"
#include "platform/foundation/FileDescriptor.h"

using platform::FileDescriptor;

// Appends in pieces of every size around the buffer's, with headers patched afterwards as minizip
// does, then reads back at random places: the file and the reads match a plain copy in memory.
TEST(MinizipStream, WritesPatchesAndReadsMatchTheBytes) {
    TestContainer c;
    const std::string path = (c.home() / "stream.bin").string();
    std::mt19937 random(7);
    std::string expected;
    {
        FileDescriptor fd = FileDescriptor::open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_TRUE(fd);
        MinizipStream stream(fd.get());
        for (size_t size : {1u, 4u, 30u, 65535u, 65536u, 65537u, 200000u, 7u, 131072u, 3u}) {
            const uint64_t header = stream.tell();
            ASSERT_EQ(stream.write("HDR!", 4), 4u);
            std::string data(size, '\0');
            for (char& ch : data) ch = static_cast<char>(random());
            ASSERT_EQ(stream.write(data.data(), data.size()), data.size());
            const uint64_t end = stream.tell();
            // Back to the header to fill in what is known only now, then on at the end.
            ASSERT_TRUE(stream.seek(static_cast<int64_t>(header), ZLIB_FILEFUNC_SEEK_SET));
            ASSERT_EQ(stream.write("DONE", 4), 4u);
            ASSERT_TRUE(stream.seek(0, ZLIB_FILEFUNC_SEEK_END));
            ASSERT_EQ(stream.tell(), end);
            expected += "DONE" + data;
        }
        ASSERT_TRUE(stream.flush());
        EXPECT_FALSE(stream.failed());
    }
    FileDescriptor fd = FileDescriptor::open(path, O_RDONLY);
    ASSERT_EQ(fd.readToEnd().value_or(""), expected);

    MinizipStream reader(fd.get());
    ASSERT_TRUE(reader.seek(0, ZLIB_FILEFUNC_SEEK_END));
    EXPECT_EQ(reader.tell(), expected.size());
    for (int i = 0; i < 300; ++i) {
        const size_t at = random() % expected.size();
        const size_t size = i % 10 == 0 ? 70000 + random() % 70000 : random() % 40;
        ASSERT_TRUE(reader.seek(static_cast<int64_t>(at), ZLIB_FILEFUNC_SEEK_SET));
        std::string got(size, '\0');
        const size_t n = reader.read(got.data(), size);
        ASSERT_EQ(n, std::min(size, expected.size() - at)) << at << "+" << size;
        got.resize(n);
        ASSERT_EQ(got, expected.substr(at, n)) << at << "+" << size;
        ASSERT_TRUE(reader.seek(-static_cast<int64_t>(n), ZLIB_FILEFUNC_SEEK_CUR));
        EXPECT_EQ(reader.tell(), at);
    }
    EXPECT_FALSE(reader.seek(-1, ZLIB_FILEFUNC_SEEK_SET));
    EXPECT_FALSE(reader.failed());
}

// Reading entries one after the other, minizip alternates between the central directory at the end
// of the file and the entries' data at the front. Both places stay buffered: walking them in step
// reads each through once, and the bytes match; a write in between is seen by the next read.
TEST(MinizipStream, AlternatingBetweenTwoPlacesReadsEachOnce) {
    TestContainer c;
    const std::string path = (c.home() / "two-places.bin").string();
    std::string expected(600000, '\0');
    std::mt19937 random(11);
    for (char& ch : expected) ch = static_cast<char>(random());
    FileDescriptor fd = FileDescriptor::open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_TRUE(fd);
    ASSERT_TRUE(fd.writeAll(expected.data(), expected.size()));

    MinizipStream stream(fd.get());
    const size_t front = 1000, back = 500000, step = 46, steps = 2000;  // 92,000 bytes in each place
    for (size_t i = 0; i < steps; ++i)
        for (size_t at : {back + i * step, front + i * step}) {
            ASSERT_TRUE(stream.seek(static_cast<int64_t>(at), ZLIB_FILEFUNC_SEEK_SET));
            std::string got(step, '\0');
            ASSERT_EQ(stream.read(got.data(), step), step);
            ASSERT_EQ(got, expected.substr(at, step)) << at;
        }
    // Two 64 KiB windows cover 92,000 bytes of each place in two reads each.
    EXPECT_EQ(stream.fileReads(), 4u);

    ASSERT_TRUE(stream.seek(static_cast<int64_t>(back), ZLIB_FILEFUNC_SEEK_SET));
    ASSERT_EQ(stream.write("NEW!", 4), 4u);
    ASSERT_TRUE(stream.flush());
    for (size_t at : {front, back}) {
        ASSERT_TRUE(stream.seek(static_cast<int64_t>(at), ZLIB_FILEFUNC_SEEK_SET));
        std::string got(8, '\0');
        ASSERT_EQ(stream.read(got.data(), 8), 8u);
        EXPECT_EQ(got, at == back ? "NEW!" + expected.substr(back + 4, 4) : expected.substr(at, 8)) << at;
    }
    EXPECT_FALSE(stream.failed());
}
