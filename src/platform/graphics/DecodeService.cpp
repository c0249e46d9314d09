#include "platform/graphics/DecodeService.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/Thread.h"
#include "platform/graphics/DecodeBudget.h"

extern char** environ;

namespace {
constexpr const char* kLogClass = "DecodeService";
}  // namespace

namespace platform {

using decode::HelperSaid;
using decode::Reply;
using decode::Request;

namespace {

// The helper's descriptor of its end of the socket: the one it reads its requests from.
constexpr int kHelperSocket = 3;
// How long a caller waits for a reply at most, whatever the processor time its helper used: a
// helper that waits on something (it should not) or starves on a loaded machine is ended too. The
// largest decode, granted its most processor time, has that time four times over on a machine
// where it gets a quarter of a processor.
constexpr auto kLongestWait = std::chrono::seconds(decode::kMostProcessorSeconds * 4 + 20);

// Whether the last decode the calling thread asked for failed for a reason not its file's.
thread_local bool tLastFailureNotTheFiles = false;

struct Helper {
    pid_t pid = -1;
    FileDescriptor socket;
    // What the system says the helper holds (/proc/PID/statm), opened once with the helper; none
    // where the system does not say.
    FileDescriptor statm;
};

// How a helper that did not answer ended.
struct Ending {
    std::string why;
    // Ended by what it decoded: a fault of its decoder, or past the processor time the decode's size
    // allows. Stopped from outside (killed, told to end, its terminal gone), or ended without a
    // signal, it says nothing of the file.
    bool byTheFile = false;
};

// Whether a helper ended by `sig` was ended by its own decode: a fault the decoder made (it read or
// wrote where it may not, divided by zero, ran a bad instruction, or aborted, as it does when an
// allocation fails within the helper's bound of memory), or a bound the system keeps for it
// (processor time, file size). Every other signal comes from outside: SIGKILL too, which the
// helper's bounds never send (the program sends it to a decode its job gave up, the system to a
// process when the machine runs out of memory).
bool endedByItsDecode(int sig) {
    switch (sig) {
        case SIGSEGV:
        case SIGBUS:
        case SIGFPE:
        case SIGILL:
        case SIGABRT:
        case SIGSYS:
        case SIGTRAP:
        case SIGXCPU:
        case SIGXFSZ:
            return true;
        default:
            return false;
    }
}

// Why the helper `pid` ended, once it has: reaped here.
Ending reaped(pid_t pid) {
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    if (r != pid) return {"it ended"};
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (sig == SIGXCPU) return {"it took more processor time than a decode of its size may take", true};
        if (sig == SIGKILL) return {"it was stopped"};
        if (endedByItsDecode(sig)) return {fmt::format("the decoder failed (signal {})", sig), true};
        return {fmt::format("it was stopped from outside (signal {})", sig)};
    }
    return {fmt::format("the decoder ended (status {})", WEXITSTATUS(status))};
}

class Pool {
public:
    static Pool& shared() {
        // Never destroyed: helpers left idle end by themselves when the program's end of their
        // socket closes with it.
        static auto* pool = new Pool;
        return *pool;
    }

    // An idle helper, or a new one when fewer than the most run; waits for one to come free
    // otherwise. False, with why, when none can be started or the calling job was abandoned.
    bool acquire(Helper& helper, std::string& why) {
        {
            MutexLock lock(mutex_);
            const bool free = Thread::waitUnlessAbandoned(
                freed_, lock, [this]() PZ_REQUIRES(mutex_) { return !idle_.empty() || running_ < most(); });
            if (!free) {
                why = "given up: its job was stopped";
                return false;
            }
            if (!idle_.empty()) {
                helper = std::move(idle_.back());
                idle_.pop_back();
                return true;
            }
            ++running_;
        }
        if (spawn(helper, why)) return true;
        MutexLock lock(mutex_);
        --running_;
        freed_.notify_one();
        return false;
    }

    // A helper that answered goes back for the next decode.
    void release(Helper helper) {
        MutexLock lock(mutex_);
        idle_.push_back(std::move(helper));
        freed_.notify_one();
    }

    // A helper that did not answer is ended and reaped; answers how it ended.
    Ending discard(Helper& helper) {
        helper.socket.reset();
        ::kill(helper.pid, SIGKILL);
        Ending why = reaped(helper.pid);
        MutexLock lock(mutex_);
        --running_;
        freed_.notify_one();
        return why;
    }

    size_t running() {
        MutexLock lock(mutex_);
        return running_;
    }

    void endIdle() {
        std::vector<Helper> ending;
        {
            MutexLock lock(mutex_);
            ending.swap(idle_);
            running_ -= ending.size();
            freed_.notify_all();
        }
        for (auto& h : ending) {
            h.socket.reset();  // the helper ends at the end of its requests
            (void)reaped(h.pid);
        }
    }

private:
    static size_t most() { return std::max(2u, std::thread::hardware_concurrency()); }

