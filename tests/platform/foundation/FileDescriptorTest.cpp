// The owned descriptor: closed once whatever happens, moved without closing, errors as errno.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "TestContainer.h"
#include "platform/foundation/FileDescriptor.h"

using platform::Error;
using platform::FileDescriptor;

namespace {
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }
}  // namespace

TEST(FileDescriptor, OwnsMovesAndClosesExactlyOnce) {
    TestContainer container;
    const std::string path = (container.home() / "f.txt").string();
    int raw;
    {
        Error error;
        FileDescriptor fd = FileDescriptor::open(path, O_WRONLY | O_CREAT | O_EXCL, 0600, &error);
        ASSERT_TRUE(fd) << error.localizedDescription();
        raw = fd.get();
        EXPECT_TRUE(::fcntl(raw, F_GETFD) & FD_CLOEXEC) << "never inherited by a child";
        ASSERT_TRUE(fd.writeAll("hello"));
        FileDescriptor moved = std::move(fd);
        EXPECT_FALSE(fd.valid());
        EXPECT_EQ(moved.get(), raw);
        EXPECT_TRUE(isOpen(raw)) << "moving does not close";
    }
    EXPECT_FALSE(isOpen(raw)) << "the last owner closed it";

    struct Case {
        const char* name;
        int flags;
        int errnoExpected;  // 0: opens
    };
    const Case cases[] = {
        {"f.txt", O_RDONLY, 0},
        {"missing.txt", O_RDONLY, ENOENT},
        {"f.txt", O_WRONLY | O_CREAT | O_EXCL, EEXIST},
        {"f.txt", O_RDONLY | O_DIRECTORY, ENOTDIR},
    };
    FileDescriptor dir = FileDescriptor::openDirectory(container.home().string());
    ASSERT_TRUE(dir);
    for (const auto& c : cases) {
        Error error;
        FileDescriptor fd = FileDescriptor::openAt(dir.get(), c.name, c.flags, 0600, &error);
        EXPECT_EQ(fd.valid(), c.errnoExpected == 0) << c.name;
        if (c.errnoExpected) {
            EXPECT_EQ(error.domain, Error::kPOSIXDomain);
            EXPECT_EQ(error.code, c.errnoExpected) << c.name;
        } else {
            EXPECT_EQ(fd.readToEnd(), "hello");
        }
    }

    FileDescriptor reader = FileDescriptor::open(path, O_RDONLY);
    EXPECT_EQ(reader.readToEnd(4), std::nullopt) << "more than the limit";
    const int released = reader.release();
    EXPECT_FALSE(reader.valid());
    EXPECT_TRUE(isOpen(released));
    FileDescriptor again(released);
    EXPECT_TRUE(again.close());
    EXPECT_FALSE(isOpen(released));
    EXPECT_TRUE(again.close()) << "closing nothing is fine";
}
