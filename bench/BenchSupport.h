// BenchSupport.h — small helpers the benchmark programs share: sizes from the environment, running a
// system tool to compare against, timing a piece of work, and the line each comparison adds to the
// table `make bench` ends with.
//
// One convention for every comparison: "speedup" is the peer's time over ours (above 1: we are
// faster); for a throughput it is ours over the peer's, the same direction.
#pragma once
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// A positive whole number from the environment variable `name`, else `fallback`.
inline uint64_t envNumber(const char* name, uint64_t fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    unsigned long long n = std::strtoull(v, &end, 10);
    return (end && *end == 0 && n > 0) ? n : fallback;
}

// Starts a tool with its output thrown away (its errors still show); its process id, or -1 when it
// could not be started. waitTool says how it ended.
inline pid_t startTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for a process that startTool started: empty when it exited 0, else how it ended ("exited
// with status 1", "was killed by signal 9", "could not be started").
inline std::string waitTool(pid_t pid) {
    if (pid < 0) return "could not be started";
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
    if (got != pid) return "could not be waited for";
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? "" : "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
    return "ended with wait status " + std::to_string(status);
}

// Runs a tool with its output thrown away; true when it exited 0.
inline bool runTool(const std::vector<std::string>& args) { return waitTool(startTool(args)).empty(); }

// A new empty folder named `prefix` + a random part beside this program (inside the build folder,
// so that large fixtures stay off /tmp), or inside the folder PZ_BENCH_SCRATCH names (made when
// missing); the caller removes it.
inline std::filesystem::path scratchFolder(const std::string& prefix) {
    std::error_code ec;
    std::filesystem::path base;
    if (const char* chosen = std::getenv("PZ_BENCH_SCRATCH"); chosen && *chosen) {
        base = chosen;
        std::filesystem::create_directories(base, ec);
    } else {
        base = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
        if (ec || base.empty()) base = std::filesystem::current_path();
    }
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// The regular files under `folder`, at any depth.
inline uint64_t countFiles(const std::filesystem::path& folder) {
    uint64_t n = 0;
    std::error_code ec;
    namespace fs = std::filesystem;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        n += it->is_regular_file();
    return n;
}

// The number of entries a zip file's end record gives (zip64's where the plain one is full); 0 when
// there is none.
inline uint64_t zipEntries(const std::filesystem::path& zip) {
    std::ifstream in(zip, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (size < 22) return 0;
    const std::streamoff tail = std::min<std::streamoff>(size, 65536 + 22);
    std::string bytes(static_cast<size_t>(tail), '\0');
    in.seekg(size - tail);
    if (!in.read(bytes.data(), tail)) return 0;
    auto number = [&](size_t at, int width) {
        uint64_t v = 0;
        for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + size_t(i)]);
        return v;
    };
    for (size_t at = bytes.size() - 22 + 1; at-- > 0;) {
        if (bytes.compare(at, 4, "PK\x05\x06") != 0) continue;
        const uint64_t plain = number(at + 10, 2);
        if (plain != 0xFFFF) return plain;
        // The zip64 end record's locator lies just before, and the record itself before that.
        if (at < 20 || bytes.compare(at - 20, 4, "PK\x06\x07") != 0) return 0;
        const uint64_t record = number(at - 20 + 8, 8);
        const std::streamoff start = size - tail;
        if (std::streamoff(record) < start) return 0;
        const size_t local = size_t(std::streamoff(record) - start);
        return local + 40 <= bytes.size() && bytes.compare(local, 4, "PK\x06\x06") == 0 ? number(local + 32, 8) : 0;
    }
    return 0;
}

// Whether a command of that name is installed.
inline bool haveTool(const char* name) { return runTool({"sh", "-c", std::string("command -v ") + name}); }

// Wall-clock seconds that `f` takes.
template <typename F>
double seconds(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A loopback port that was free a moment ago.
inline uint16_t freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Standard output of a shell command.
inline std::string capture(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
    return out;
}

// A file of `bytes` bytes of a repeating pattern, written in 1 MiB blocks.
inline void writePatternFile(const std::filesystem::path& path, uint64_t bytes) {
    std::ofstream out(path, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 13 + 1);
    for (uint64_t left = bytes; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

// Brings the page cache to the same state before each side of a comparison of copies: nothing
// left to write (the other side's copy flushed, so that its write-back does not run while this side
// is timed) and the whole source read into the cache.
inline void samePageCacheState(const std::string& source) {
    ::sync();
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    std::vector<char> buffer(1 << 20);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {}
    ::close(fd);
}

// Why the benchmark running on this thread failed, as failCheck was told.
inline std::string& checkFailure() {
    static thread_local std::string why;
    return why;
}

// A side's result was wrong (a tool failed, an answer was not a success, the output is missing or
// not what the other side made): the benchmark ends with `why` as its error, and every table line
// it reports afterwards shows the failure and no value, which counts as a goal not met. A ratio is
// only ever reported for results both sides were checked to have made. The first failure is the one
// told; every error of a benchmark goes through here, so that the table can say which.
inline void failCheck(benchmark::State& state, const std::string& why) {
    if (state.error_occurred()) return;
    checkFailure() = why;
    state.SkipWithError(why.c_str());
}

// Whether the benchmark failed a check, and why.
inline bool failed(const benchmark::State& state, std::string* why = nullptr) {
    if (!state.error_occurred()) return false;
    if (why) *why = checkFailure().empty() ? std::string("the benchmark failed") : checkFailure();
    return true;
}

// The peer's time over ours (0 when either is missing).
inline double speedup(double peerSeconds, double ourSeconds) {
    return peerSeconds > 0 && ourSeconds > 0 ? peerSeconds / ourSeconds : 0;
}

// One line of the closing table, appended to the file PZ_BENCH_TABLE names (`make bench` sets it;
// without it nothing is written). Tab-separated: work, peer, value, goal, kind, where kind "min"
// means the value must reach the goal (a speedup) and "max" that it must stay at or under it (a
// stall in ms, a size in MiB); a goal of 0 is no goal (the line shows the value only); `unit`
// follows the value in the table. A seventh field, with kind "bound", says what binds the row
// (reportBound).
inline void tableLine(const std::string& work, const std::string& peer, double value, const char* kind, double goal,
                      const std::string& unit = "", const std::string& note = "") {
    const char* file = std::getenv("PZ_BENCH_TABLE");
    if (!file || !*file) return;
    std::ofstream out(file, std::ios::app);
    out << work << '\t' << (peer.empty() ? "-" : peer) << '\t' << value << '\t' << goal << '\t' << kind << '\t' << unit
        << '\t' << note << '\n';
}

// The line of a comparison whose check failed: kind "failed-" and the kind it would have had, no
// value, the reason as its note. True when it was written in place of the value.
inline bool tableLineIfFailed(const benchmark::State& state, const std::string& work, const std::string& peer,
                              double goal, const std::string& kind, const std::string& unit = "") {
    std::string why;
    if (!failed(state, &why)) return false;
    // One line of the table: tabs and line ends of a tool's message become spaces.
    for (char& c : why)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    tableLine(work, peer, 0, ("failed-" + kind).c_str(), goal, unit, why);
    return true;
}

// A comparison whose figure is shown without a goal, with the reason (`bound`, e.g. "bound by the
// detector") where the goal would be: what limits it is work that no implementation of the same
// behaviour can skip. It does not count among the goals.
inline void reportBound(benchmark::State& state, const std::string& work, const std::string& peer, double value,
                        const std::string& bound, const std::string& counter = "speedup") {
    if (tableLineIfFailed(state, work, peer, 0, "bound")) return;
    state.counters[counter] = value;
    tableLine(work, peer, value, "bound", 0, "", bound);
}

// A comparison with a peer: the counter `counter` (default "speedup") of the benchmark and a line of
// the table; met when the speedup is at least `goal` (0: no goal set).
inline void reportSpeedup(benchmark::State& state, const std::string& work, const std::string& peer, double value,
                          double goal, const std::string& counter = "speedup") {
    if (tableLineIfFailed(state, work, peer, goal, "min")) return;
    state.counters[counter] = value;
    tableLine(work, peer, value, "min", goal);
}

// A comparison of a benchmark that reports several, each with its own checks: `failure` is what was
// found wrong with either side's result for this one (empty: nothing), and the row shows it in
// place of the value; the other rows of the benchmark keep theirs.
inline void reportChecked(benchmark::State& state, const std::string& work, const std::string& peer,
                          const std::string& failure, double value, double goal,
                          const std::string& counter = "speedup") {
    if (failure.empty()) {
        state.counters[counter] = value;
        tableLine(work, peer, value, "min", goal);
        return;
    }
    failCheck(state, failure);
    std::string why = failure;
    for (char& c : why)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    tableLine(work, peer, 0, "failed-min", goal, "", why);
}

// A goal of our own without a peer (a stall, a memory ceiling): met when `value` is at most `goal`.
inline void reportCeiling(benchmark::State& state, const std::string& work, const std::string& counter, double value,
                          double goal, const std::string& unit) {
    if (tableLineIfFailed(state, work, "", goal, "max", unit)) return;
    state.counters[counter] = value;
    tableLine(work, "", value, "max", goal, unit);
}

}  // namespace bench