    static bool spawn(Helper& helper, std::string& why) {
        const std::string path = DecodeService::helperPath();
        if (path.empty()) {
            why = "the decode helper photozelto-decode is missing";
            PZ_LOG_ERROR(kLogClass, __func__, "{}", why);
            return false;
        }
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
            why = std::string("socketpair: ") + std::strerror(errno);
            return false;
        }
        FileDescriptor ours(pair[0]);
        // Above the helper's own number, so that the move below always clears close-on-exec.
        FileDescriptor theirs(::fcntl(pair[1], F_DUPFD_CLOEXEC, kHelperSocket + 1));
        ::close(pair[1]);
        if (!theirs) {
            why = std::string("fcntl: ") + std::strerror(errno);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, theirs.get(), kHelperSocket);
        // Nothing else of the program's reaches the helper (its listening socket, its lock file).
        posix_spawn_file_actions_addclosefrom_np(&actions, kHelperSocket + 1);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // The program blocks its stop signals in every thread and ignores SIGPIPE; the helper
        // starts with the defaults (its processor time ends it with SIGXCPU).
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGXCPU, SIGCHLD}) sigaddset(&defaults, sig);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // A session of its own, away from the terminal: Ctrl-C there (SIGINT to the whole foreground
        // group) or the terminal closing (SIGHUP) reaches the program alone, which ends its decodes
        // itself, rather than killing a decode midway, which would count as the picture's failure.
        // The helper still ends with the program however that ends, killed too: it ends once the
        // program's end of its socket closes (DecodeHelperMain).
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

        const std::string level = Log::levelName(Log::level());
        std::vector<char*> argv{const_cast<char*>(path.c_str()), const_cast<char*>("--log"),
                                const_cast<char*>(level.c_str()), nullptr};
        // Fewer malloc arenas: each reserves address space, which the helper's bound counts.
        std::vector<std::string> env{"MALLOC_ARENA_MAX=2"};
        // The helper's decoders keep their scratch in its memory; should a library still write a
        // temporary file, it lands in the program's own temporary folder, which the program empties,
        // never in the system's.
        if (Container::isOpen()) env.push_back("TMPDIR=" + Container::temporary().string());
        for (char** e = environ; e && *e; ++e)
            if (std::strncmp(*e, "MALLOC_ARENA_MAX=", 17) != 0 &&
                (!Container::isOpen() || std::strncmp(*e, "TMPDIR=", 7) != 0))
                env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        pid_t pid = -1;
        const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (rc != 0) {
            why = fmt::format("cannot start {}: {}", path, std::strerror(rc));
            PZ_LOG_ERROR(kLogClass, __func__, "{}", why);
            return false;
        }
        helper.pid = pid;
        helper.socket = std::move(ours);
        helper.statm = FileDescriptor::open(fmt::format("/proc/{}/statm", pid), O_RDONLY);
        PZ_LOG_DEBUG(kLogClass, __func__, "started helper {}", pid);
        return true;
    }

    Mutex mutex_;
    std::condition_variable freed_;
    std::vector<Helper> idle_ PZ_GUARDED_BY(mutex_);
    size_t running_ PZ_GUARDED_BY(mutex_) = 0;  // idle and busy
};

enum class Waited { Answered, Ended, Stopped, TooLong, Outgrew };

// How often a decode is looked at: a decoder fills what it takes as it decodes (a HEIC picture's
// planes at some 100 MB a second), so that a helper past its bound is ended within a few megabytes
// of it, for a few reads of a short file a decode.
constexpr int kGrowthLookMs = 10;

