// The decode helper, photozelto-decode: the program starts it (DecodeService) to decode a person's
// pictures, video frames and media headers away from itself, within bounds the system enforces.
// It reads requests from descriptor 3, one at a time, and answers each on the same socket; it ends
// when the program's end of the socket closes, the program having ended or let it go.
//
//   photozelto-decode --log LEVEL
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/graphics/DecodeWire.h"
#include "platform/graphics/PictureDecoding.h"
#include "platform/graphics/VipsSetup.h"
#include "platform/video/VideoDecoding.h"

namespace {

namespace decode = platform::decode;

constexpr int kSocket = 3;
// A decode that may have held this much has its freed memory given back to the system at its end.
constexpr uint64_t kGiveBackAfter = uint64_t(32) << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer reserves terabytes of address space for its shadow: no bound on it can be set.
constexpr bool kBoundAddressSpace = false;
#else
constexpr bool kBoundAddressSpace = true;
#endif

double processorSecondsUsed() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// The system ends this process (SIGXCPU) once the request has used its processor time: a decode
// cannot be stopped from inside the library's call, but the process that runs it can. Each request
// starts with decode::kProcessorSeconds from what the process had used before it; a decode whose
// header is accepted is granted the time its size allows, counted from the same start.
class ProcessorTime {
public:
    void startRequest() {
        start_ = rlim_t(std::ceil(processorSecondsUsed()));
        limitTo(decode::kProcessorSeconds);
    }
    void grant(int seconds) { limitTo(seconds); }

private:
    void limitTo(int seconds) {
        rlimit limit{};
        ::getrlimit(RLIMIT_CPU, &limit);
        limit.rlim_cur = start_ + rlim_t(seconds);
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_CPU, &limit);
    }

    rlim_t start_ = 0;
};

void boundProcess() {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (kBoundAddressSpace) {
        const rlimit space{rlim_t(decode::kHelperAddressSpace), rlim_t(decode::kHelperAddressSpace)};
        ::setrlimit(RLIMIT_AS, &space);
    }
}

// A decoder that holds a large picture may spill it into scratch files (libvips past its disc
// threshold, ImageMagick past its memory limit), in the system's temporary folder: gigabytes that
// a helper ended at its bounds, or killed with the program, leaves behind. Nothing is spilled here:
// every decode stays in this process's memory, which its address-space bound counts, and one too
// large for ImageMagick's memory (the system's limit, or the decode's bound when that is lower)
// fails as one too large for the bounds does.
void keepScratchInMemory() {
    ::setenv("VIPS_DISC_THRESHOLD", "1024g", 1);
    ::setenv("MAGICK_DISK_LIMIT", "0", 1);
    ::setenv("MAGICK_MAP_LIMIT", "0", 1);
    ::setenv("MAGICK_MEMORY_LIMIT", std::to_string(decode::kMostDecodedBytes).c_str(), 1);
}

decode::Reply answer(const decode::Request& request, int file, const decode::Admit& admit) {
    switch (request.kind) {
        case decode::Kind::Picture:
        case decode::Kind::Thumbnail:
        case decode::Kind::PictureSize:
            return decode::decodePicture(request, file, admit);
        case decode::Kind::VideoFrame:
        case decode::Kind::VideoDuration:
        case decode::Kind::MediaInfo:
            return decode::decodeVideo(request, file, admit);
    }
    decode::Reply reply;
    reply.error = "unknown request";
    return reply;
}

// What the libraries log during a decode, kept for the reply: the program writes it into its own
// log, which its options and its tests govern, rather than the helper writing to standard error.
platform::Mutex gLogMutex;
std::string gLogged PZ_GUARDED_BY(gLogMutex);

void keepLine(platform::LogLevel level, const std::string& line) {
    platform::MutexLock lock(gLogMutex);
    gLogged += char('0' + int(level));
    gLogged += line;
    gLogged += '\n';
}

std::string takeLogged() {
    platform::MutexLock lock(gLogMutex);
    return std::exchange(gLogged, std::string());
}

// Ends this process once the program's end of the socket has closed; returns when this process ends
// on its own (its owner cancels the watch).
void watchProgram() {
    platform::FileDescriptor stop(::eventfd(0, EFD_CLOEXEC));
    if (!stop) return;
    const std::shared_ptr<platform::Thread> self = platform::Thread::current();
    if (!self->setWaker([fd = stop.get()] { (void)::eventfd_write(fd, 1); })) return;
    pollfd p[2] = {{kSocket, 0, 0}, {stop.get(), POLLIN, 0}};
    while (!self->isCancelled()) {
        if (::poll(p, 2, -1) < 0) continue;
        if (p[0].revents) ::_exit(0);
    }
    self->clearWaker();
}

}  // namespace

int main(int argc, char** argv) {
    platform::Log::setLevel(platform::LogLevel::Warning);
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--log") == 0)
            if (auto level = platform::Log::parseLevel(argv[i + 1])) platform::Log::setLevel(*level);
    if (::fcntl(kSocket, F_GETFD) < 0) {
        std::fprintf(stderr, "photozelto-decode: started by the program only\n");
        return 2;
    }
    boundProcess();
    keepScratchInMemory();
    platform::vipsSetup::setDecodeHelper();
    platform::vipsSetup::ensure();
    decode::prepareVideoDecoding();
    // The program may end (or be killed) while a decode runs here: its end of the socket closing
    // ends this process at once, rather than at the end of a decode nobody waits for.
    platform::JobOwner watch("program watch");  // not a screen: the decode helper, which has none
    watch.start(watchProgram, "program watch");
    platform::Log::setSink(keepLine);
    ProcessorTime time;
    for (;;) {
        decode::Request request;
        platform::FileDescriptor file;
        if (!decode::receiveRequest(kSocket, request, file)) return 0;
        if (request.logLevel >= int(platform::LogLevel::Debug) && request.logLevel <= int(platform::LogLevel::Off))
            platform::Log::setLevel(platform::LogLevel(request.logLevel));
        time.startRequest();
        uint64_t held = 0;
        decode::Reply reply = answer(request, file.get(), [&time, &held](const decode::Admission& admission) {
            // The program lets the decode go on once the decodes running beside it leave room for
            // what it may hold; a program that has gone, or given the decode up, leaves nothing to do.
            if (!decode::askRoom(kSocket, admission.heldBytes)) ::_exit(0);
            held = admission.heldBytes;
            time.grant(admission.processorSeconds);
        });
        file.reset();
        // The program gives the decode's room to the next once this answers: what the decoders freed
        // goes back to the system first, rather than staying with the allocator of an idle helper.
        if (held >= kGiveBackAfter) ::malloc_trim(0);
        reply.log = takeLogged();
        if (!decode::sendReply(kSocket, reply)) return 0;
    }
}
