// The decode helper, photozelto-decode: the program starts it (DecodeService) to decode a person's
// pictures, video frames and media headers away from itself, within bounds the system enforces.
// It reads requests from descriptor 3, one at a time, and answers each on the same socket; it ends
// when the program's end of the socket closes, the program having ended or let it go.
//
//   photozelto-decode --log LEVEL
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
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
// cannot be stopped from inside the library's call, but the process that runs it can.
void boundProcessorTime() {
    rlimit limit{};
    ::getrlimit(RLIMIT_CPU, &limit);
    limit.rlim_cur = rlim_t(std::ceil(processorSecondsUsed())) + rlim_t(decode::kProcessorSeconds);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_CPU, &limit);
}

void boundProcess() {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (kBoundAddressSpace) {
        const rlimit space{rlim_t(decode::kHelperAddressSpace), rlim_t(decode::kHelperAddressSpace)};
        ::setrlimit(RLIMIT_AS, &space);
    }
}

decode::Reply answer(const decode::Request& request, int file) {
    switch (request.kind) {
        case decode::Kind::Picture:
        case decode::Kind::Thumbnail:
        case decode::Kind::PictureSize:
            return decode::decodePicture(request, file);
        case decode::Kind::VideoFrame:
        case decode::Kind::VideoDuration:
        case decode::Kind::MediaInfo:
            return decode::decodeVideo(request, file);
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
    platform::vipsSetup::setDecodeHelper();
    platform::vipsSetup::ensure();
    decode::prepareVideoDecoding();
    // The program may end (or be killed) while a decode runs here: its end of the socket closing
    // ends this process at once, rather than at the end of a decode nobody waits for.
    platform::JobOwner watch("program watch");  // not a screen: the decode helper, which has none
    watch.start(watchProgram, "program watch");
    platform::Log::setSink(keepLine);
    for (;;) {
        decode::Request request;
        platform::FileDescriptor file;
        if (!decode::receiveRequest(kSocket, request, file)) return 0;
        if (request.logLevel >= int(platform::LogLevel::Debug) && request.logLevel <= int(platform::LogLevel::Off))
            platform::Log::setLevel(platform::LogLevel(request.logLevel));
        boundProcessorTime();
        decode::Reply reply = answer(request, file.get());
        file.reset();
        reply.log = takeLogged();
        if (!decode::sendReply(kSocket, reply)) return 0;
    }
}
