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

// Runs a tool with its output thrown away; true when it exited 0.
inline bool runTool(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
                      const std::string& unit = "") {
    const char* file = std::getenv("PZ_BENCH_TABLE");
    if (!file || !*file) return;
    std::ofstream out(file, std::ios::app);
    out << work << '\t' << (peer.empty() ? "-" : peer) << '\t' << value << '\t' << goal << '\t' << kind << '\t' << unit
        << '\n';
}

// A comparison whose figure is shown without a goal, with the reason (`bound`, e.g. "bound by the
// detector") where the goal would be: what limits it is work that no implementation of the same
// behaviour can skip. It does not count among the goals.
inline void reportBound(benchmark::State& state, const std::string& work, const std::string& peer, double value,
                        const std::string& bound, const std::string& counter = "speedup") {
    state.counters[counter] = value;
    const char* file = std::getenv("PZ_BENCH_TABLE");
    if (!file || !*file) return;
    std::ofstream out(file, std::ios::app);
    out << work << '\t' << (peer.empty() ? "-" : peer) << '\t' << value << '\t' << 0 << '\t' << "bound" << '\t' << ""
        << '\t' << bound << '\n';
}

// A comparison with a peer: the counter `counter` (default "speedup") of the benchmark and a line of
// the table; met when the speedup is at least `goal` (0: no goal set).
inline void reportSpeedup(benchmark::State& state, const std::string& work, const std::string& peer, double value,
                          double goal, const std::string& counter = "speedup") {
    state.counters[counter] = value;
    tableLine(work, peer, value, "min", goal);
}

// A goal of our own without a peer (a stall, a memory ceiling): met when `value` is at most `goal`.
inline void reportCeiling(benchmark::State& state, const std::string& work, const std::string& counter, double value,
                          double goal, const std::string& unit) {
    state.counters[counter] = value;
    tableLine(work, "", value, "max", goal, unit);
}

}  // namespace bench
