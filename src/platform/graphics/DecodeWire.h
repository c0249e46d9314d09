// DecodeWire.h — what the program and its decode helper say to each other, and how: a request
// (what to decode, with the file's descriptor) and a reply (what came of it, with the pixels in a
// memory file), each one message of a local socket pair whose descriptors travel beside the bytes.
// Thread-safe: every operation works on the descriptors it is given.
//
// The helper never opens a file by a name: it decodes what the descriptor it was handed holds, so
// that what it reads is what the program chose to show, and nothing a file names beside it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/FileDescriptor.h"

namespace platform::decode {

// What the helper is asked to do.
enum class Kind : uint32_t {
    Picture = 1,    // the whole picture, pixels as stored, with its orientation tag
    Thumbnail = 2,  // the picture reduced while it is decoded to fill, or fit inside, width x height, upright
    PictureSize = 3,
    VideoFrame = 4,  // a video's first frame, upright, and its duration
    VideoDuration = 5,
    MediaInfo = 6,  // what a player needs to know of a song or a video
};

// The bounds of one decode, the same for every kind: a header may declare any size, and a file of
// a few kilobytes may ask for gigabytes or minutes, so a decode is refused before it starts when
// what it would hold in memory passes kMostDecodedBytes (counted in bytes: width x height x
// samples a pixel x bytes a sample, since a 16-bit picture with alpha takes eight bytes a pixel),
// and the helper that runs it is ended when it has used the processor time its size allows.
// A real panorama of 16384 x 8192 pixels with alpha is 512 MiB: the largest decode taken.
constexpr uint64_t kMostDecodedBytes = uint64_t(16384) * 8192 * 4;
// The processor time is counted by what the decode makes: kProcessorSeconds for its header and
// whatever a small picture needs, and one second more for every kBytesPerProcessorSecond of pixels
// its header declares (counted as above; kHeicBytesPerProcessorSecond for a HEIC picture, whose
// decoder does several times the work a pixel), granted once the header has been accepted. A good
// picture needs a small part of that, on a busy machine too, where a processor's second does less
// work: the largest takes a few seconds on a quiet machine. A small file that would hold a decode
// for minutes (a progressive JPEG repeating its scans thousands of times) is still given up.
constexpr int kProcessorSeconds = 10;
constexpr uint64_t kBytesPerProcessorSecond = uint64_t(32) << 20;
constexpr uint64_t kHeicBytesPerProcessorSecond = uint64_t(4) << 20;
constexpr int processorSecondsFor(uint64_t decodedBytes, uint64_t bytesPerSecond = kBytesPerProcessorSecond) {
    return kProcessorSeconds + int(std::min(decodedBytes, kMostDecodedBytes) / bytesPerSecond);
}
constexpr int kMostProcessorSeconds = processorSecondsFor(kMostDecodedBytes, kHeicBytesPerProcessorSecond);
// What a decode may hold and use, known once its header has been accepted: the memory its decoder
// may hold at its most (its decoded bytes times what that decoder holds beside them, and the pixels
// it answers with), which the program counts against the budget of all the decodes running at once
// (DecodeBudget), and the processor time its size allows (processorSecondsFor).
struct Admission {
    uint64_t heldBytes = 0;
    int processorSeconds = kProcessorSeconds;
};
// What the helper hands a decode: called once the header has been accepted, it returns once the
// program has room for what the decode may hold, and gives the decode its processor time.
using Admit = std::function<void(const Admission&)>;
// The most address space a helper may take: a decode of kMostDecodedBytes, the decoder's own
// buffers beside it (a progressive JPEG keeps every coefficient), and the libraries themselves.
constexpr uint64_t kHelperAddressSpace = uint64_t(3) << 30;
// What a decode may add to what its helper held when its request came, whatever its header said:
// the program watches the helper's own memory from then on and ends it past this (a header may
// declare 64 x 64 over a coded picture of 16384 x 16384, and then asks room for nothing while its
// decoder holds a gigabyte; a movie may list hundreds of tracks, whose reading decodes a frame of
// each before any room is asked). The room granted (none while the header is read), a quarter more
// (what a decoder holds beside its pixels is measured, not exact), and kHeldSlack for what any
// request takes whatever its size (reading a header, a decoder's tables and contexts, the first use
// of a library in a helper: up to 11 MB seen). A decode stopped there failed for what its file
// holds, as a damaged one does.
// The budget of the running decodes counts each at this most (mostHeldFor), not at the room its
// header asked for, so that the helpers together stay within it whatever their headers said: from
// the request's start at mostHeldFor(headerRoomFor), and at mostHeldFor of that and what it asked
// once its header has been accepted.
constexpr uint64_t kHeldSlack = uint64_t(32) << 20;
constexpr uint64_t mostHeldFor(uint64_t granted) { return granted + granted / 4 + kHeldSlack; }
// The room a request is granted before its header has been accepted, besides kHeldSlack: none for a
// picture, whose header is read in a few kilobytes; for a video or a song, whose header lists every
// sample of the file (its reader keeps some 40 to 70 bytes an entry, while an honest file holds a
// hundred bytes of data and more for each: a ten-hour audio book of 32 kbit/s holds 90 bytes a
// sample), a byte for every kFileBytesPerIndexByte of the file, at most kMostIndexBytes. A header
// that lists more than its file can hold (80 million samples in a few hundred bytes) fails there.
constexpr uint64_t kFileBytesPerIndexByte = 2;
constexpr uint64_t kMostIndexBytes = uint64_t(256) << 20;
constexpr uint64_t headerRoomFor(Kind kind, uint64_t fileBytes) {
    if (kind != Kind::VideoFrame && kind != Kind::VideoDuration && kind != Kind::MediaInfo) return 0;
    return std::min(fileBytes / kFileBytesPerIndexByte, kMostIndexBytes);
}
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's allocator holds freed memory back for a while (256 MB by default) and keeps its
// shadow beside what is held: honest decodes measured up to 2.2 times their room and 130 MB more.
// Such a build is watched more loosely than the budget counts it.
constexpr uint64_t kGrowthSlack = uint64_t(512) << 20;
constexpr uint64_t mostGrowthFor(uint64_t granted) { return granted * 3 + kGrowthSlack; }
#else
constexpr uint64_t kGrowthSlack = kHeldSlack;
constexpr uint64_t mostGrowthFor(uint64_t granted) { return mostHeldFor(granted); }
#endif
// The longest single allocation the video libraries may make: a sample table declaring millions of
// entries asks for gigabytes in one piece, where a real video's largest buffer is a frame.
constexpr uint64_t kMostVideoAllocation = uint64_t(256) << 20;

enum class ThumbnailFit : uint32_t { Fill = 0, FitDown = 1 };

struct Request {
    uint32_t magic = 0;
    Kind kind = Kind::Picture;
    int32_t width = 0;  // Thumbnail
    int32_t height = 0;
    ThumbnailFit fit = ThumbnailFit::Fill;
    // Videos: 0 takes only the containers of the albums' videos (MP4, QuickTime, 3GP); 1 any
    // container the media libraries read (the player is handed songs and videos of many types).
    uint32_t anyContainer = 0;
    // The program's log level now (a LogLevel): the helper logs what the program would.
    int32_t logLevel = 2;
};

struct Reply {
    bool ok = false;
    std::string error;  // why not, for the log
    // Pictures and frames: 8-bit sRGB pixels, 3 or 4 bytes each, rows packed, in `pixels`.
    int32_t width = 0;
    int32_t height = 0;
    int32_t bands = 0;
    int32_t exifOrientation = 1;  // Picture: the file's tag (1 when none); else 1
    double duration = 0;          // seconds
    // MediaInfo
    bool decodable = false;
    bool hasVideo = false;
    bool hasAudio = false;
    std::string title;
    std::string artist;
    FileDescriptor pixels;  // a memory file of width x height x bands bytes; none without pixels
    // What the helper logged meanwhile (the libraries' warnings about a damaged file), for the
    // program's own log: one line each, its LogLevel as a digit first.
    std::string log;
};

// Sends `request` with `file` (the descriptor of what to decode) over `socket`; false, with why,
// when the peer is gone. Never raises SIGPIPE.
[[nodiscard]] bool sendRequest(int socket, const Request& request, int file, Error* error = nullptr);
// Receives a request and the descriptor that came with it; false at the end of the stream (the
// program has gone) or on a malformed message.
[[nodiscard]] bool receiveRequest(int socket, Request& request, FileDescriptor& file);
// The helper, once a decode's header is accepted: asks the program for room for `bytes` and waits
// until it is given; false when the program has gone (or let the decode go) meanwhile.
[[nodiscard]] bool askRoom(int socket, uint64_t bytes);
// The program: lets the helper's decode go on, room having been made for it.
[[nodiscard]] bool giveRoom(int socket, Error* error = nullptr);
[[nodiscard]] bool sendReply(int socket, const Reply& reply, Error* error = nullptr);

// What a helper says while it decodes: at most once, that it needs room, and then its reply.
enum class HelperSaid { Nothing, RoomAsked, Replied };
// Receives what the helper says next: a request for room (`roomAsked` then holds its bytes) or its
// reply; Nothing when the helper ended without either (it was ended for its bounds, or killed) or
// the message is malformed, pixels included: their memory file must hold them whole, sealed
// against shrinking.
[[nodiscard]] HelperSaid receiveFromHelper(int socket, Reply& reply, uint64_t& roomAsked);

// A memory file of `size` bytes, mapped for writing at `*address` (unmapped by the caller).
[[nodiscard]] FileDescriptor makeMemoryFile(size_t size, void** address, Error* error = nullptr);
// A memory file holding `bytes`, for a decode of data in hand.
[[nodiscard]] FileDescriptor memoryFileOf(const void* bytes, size_t size, Error* error = nullptr);

}  // namespace platform::decode