// What a helper holds of its own while it serves a request, watched against the room its decode
// holds, from the request's start: before its header has been accepted, the room for reading a
// header (a video's streams are read and their first frames decoded before its size is known: a
// movie of hundreds of tracks takes gigabytes there), and from then on the room its header asked
// for. A header may lie about what it decodes to (a HEIC picture declaring 64 x 64 while its coded
// picture is 16384 x 16384): the room asked for is then nothing, and what the decoder holds is
// whatever the picture really is. Whatever the decoder and whatever the lie, the helper may grow
// only by what its room allows (decode::mostGrowthFor) from what it held when the request came.
// What counts is the helper's anonymous resident memory: the libraries' code, read from their files
// as the decoders first run, and the file it reads, where it is mapped, are the machine's to share,
// and the pixels it answers with (a memory file) are sized by the header that was granted.
class GrowthWatch {
public:
    // Watches the helper from what it holds now, its request not yet sent. Where the system does not
    // say what a process holds, nothing is watched.
    void start(const Helper& helper, uint64_t headerRoom) {
        statm_ = helper.statm.get();
        const auto held = heldNow();
        if (!held) {
            statm_ = -1;
            static std::once_flag said;
            std::call_once(said, [pid = helper.pid] {
                PZ_LOG_WARN(kLogClass, __func__, "what helper {} holds cannot be read: decodes are not watched", pid);
            });
            return;
        }
        start_ = *held;
        most_ = 0;
        headerRoom_ = headerRoom;
        allowed_ = decode::mostGrowthFor(headerRoom);
    }
    // The decode's header has been accepted and its room `granted`: it may grow by what that allows,
    // beside what reading its header was granted (a video's reader keeps its index while it decodes).
    void grant(uint64_t granted) {
        granted_ = granted;
        allowed_ = decode::mostGrowthFor(headerRoom_ + granted);
    }
    uint64_t headerRoom() const { return headerRoom_; }
    bool watching() const { return statm_ >= 0; }
    // Whether the helper now holds more than its decode may add to what it held at its start.
    bool outgrown() {
        const auto held = heldNow();
        if (!held) return false;
        most_ = std::max(most_, *held > start_ ? *held - start_ : 0);
        return most_ > allowed_;
    }
    // The most the helper was seen to add, and what it may add.
    uint64_t most() const { return most_; }
    uint64_t allowed() const { return allowed_; }
    // The room its header asked for; none while its header is being read.
    std::optional<uint64_t> granted() const { return granted_; }

private:
    // Its anonymous resident bytes: the resident pages less those shared with files and memory files.
    std::optional<uint64_t> heldNow() const {
        if (statm_ < 0) return std::nullopt;
        char text[128];
        const ssize_t n = ::pread(statm_, text, sizeof text - 1, 0);
        if (n <= 0) return std::nullopt;
        text[n] = 0;
        unsigned long long size = 0, resident = 0, shared = 0;
        if (std::sscanf(text, "%llu %llu %llu", &size, &resident, &shared) != 3) return std::nullopt;
        static const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
        return uint64_t(resident > shared ? resident - shared : 0) * page;
    }

    int statm_ = -1;
    uint64_t start_ = 0, most_ = 0, allowed_ = 0, headerRoom_ = 0;
    std::optional<uint64_t> granted_;
};

// Waits for the helper's reply, and, when its decode asks for room, for room in the budget of the
// decodes running at once: `room` holds the room for reading a header when this starts, and grows
// to what the decode asked for (held until the caller lets it go). The calling job's abandonment
// (its owner waits for it to end) kills the helper, which ends the wait at once; its cancel or
// abandonment ends a wait for room.
Waited waitForReply(Helper& helper, Reply& reply, DecodeBudget::Room& room, GrowthWatch& watch,
                    const std::string& name) {
    const std::shared_ptr<Thread> self = Thread::current();
    const pid_t pid = helper.pid;
    Thread* job = self.get();
    auto watchJob = [&] {
        return self->setWaker([job, pid] {
            if (job->isAbandoned()) ::kill(pid, SIGKILL);
        });
    };
    if (!watchJob()) return Waited::Stopped;
    auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    Waited outcome = Waited::Ended;
    bool granted = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            outcome = Waited::TooLong;
            break;
        }
        pollfd p{helper.socket.get(), POLLIN, 0};
        const int rc = ::poll(&p, 1, int(std::min<int64_t>(left.count(), watch.watching() ? kGrowthLookMs : 60'000)));
        if (watch.watching() && watch.outgrown()) {
            outcome = Waited::Outgrew;
            break;
        }
        if (rc < 0 && errno == EINTR) continue;
        if (rc == 0) continue;
        uint64_t asked = 0;
        const HelperSaid said =
            rc > 0 ? decode::receiveFromHelper(helper.socket.get(), reply, asked) : HelperSaid::Nothing;
        if (said == HelperSaid::RoomAsked && !granted) {
            granted = true;
            // The wait for room is the job's, not the helper's: the helper waits without running.
            self->clearWaker();
            if (!DecodeBudget::shared().grow(room, decode::mostHeldFor(watch.headerRoom() + asked)))
                return Waited::Stopped;
            PZ_LOG_DEBUG(kLogClass, __func__, "{} holds {} bytes in helper {}", name, asked, pid);
            if (!watchJob()) return Waited::Stopped;
            watch.grant(asked);
            if (!decode::giveRoom(helper.socket.get())) break;
            deadline = std::chrono::steady_clock::now() + kLongestWait;
            continue;
        }
        // A helper that asks twice says what no helper says: it is ended as one that did not answer.
        outcome = said == HelperSaid::Replied ? Waited::Answered : Waited::Ended;
        break;
    }
    self->clearWaker();
    if (outcome != Waited::Answered && self->isAbandoned()) return Waited::Stopped;
    return outcome;
}

// The lines the helper logged, into the program's own log.
void logWhatTheHelperLogged(const std::string& log) {
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        if (end > at + 1 && log[at] >= '0' && log[at] <= '4')
            Log::writeLine(LogLevel(log[at] - '0'), std::string_view(log).substr(at + 1, end - at - 1));
        at = end + 1;
    }
}

}  // namespace

