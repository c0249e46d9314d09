// BenchSupport.h — small helpers the benchmark programs share: sizes from the environment, running a
// system tool to compare against, and timing a piece of work.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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
// so that large fixtures stay off /tmp); the caller removes it.
inline std::filesystem::path scratchFolder(const std::string& prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec || base.empty()) base = std::filesystem::current_path();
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

}  // namespace bench
