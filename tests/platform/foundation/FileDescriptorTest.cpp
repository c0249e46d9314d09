// The owned descriptor: closed once whatever happens, moved without closing, errors as errno.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestContainer.h"
#include "platform/foundation/FileDescriptor.h"

using platform::Error;
using platform::FileDescriptor;

namespace {
// fcntl with F_GETFD fails on a number that names no open descriptor, so this asks the kernel
// without touching the file. A later open may be given the same number, so a closed descriptor has
// to be checked before anything else is opened.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }
}  // namespace

TEST(FileDescriptor, OwnsMovesAndClosesExactlyOnce) {
    TestContainer container;
    const std::string path = (container.home() / "f.txt").string();
    // Kept outside the block so that the bare number can still be checked once both owners are
    // gone.
    int raw;
    {
        Error error;
        // O_EXCL together with O_CREAT refuses a file that already exists, so success here means
        // that this call created f.txt.
        FileDescriptor fd = FileDescriptor::open(path, O_WRONLY | O_CREAT | O_EXCL, 0600, &error);
        ASSERT_TRUE(fd) << error.localizedDescription();
        raw = fd.get();
        EXPECT_TRUE(::fcntl(raw, F_GETFD) & FD_CLOEXEC) << "never inherited by a child";
        ASSERT_TRUE(fd.writeAll("hello"));
        // Locals are destroyed in reverse order: moved goes first and closes the number, then the
        // emptied fd has nothing left to close.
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
    // The rows rely on the f.txt holding "hello" that the block above left behind. Each failing
    // row gives a different errno, so a fixed error code could not pass.
    const Case cases[] = {
        {"f.txt", O_RDONLY, 0},
        {"missing.txt", O_RDONLY, ENOENT},
        {"f.txt", O_WRONLY | O_CREAT | O_EXCL, EEXIST},
        {"f.txt", O_RDONLY | O_DIRECTORY, ENOTDIR},
    };
    // The names in the table are relative and resolve against this descriptor, not against the
    // working directory, so it must stay open through the loop.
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
    // "hello" has five bytes, so a limit of 4 yields no value rather than a cut "hell". readUpTo,
    // tested below, cuts at its maximum instead.
    EXPECT_EQ(reader.readToEnd(4), std::nullopt) << "more than the limit";
    // From here until again takes the number, no object owns it and nothing would close it.
    const int released = reader.release();
    EXPECT_FALSE(reader.valid());
    EXPECT_TRUE(isOpen(released));
    FileDescriptor again(released);
    EXPECT_TRUE(again.close());
    EXPECT_FALSE(isOpen(released));
    EXPECT_TRUE(again.close()) << "closing nothing is fine";
}

// Reading a whole file sizes its buffer from the file once; every way the bytes can come (from an
// offset, cut at a maximum, with no size known) still yields exactly the bytes that are there.
TEST(FileDescriptor, ReadsWholeFilesAndPrefixesExactly) {
    TestContainer container;
    const std::string path = (container.home() / "data.bin").string();
    // 307207 bytes: more than the 256 KiB (262144) from which the loop below expects several
    // looks, and no multiple of 1024, so the end falls inside a block.
    std::string bytes(300 * 1024 + 7, '\0');
    // The product alone repeats every 256 bytes; i / 977 shifts the pattern as it goes on, so
    // misplaced blocks show. Byte 0 is 0, for example, while byte 1024 is 1.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + i / 977);
    {
        // The block closes the writer before the file is opened for reading.
        FileDescriptor out = FileDescriptor::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_TRUE(out && out.writeAll(bytes));
    }
    struct Case {
        const char* name;
        off_t offset;
        size_t max;
    };
    // Seeking past the end is allowed, and a read from there succeeds with no bytes. From offset
    // 70000, 237207 bytes remain, which is below the size where several looks are demanded.
    const Case cases[] = {
        {"whole", 0, SIZE_MAX},
        {"from an offset", 70000, SIZE_MAX},
        {"a prefix", 0, 5},
        {"exactly the size", 0, bytes.size()},
        {"one byte short", 0, bytes.size() - 1},
        {"past the end", static_cast<off_t>(bytes.size() + 10), SIZE_MAX},
        {"nothing", 0, 0},
    };
    for (const auto& c : cases) {
        FileDescriptor fd = FileDescriptor::open(path, O_RDONLY);
        ASSERT_TRUE(fd);
        ASSERT_EQ(::lseek(fd.get(), c.offset, SEEK_SET), c.offset);
        // substr throws when its start lies beyond the string, so offset 307217 is clamped to
        // 307207 and gives an empty text. Its count is clipped at the end by substr itself, so
        // SIZE_MAX needs no care.
        const size_t from = std::min(bytes.size(), static_cast<size_t>(c.offset));
        const std::string expected = bytes.substr(from, c.max);
        // Old content in the buffer shows that the read replaces it; appended bytes would fail the
        // comparison.
        std::vector<uint8_t> asBytes{1, 2, 3};
        ASSERT_TRUE(fd.readUpTo(asBytes, c.max)) << c.name;
        EXPECT_TRUE(std::string(asBytes.begin(), asBytes.end()) == expected) << c.name;
        // The read above moved the descriptor's file offset, so each further read has to seek back
        // first.
        ASSERT_EQ(::lseek(fd.get(), c.offset, SEEK_SET), c.offset);
        std::string asText = "old";
        ASSERT_TRUE(fd.readUpTo(asText, c.max)) << c.name;
        EXPECT_TRUE(asText == expected) << c.name;
        // Watched as it arrives: every look sees more of the same bytes, the last sees them all.
        ASSERT_EQ(::lseek(fd.get(), c.offset, SEEK_SET), c.offset);
        std::string watched = "old";
        std::vector<size_t> seen;
        // The callback gets everything read so far, not just the newest piece, so it is compared
        // with a prefix of the expected bytes. Equal sizes twice in a row are accepted, a
        // shrinking one is not.
        ASSERT_TRUE(fd.readUpTo(watched, c.max, [&](std::string_view soFar) {
            EXPECT_TRUE(soFar == std::string_view(expected).substr(0, soFar.size())) << c.name;
            EXPECT_TRUE(seen.empty() || soFar.size() >= seen.back()) << c.name;
            seen.push_back(soFar.size());
        })) << c.name;
        EXPECT_TRUE(watched == expected) << c.name;
        // With a maximum of 0 the callback may stay silent. Past the end it must still be called,
        // with size 0 as its last look.
        if (c.max > 0) {
            ASSERT_FALSE(seen.empty()) << c.name;
            EXPECT_EQ(seen.back(), expected.size()) << c.name;
        }
        if (expected.size() > 256 * 1024) {
            EXPECT_GT(seen.size(), 1u) << c.name << ": looked at in pieces";
        }
    }

    // The limit is inclusive: 307207 bytes pass a limit of 307207.
    FileDescriptor exact = FileDescriptor::open(path, O_RDONLY);
    EXPECT_TRUE(exact.readToEnd(bytes.size()) == bytes) << "a file of exactly the limit";
    // A folder can be opened for reading; it is the read itself that fails, with EISDIR.
    FileDescriptor folder = FileDescriptor::openDirectory(container.home().string());
    std::string none;
    Error error;
    EXPECT_FALSE(folder.readUpTo(none, SIZE_MAX, &error)) << "a folder is no file";
    EXPECT_EQ(error.code, EISDIR);

    // A pipe has no size: the buffer grows step by step and every byte still arrives in order.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    FileDescriptor readEnd(ends[0]);
    // A pipe holds far less than these bytes, so writing and reading on one thread would block for
    // good. The lambda owns the write end, and its destruction as the thread ends closes that end,
    // which gives the reader its end of file.
    std::thread writer([fd = FileDescriptor(ends[1]), &bytes]() mutable { EXPECT_TRUE(fd.writeAll(bytes)); });
    std::string piped;
    EXPECT_TRUE(readEnd.readUpTo(piped, SIZE_MAX));
    writer.join();
    EXPECT_TRUE(piped == bytes);
}

TEST(FileDescriptor, OpensToReadOnlyWhatReadsAsAFileAndNeverWaitsInTheOpen) {
    TestContainer container;
    const std::filesystem::path home = container.home();
    {
        FileDescriptor out = FileDescriptor::open((home / "file.txt").string(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_TRUE(out && out.writeAll("text"));
    }
    // A plain blocking open of a pipe for reading waits until a writer comes. None ever does here,
    // so an open that waits would hang the test.
    ASSERT_EQ(::mkfifo((home / "pipe.zip").c_str(), 0600), 0);
    std::filesystem::create_directory(home / "folder.txt");
    std::filesystem::create_symlink(home / "file.txt", home / "link.txt");
    std::filesystem::create_symlink(home / "pipe.zip", home / "link.zip");
    const struct {
        const char* what;
        std::string path;
        int flags;
        int refusal;  // 0: opened, and read as the file
    } cases[] = {
        {"a regular file", (home / "file.txt").string(), 0, 0},
        {"a link to one, followed", (home / "link.txt").string(), 0, 0},
        {"a link to one, not followed", (home / "link.txt").string(), O_NOFOLLOW, ELOOP},
        {"a pipe without a writer", (home / "pipe.zip").string(), 0, EINVAL},
        {"a link to that pipe", (home / "link.zip").string(), 0, EINVAL},
        {"a device", "/dev/null", 0, EINVAL},
        {"a folder", (home / "folder.txt").string(), 0, EISDIR},
        {"nothing", (home / "none.txt").string(), 0, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Error error;
        FileDescriptor fd = FileDescriptor::openFile(c.path, c.flags, &error);
        // A separate error for the yes-or-no question, so that opensAsFile must report the errno
        // itself and not pass on what openFile left.
        Error asked;
        EXPECT_EQ(FileDescriptor::opensAsFile(c.path, c.flags, &asked), c.refusal == 0);
        if (c.refusal != 0) {
            EXPECT_FALSE(fd);
            EXPECT_EQ(error.code, c.refusal) << error.localizedDescription();
            EXPECT_EQ(asked.code, c.refusal);
            continue;
        }
        ASSERT_TRUE(fd) << error.localizedDescription();
        // O_RDONLY is 0 on Linux and the BSDs, so this one comparison asks for read access and for
        // a cleared O_NONBLOCK together.
        EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY) << "blocks again, to read";
        EXPECT_EQ(fd.readToEnd(), std::optional<std::string>("text"));
    }

    // Opened beneath a folder the same way, and a descriptor opened non-blocking by another way kept
    // only when it is a file.
    FileDescriptor folder = FileDescriptor::openDirectory(home.string());
    Error error;
    // The name is the pipe itself and no link, so O_NOFOLLOW has nothing to object to and the
    // refusal is about the kind of entry: EINVAL, not ELOOP.
    EXPECT_FALSE(FileDescriptor::openFileAt(folder.get(), "pipe.zip", O_NOFOLLOW, &error));
    EXPECT_EQ(error.code, EINVAL);
    EXPECT_TRUE(FileDescriptor::openFileAt(folder.get(), "file.txt", O_NOFOLLOW));
    FileDescriptor kept = FileDescriptor::regularFileOnly(
        FileDescriptor::open((home / "file.txt").string(), O_RDONLY | O_NONBLOCK), "file.txt");
    ASSERT_TRUE(kept);
    EXPECT_EQ(::fcntl(kept.get(), F_GETFL) & O_NONBLOCK, 0);
    // Opening a pipe non-blocking for reading succeeds at once even without a writer, so the
    // refusal comes from regularFileOnly and not from the open.
    EXPECT_FALSE(FileDescriptor::regularFileOnly(
        FileDescriptor::open((home / "pipe.zip").string(), O_RDONLY | O_NONBLOCK), "pipe.zip", &error));
    EXPECT_EQ(error.code, EINVAL);
}