Reply DecodeService::run(const Request& asked, int file, const std::string& name) {
    Request request = asked;
    request.logLevel = int32_t(Log::level());
    tLastFailureNotTheFiles = false;
    // A decode that could not run, or was ended from outside the helper, says nothing of the file.
    auto notTheFiles = [](Reply& reply) -> Reply {
        tLastFailureNotTheFiles = true;
        return std::move(reply);
    };
    Reply failed;
    // What reading the file's header may hold grows with the file where its header lists what it
    // holds (a video's samples).
    struct stat st {};
    const uint64_t headerRoom =
        decode::headerRoomFor(request.kind, ::fstat(file, &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0);
    auto& pool = Pool::shared();
    // A helper left idle may have ended meanwhile (killed from outside): one more try with another.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Helper helper;
        if (!pool.acquire(helper, failed.error)) return notTheFiles(failed);
        // Room for reading the file's header, held from before the helper has the request: whatever
        // the file makes its helper hold before its header has been accepted is counted among the
        // decodes running at once too.
        DecodeBudget::Room room;
        if (!DecodeBudget::shared().take(decode::mostHeldFor(headerRoom), room)) {
            pool.release(std::move(helper));
            failed.error = "given up: its job was stopped";
            return notTheFiles(failed);
        }
        GrowthWatch watch;
        watch.start(helper, headerRoom);
        if (Error error; !decode::sendRequest(helper.socket.get(), request, file, &error)) {
            failed.error = pool.discard(helper).why;
            PZ_LOG_DEBUG(kLogClass, __func__, "helper {} gone before {}: {}", helper.pid, name, failed.error);
            continue;
        }
        // Said once the helper holds the request: from here an end of the helper ends this decode.
        PZ_LOG_DEBUG(kLogClass, __func__, "decoding {} in helper {} {}", name, helper.pid, threadPlaceText());
        Reply reply;
        switch (waitForReply(helper, reply, room, watch, name)) {
            case Waited::Answered:
                if (watch.watching())
                    PZ_LOG_DEBUG(kLogClass, __func__, "{} grew helper {} by {} bytes of the {} it may (room asked: {})",
                                 name, helper.pid, watch.most(), watch.allowed(), watch.granted().value_or(0));
                pool.release(std::move(helper));
                logWhatTheHelperLogged(reply.log);
                return reply;
            case Waited::Stopped:
                (void)pool.discard(helper);
                failed.error = "given up: its job was stopped";
                return notTheFiles(failed);
            case Waited::TooLong:
                (void)pool.discard(helper);
                failed.error = fmt::format("given up after {} s", kLongestWait.count());
                PZ_LOG_WARN(kLogClass, __func__, "{}: {}", name, failed.error);
                return notTheFiles(failed);
            case Waited::Outgrew:
                // The decode holds more than its header asked room for: the file lied about what it
                // holds, which says as much of it as a damaged file's failure does.
                (void)pool.discard(helper);
                failed.error = watch.granted()
                                   ? fmt::format(
                                         "given up: it took {} bytes, more than the {} its header asked room for "
                                         "allows",
                                         watch.most(), watch.allowed())
                                   : fmt::format(
                                         "given up: it took {} bytes before its header was accepted, more than the "
                                         "{} the reading of a header may take",
                                         watch.most(), watch.allowed());
                PZ_LOG_WARN(kLogClass, __func__, "{}: {}", name, failed.error);
                return failed;
            case Waited::Ended: {
                const Ending ending = pool.discard(helper);
                failed.error = "given up: " + ending.why;
                PZ_LOG_WARN(kLogClass, __func__, "{}: {}", name, failed.error);
                if (ending.byTheFile) return failed;
                return notTheFiles(failed);
            }
        }
    }
    return notTheFiles(failed);
}

bool DecodeService::lastFailureWasNotTheFiles() { return tLastFailureNotTheFiles; }

std::string DecodeService::helperPath() {
    static const std::string path = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Beside the program (the build's folder, or an installed copy's).
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) {
            const fs::path beside = self.parent_path() / "photozelto-decode";
            if (::access(beside.c_str(), X_OK) == 0) return beside.string();
        }
#ifdef PZ_DECODE_HELPER
        // Where the build put it, for the test and benchmark programs of the build.
        if (::access(PZ_DECODE_HELPER, X_OK) == 0) return std::string(PZ_DECODE_HELPER);
#endif
        return std::string();
    }();
    return path;
}

size_t DecodeService::runningHelpers() { return Pool::shared().running(); }

void DecodeService::endIdleHelpers() { Pool::shared().endIdle(); }

}  // namespace platform
