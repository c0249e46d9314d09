/*
 * Packs requests, room messages and replies into single socket messages and checks them on
 * arrival, for both ends of the helper's socket. Structs travel as raw bytes through sendMessage
 * and receiveMessage, with a descriptor beside them where one is needed, so both ends must share
 * one struct layout. A decode runs from sendRequest to receiveRequest, then perhaps askRoom, which
 * blocks until giveRoom answers, then sendReply; the program reads the helper's side with
 * receiveFromHelper. Messages carry no decode number, so a socket serves one decode at a time.
 * Nothing is kept between calls.
 */
#include "platform/graphics/DecodeWire.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::decode {

namespace {

// Each sender stamps its kind of message with its own number and the receiver refuses any other,
// so a message arriving out of turn is not read as the wrong struct.
constexpr uint32_t kRequestMagic = 0x505a4452;    // "PZDR"
constexpr uint32_t kReplyMagic = 0x505a4441;      // "PZDA"
constexpr uint32_t kRoomAskedMagic = 0x505a444d;  // "PZDM"
constexpr uint32_t kRoomGivenMagic = 0x505a4447;  // "PZDG"
// A reply's texts are short (an error, a title); a longer one is cut.
constexpr size_t kLongestText = 4096;
// What the helper logged during one decode; the lines past it are left out.
constexpr size_t kLongestLog = 32 * 1024;

// A helper's request for room, and the program's answer.
struct RoomAsked {
    uint32_t magic;
    // Fills the four bytes before the 64-bit field, which would otherwise be padding sent with
    // whatever it held.
    uint32_t unused;
    uint64_t bytes;
};
// Carries no amount: the answer grants the whole of what was asked.
struct RoomGiven {
    uint32_t magic;
};

// The fixed part of a reply; its texts follow it.
struct ReplyHead {
    uint32_t magic;
    uint32_t ok;
    int32_t width, height, bands, exifOrientation;
    double duration;
    uint32_t decodable, hasVideo, hasAudio;
    uint32_t errorLength, titleLength, artistLength, logLength;
};

// Sends `bytes` as one message with `fd` (negative: none) beside them.
bool sendMessage(int socket, const std::vector<char>& bytes, int fd, Error* error) {
    iovec iov{const_cast<char*>(bytes.data()), bytes.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    // With no descriptor the control fields stay null and zero; a negative number sent as
    // SCM_RIGHTS would make sendmsg fail.
    if (fd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    }
    for (;;) {
        const ssize_t n = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
        if (n == ssize_t(bytes.size())) return true;
        if (n < 0 && errno == EINTR) continue;
        return setError(error, Error::posix(n < 0 ? errno : EMSGSIZE, "decode helper"));
    }
}

// Receives one message into `bytes` (resized to what came) and the descriptor beside it, if any.
bool receiveMessage(int socket, std::vector<char>& bytes, FileDescriptor& fd) {
    // Must hold the largest reply, or recvmsg cuts it and it is refused below: with a 64-byte head
    // that is 64 + 3 x 4096 + 32768 + 64 spare = 45184 bytes. Raising a text or log limit raises
    // this with it.
    bytes.resize(sizeof(ReplyHead) + 3 * kLongestText + kLongestLog + 64);
    iovec iov{bytes.data(), bytes.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    // The descriptor is close-on-exec from the moment it arrives, so a program started meanwhile
    // by another thread cannot inherit it.
    do n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    // The descriptor goes to `fd` before the message is judged, so that a message refused below
    // does not leave an open descriptor that nobody holds.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
            int received = -1;
            std::memcpy(&received, CMSG_DATA(c), sizeof(int));
            fd.reset(received);
        }
    // Zero means the peer has closed its end. A message or control data cut short is refused
    // whole, since its lengths would no longer match its bytes.
    if (n <= 0 || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) return false;
    bytes.resize(size_t(n));
    return true;
}

std::string cut(const std::string& text) { return text.size() > kLongestText ? text.substr(0, kLongestText) : text; }

// The program maps a reply's pixels: a memory file shorter than they are, or one its sender could
// still shrink, would end the program with SIGBUS when it reads past the end. A helper that sends
// such a file is treated as one that did not answer.
bool pixelsHeldWhole(const Reply& reply) {
    if (!reply.pixels) return true;
    if (reply.width <= 0 || reply.height <= 0 || reply.bands <= 0 || reply.bands > 4) return false;
    // Cannot overflow: two sides of at most 2^31 - 1 and 4 bands give 2^64 - 2^34 + 4, just under
    // the 64-bit limit.
    const uint64_t size = uint64_t(reply.width) * uint64_t(reply.height) * uint64_t(reply.bands);
    const int seals = ::fcntl(reply.pixels.get(), F_GET_SEALS);
    struct stat st;
    // A failed F_GET_SEALS gives -1, which has every bit set and would pass the shrink test alone,
    // hence the sign check first. The size is read after the seals: once the file is sealed, it
    // can no longer fall below what fstat reports.
    return seals >= 0 && (seals & F_SEAL_SHRINK) && ::fstat(reply.pixels.get(), &st) == 0 &&
           uint64_t(st.st_size) >= size;
}

}  // namespace

bool sendRequest(int socket, const Request& request, int file, Error* error) {
    Request r = request;
    r.magic = kRequestMagic;
    std::vector<char> bytes(sizeof r);
    std::memcpy(bytes.data(), &r, sizeof r);
    return sendMessage(socket, bytes, file, error);
}

bool receiveRequest(int socket, Request& request, FileDescriptor& file) {
    std::vector<char> bytes;
    // Drops what an earlier request left, so that a message without a descriptor fails the
    // validity check instead of decoding the previous file.
    file.reset();
    if (!receiveMessage(socket, bytes, file) || bytes.size() != sizeof(Request)) return false;
    std::memcpy(&request, bytes.data(), sizeof request);
    return request.magic == kRequestMagic && file.valid();
}

// Runs between receiveRequest and sendReply on the same socket. Anything but a well-formed grant,
// the closing of the socket included, answers false.
bool askRoom(int socket, uint64_t bytes) {
    const RoomAsked asked{kRoomAskedMagic, 0, bytes};
    std::vector<char> message(sizeof asked);
    std::memcpy(message.data(), &asked, sizeof asked);
    if (!sendMessage(socket, message, -1, nullptr)) return false;
    FileDescriptor none;
    RoomGiven given{};
    if (!receiveMessage(socket, message, none) || message.size() != sizeof given) return false;
    std::memcpy(&given, message.data(), sizeof given);
    return given.magic == kRoomGivenMagic;
}

bool giveRoom(int socket, Error* error) {
    const RoomGiven given{kRoomGivenMagic};
    std::vector<char> message(sizeof given);
    std::memcpy(message.data(), &given, sizeof given);
    return sendMessage(socket, message, -1, error);
}

bool sendReply(int socket, const Reply& reply, Error* error) {
    const std::string why = cut(reply.error), title = cut(reply.title), artist = cut(reply.artist);
    std::string log = reply.log;
    // Cuts after the last newline at or before index 32768: with newlines at 32700 and 32900, the
    // first 32701 bytes stay. With no newline that early, rfind gives npos, npos + 1 wraps to 0
    // and the whole log goes. A newline at index 32768 itself keeps 32769 bytes, which the spare
    // bytes of receiveMessage's buffer take.
    if (log.size() > kLongestLog) log.erase(log.rfind('\n', kLongestLog) + 1);  // whole lines only
    // The lengths are those of the texts after cutting, in the order they are appended below;
    // receiveFromHelper splits them by the same order.
    ReplyHead head{kReplyMagic,
                   reply.ok ? 1u : 0u,
                   reply.width,
                   reply.height,
                   reply.bands,
                   reply.exifOrientation,
                   reply.duration,
                   reply.decodable ? 1u : 0u,
                   reply.hasVideo ? 1u : 0u,
                   reply.hasAudio ? 1u : 0u,
                   uint32_t(why.size()),
                   uint32_t(title.size()),
                   uint32_t(artist.size()),
                   uint32_t(log.size())};
    std::vector<char> bytes(sizeof head);
    std::memcpy(bytes.data(), &head, sizeof head);
    bytes.insert(bytes.end(), why.begin(), why.end());
    bytes.insert(bytes.end(), title.begin(), title.end());
    bytes.insert(bytes.end(), artist.begin(), artist.end());
    bytes.insert(bytes.end(), log.begin(), log.end());
    // Sealed as it is, so that what the program checks of it on arrival stays true while it maps it.
    if (reply.pixels) (void)::fcntl(reply.pixels.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    return sendMessage(socket, bytes, reply.pixels.get(), error);
}

HelperSaid receiveFromHelper(int socket, Reply& reply, uint64_t& roomAsked) {
    std::vector<char> bytes;
    FileDescriptor pixels;
    if (!receiveMessage(socket, bytes, pixels)) return HelperSaid::Nothing;
    // Size tells the two messages apart: a room request is 16 bytes, while the fields of a reply's
    // head alone take 60.
    if (bytes.size() == sizeof(RoomAsked)) {
        RoomAsked asked;
        std::memcpy(&asked, bytes.data(), sizeof asked);
        if (asked.magic != kRoomAskedMagic || pixels) return HelperSaid::Nothing;
        roomAsked = asked.bytes;
        return HelperSaid::RoomAsked;
    }
    if (bytes.size() < sizeof(ReplyHead)) return HelperSaid::Nothing;
    ReplyHead head;
    std::memcpy(&head, bytes.data(), sizeof head);
    // Widened before adding, so that with a 64-bit size_t four large 32-bit lengths cannot wrap
    // round to a small sum that matches the message.
    const size_t texts = size_t(head.errorLength) + head.titleLength + head.artistLength + head.logLength;
    // The exact match is what keeps every assign below inside `bytes`.
    if (head.magic != kReplyMagic || bytes.size() != sizeof head + texts) return HelperSaid::Nothing;
    const char* at = bytes.data() + sizeof head;
    reply.ok = head.ok != 0;
    reply.width = head.width;
    reply.height = head.height;
    reply.bands = head.bands;
    reply.exifOrientation = head.exifOrientation;
    reply.duration = head.duration;
    reply.decodable = head.decodable != 0;
    reply.hasVideo = head.hasVideo != 0;
    reply.hasAudio = head.hasAudio != 0;
    reply.error.assign(at, head.errorLength);
    at += head.errorLength;
    reply.title.assign(at, head.titleLength);
    at += head.titleLength;
    reply.artist.assign(at, head.artistLength);
    at += head.artistLength;
    reply.log.assign(at, head.logLength);
    reply.pixels = std::move(pixels);
    // `reply` is already filled when the pixels are refused, so its contents count only when the
    // answer is Replied.
    return pixelsHeldWhole(reply) ? HelperSaid::Replied : HelperSaid::Nothing;
}

FileDescriptor makeMemoryFile(size_t size, void** address, Error* error) {
    // Without MFD_ALLOW_SEALING the seals sendReply adds would be refused, and pixelsHeldWhole
    // would then turn down every reply with pixels.
    FileDescriptor fd(::memfd_create("pz-decoded", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd) {
        setError(error, Error::posix(errno, "memfd_create"));
        return {};
    }
    // A new memory file is empty; writing to a mapping past its end would raise SIGBUS, so it gets
    // its size first.
    if (::ftruncate(fd.get(), off_t(size)) != 0) {
        setError(error, Error::posix(errno, "ftruncate"));
        return {};
    }
    *address = nullptr;
    // mmap refuses a length of zero, so an empty file is returned valid with a null address, and
    // there is nothing to unmap.
    if (size == 0) return fd;
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (mapped == MAP_FAILED) {
        setError(error, Error::posix(errno, "mmap"));
        return {};
    }
    *address = mapped;
    return fd;
}

FileDescriptor memoryFileOf(const void* bytes, size_t size, Error* error) {
    void* at = nullptr;
    FileDescriptor fd = makeMemoryFile(size, &at, error);
    if (!fd || size == 0) return fd;
    // Writing through the mapping leaves the descriptor's offset at 0, so a reader starts at the
    // first byte; the bytes stay in the file after the unmapping.
    std::memcpy(at, bytes, size);
    ::munmap(at, size);
    return fd;
}

}  // namespace platform::decode
