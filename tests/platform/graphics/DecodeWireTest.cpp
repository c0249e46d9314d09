#include "platform/graphics/DecodeWire.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/foundation/JobOwner.h"

namespace decode = platform::decode;
using platform::FileDescriptor;

namespace {

// A memory file of `size` bytes as the decode helper makes one, or (`sealable` false) one that can
// never be sealed against shrinking.
FileDescriptor pixelsFile(size_t size, bool sealable) {
    if (sealable) {
        void* at = nullptr;
        FileDescriptor fd = decode::makeMemoryFile(size, &at);
        if (at) ::munmap(at, size);
        return fd;
    }
    FileDescriptor fd(::memfd_create("pz-test", MFD_CLOEXEC));
    if (fd && ::ftruncate(fd.get(), off_t(size)) != 0) return {};
    return fd;
}

}  // namespace

// The program maps the pixels a helper answers with: a reply whose memory file does not hold them
// whole, or could still be made shorter after it is checked, is taken as no answer at all (the
// helper is ended), never mapped past its end.
TEST(DecodeWire, AReplyIsTakenOnlyWithPixelsItsMemoryFileHoldsWhole) {
    const struct {
        const char* what;
        int width, height, bands;
        size_t fileBytes;
        bool sealable;
        bool taken;
    } cases[] = {
        {"the pixels whole", 4, 3, 4, 4 * 3 * 4, true, true},
        {"a file longer than the pixels", 4, 3, 3, 4 * 3 * 4, true, true},
        {"a file shorter than the pixels", 4, 3, 4, 4 * 3 * 4 - 1, true, false},
        {"an empty file for a picture of a million pixels", 1000, 1000, 4, 0, true, false},
        {"a file that could still shrink", 4, 3, 4, 4 * 3 * 4, false, false},
        {"no pixels a band", 4, 3, 0, 4 * 3 * 4, true, false},
        {"a width that is not one", -4, 3, 4, 4 * 3 * 4, true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        FileDescriptor helper(pair[0]), program(pair[1]);
        decode::Reply sent;
        sent.ok = true;
        sent.width = k.width;
        sent.height = k.height;
        sent.bands = k.bands;
        sent.pixels = pixelsFile(k.fileBytes, k.sealable);
        ASSERT_TRUE(sent.pixels.valid());
        ASSERT_TRUE(decode::sendReply(helper.get(), sent));
        decode::Reply received;
        uint64_t asked = 0;
        EXPECT_EQ(decode::receiveFromHelper(program.get(), received, asked) == decode::HelperSaid::Replied, k.taken);
    }
}

// A reply without pixels (a size, a duration, a refusal) needs no memory file.
TEST(DecodeWire, AReplyWithoutPixelsTravelsWhole) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    FileDescriptor helper(pair[0]), program(pair[1]);
    decode::Reply sent;
    sent.error = "it is damaged";
    sent.width = 640;
    sent.height = 480;
    sent.duration = 12.5;
    sent.title = "Song";
    sent.log = "2a line\n";
    ASSERT_TRUE(decode::sendReply(helper.get(), sent));
    decode::Reply received;
    uint64_t asked = 0;
    ASSERT_EQ(decode::receiveFromHelper(program.get(), received, asked), decode::HelperSaid::Replied);
    EXPECT_FALSE(received.ok);
    EXPECT_EQ(received.error, "it is damaged");
    EXPECT_EQ(received.width, 640);
    EXPECT_EQ(received.duration, 12.5);
    EXPECT_EQ(received.title, "Song");
    EXPECT_EQ(received.log, "2a line\n");
    EXPECT_FALSE(received.pixels.valid());
}

// A helper whose decode's header is accepted asks for room and waits until the program gives it,
// then replies; a helper whose program has gone (or let the decode go) stops waiting.
TEST(DecodeWire, AHelperWaitsForRoomUntilTheProgramGivesIt) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    FileDescriptor helper(pair[0]), program(pair[1]);
    std::atomic<bool> given{false};
    platform::JobOwner jobs("helper");
    auto decoding = jobs.start([&] {
        given = decode::askRoom(helper.get(), 3u << 30);
        decode::Reply reply;
        reply.ok = true;
        (void)decode::sendReply(helper.get(), reply);
    });
    decode::Reply received;
    uint64_t asked = 0;
    ASSERT_EQ(decode::receiveFromHelper(program.get(), received, asked), decode::HelperSaid::RoomAsked);
    EXPECT_EQ(asked, uint64_t(3) << 30);
    EXPECT_FALSE(given) << "went on before the program gave it room";
    ASSERT_TRUE(decode::giveRoom(program.get()));
    ASSERT_EQ(decode::receiveFromHelper(program.get(), received, asked), decode::HelperSaid::Replied);
    EXPECT_TRUE(received.ok);
    ASSERT_TRUE(decoding->waitUntilFinished(30));
    EXPECT_TRUE(given);

    auto forsaken = jobs.start([&] { given = decode::askRoom(helper.get(), 1); });
    ASSERT_EQ(decode::receiveFromHelper(program.get(), received, asked), decode::HelperSaid::RoomAsked);
    program.reset();
    ASSERT_TRUE(forsaken->waitUntilFinished(30)) << "still waiting for a program that has gone";
    EXPECT_FALSE(given);
}
