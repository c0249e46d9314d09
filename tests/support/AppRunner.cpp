#include "AppRunner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "HttpTestClient.h"
#include "TestPaths.h"
#include "TestTime.h"
#include "platform/photos/PhotoLibrary.h"

extern char** environ;

namespace {
constexpr int kSpawnAttempts = 10;

// Reads what is ready on `fd` into `out`; false once the writer has closed it.
bool drain(int fd, std::string& out) {
    char buf[8192];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
        out.append(buf, static_cast<size_t>(n));
        return true;
    }
    return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// The peak resident size of a running process in bytes (VmHWM of its status); 0 when unreadable.
uint64_t ownPeakResidentOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    return 0;
}

// The processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(it->path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (comm) state ppid ...": the command may hold blanks and parentheses; its end is the last ')'.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long ppid = 0;
        if (rest >> state >> ppid && ppid == pid) children.push_back(pid_t(std::stol(name)));
    }
    return children;
}

// The peak resident sizes of the process and of every process below it (the decode helpers it
// starts decode its pictures), summed: what the program holds of the machine's memory.
uint64_t peakResidentOf(pid_t pid) {
    uint64_t sum = ownPeakResidentOf(pid);
    for (pid_t child : childrenOf(pid)) sum += peakResidentOf(child);
    return sum;
}

// The resident size of a running process in bytes now (VmRSS of its status); 0 when unreadable.
uint64_t residentNowOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
    return 0;
}

// The resident sizes now of every process below `pid`, summed: what its helpers hold at once.
uint64_t helpersResidentNowOf(pid_t pid) {
    uint64_t sum = 0;
    for (pid_t child : childrenOf(pid)) sum += residentNowOf(child) + helpersResidentNowOf(child);
    return sum;
}

// The largest peak resident size of one process below `pid`.
uint64_t largestHelperPeakOf(pid_t pid) {
    uint64_t largest = 0;
    for (pid_t child : childrenOf(pid))
        largest = std::max({largest, ownPeakResidentOf(child), largestHelperPeakOf(child)});
    return largest;
}

// How often the resident size is looked at while a limit is set: the kernel keeps the peak, so a
// look misses nothing, and a program growing by gigabytes a second is caught within a few hundred
// megabytes of the limit.
constexpr std::chrono::milliseconds kResidentLook{50};
}  // namespace

AppRun runApp(const std::vector<std::string>& args, const std::optional<std::string>& script, double timeoutSeconds) {
    AppRunOptions options;
    options.script = script;
    options.timeoutSeconds = timeoutSeconds;
    return runAppWith(args, options);
}

namespace {
std::optional<std::string> homeIn(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--home" && i + 1 < args.size()) return args[i + 1];
        if (args[i].starts_with("--home=")) return args[i].substr(7);
    }
    return std::nullopt;
}
}  // namespace

AppRun runAppWith(const std::vector<std::string>& args, const AppRunOptions& options) {
    const auto& script = options.script;
    if (auto home = homeIn(args); home && script && options.photoAccessAnswered) {
        if (auto library =
                platform::photos::PhotoLibrary::open(std::filesystem::path(*home) / "device" / "PhotoLibrary");
            library && library->authorizationStatus() == platform::photos::AuthorizationStatus::NotDetermined)
            library->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
    }
    const double timeoutSeconds = testSeconds(options.timeoutSeconds);
    AppRun run;
    std::vector<std::string> argv{PZ_APP_EXECUTABLE};
    argv.insert(argv.end(), args.begin(), args.end());
    // Programs under test share the machine: their share servers take a free loopback port. The
    // photo import and the lock's reset serve nothing, and refuse the option.
    auto given = [&args](const std::string& option) {
        return std::any_of(args.begin(), args.end(),
                           [&](const std::string& a) { return a == option || a.starts_with(option + "="); });
    };
    if (!given("--listen") && !given("--import-photos") && !given("--reset-lock")) {
        argv.push_back("--listen");
        argv.push_back("127.0.0.1:0");
    }

    std::filesystem::path scriptFile;
    // A program that could not be started says why, so that a failing test names the cause.
    auto notStarted = [&run](const std::string& what, int error) {
        run.errors = "the program was not started: " + what + ": " + std::strerror(error) + "\n";
        return run;
    };
    if (script) {
        std::string pattern = (std::filesystem::temp_directory_path() / "pz-script-XXXXXX").string();
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) return notStarted("cannot make the script file " + pattern, errno);
        ::close(fd);
        scriptFile = pattern;
        std::ofstream file(scriptFile, std::ios::binary);
        file << *script;
        file.close();
        if (!file) {
            std::error_code ec;
            std::filesystem::remove(scriptFile, ec);
            return notStarted("cannot write the script file " + pattern, errno ? errno : EIO);
        }
        argv.push_back("--script");
        argv.push_back(scriptFile.string());
    }
    auto removeScript = [&scriptFile] {
        std::error_code ec;
        if (!scriptFile.empty()) std::filesystem::remove(scriptFile, ec);
    };

    int out[2], err[2], in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        const int error = errno;
        removeScript();
        return notStarted("pipe", error);
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(out[0]), ::close(out[1]);
        removeScript();
        return notStarted("pipe", error);
    }
    // The input is small: it fits the pipe, which is written before the program runs, and closed
    // then unless more is to follow.
    const bool moreInput = !options.inputOnceSeen.empty() || !options.thenSteps.empty();
    if ((!options.input.empty() || moreInput) && ::pipe2(in, O_CLOEXEC) == 0) {
        const bool written =
            ::write(in[1], options.input.data(), options.input.size()) == ssize_t(options.input.size());
        if (!written || !moreInput) {
            ::close(in[1]);
            in[1] = -1;
        }
        if (!written) {
            ::close(in[0]);
            in[0] = -1;
        }
    }
    // Writes `more` and, unless `keepOpen`, ends the input.
    auto endInput = [&in](const std::string& more, bool keepOpen = false) {
        if (in[1] < 0) return;
        if (!more.empty()) {
            // A program that has ended already makes the write fail with EPIPE: its SIGPIPE is taken
            // here, never delivered to the test.
            sigset_t pipeSignal, old;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
            if (::write(in[1], more.data(), more.size()) != ssize_t(more.size()))
                std::fprintf(stderr, "AppRunner: the input that follows was not written whole\n");
            const timespec now{};
            while (::sigtimedwait(&pipeSignal, nullptr, &now) > 0) {}
            ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        }
        if (keepOpen) return;
        ::close(in[1]);
        in[1] = -1;
    };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in[0] >= 0) posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    // Under AddressSanitizer a run watched for its resident size holds back only a little of what it
    // frees (the sanitizer's own default holds a quarter of a gigabyte, and several times that in
    // memory it never gives back), so that its bound measures the program rather than the sanitizer.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
#if defined(__SANITIZE_ADDRESS__)
    if (options.residentLimitBytes > 0 || options.helperResidentLimitBytes > 0) {
        const std::string name = "ASAN_OPTIONS=";
        auto set = std::find_if(environment.begin(), environment.end(),
                                [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        if (set == environment.end()) set = environment.insert(environment.end(), name);
        *set += (set->size() > name.size() ? ":" : "") + std::string("quarantine_size_mb=32");
    }
#endif
    std::vector<char*> cenv;
    for (auto& e : environment) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid = -1;
    // A machine busy with other builds and tests can be short of processes or memory for a moment:
    // such a start is tried again, a few times, after a growing pause.
    int spawned = 0;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.signalGroup) {
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    }
    for (int attempt = 0;; ++attempt) {
        spawned = ::posix_spawn(&pid, cargv[0], &actions, &attributes, cargv.data(), cenv.data());
        const bool passing = spawned == EAGAIN || spawned == ENOMEM || spawned == ETXTBSY;
        if (!passing || attempt == kSpawnAttempts - 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50 << std::min(attempt, 5)));
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) run.errors = "the program was not started: " + argv[0] + ": " + std::strerror(spawned) + "\n";
    ::close(out[1]);
    ::close(err[1]);
    if (in[0] >= 0) ::close(in[0]);

    if (spawned == 0) {
        if (options.started) options.started(int(pid));
        // Read both streams until the program closes them, within the time limit.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        bool outOpen = true, errOpen = true, signalled = false, ranBeside = false, wroteOnceSeen = false;
        std::chrono::steady_clock::time_point signalledAt;
        // The next of the later steps, and where standard output is looked at for it.
        size_t nextStep = 0, stepFrom = 0;
        uint64_t watchedPeak = 0;
        while (outOpen || errOpen) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                run.timedOut = true;
                ::kill(pid, SIGKILL);
                break;
            }
            if (options.residentLimitBytes) {
                left = std::min(left, kResidentLook);
                const uint64_t peak = peakResidentOf(pid);
                watchedPeak = std::max(watchedPeak, peak);
                if (peak > options.residentLimitBytes) {
                    run.residentLimitPassed = true;
                    ::kill(pid, SIGKILL);
                    break;
                }
            }
            if (options.helpersResidentLimitBytes) {
                left = std::min(left, kResidentLook);
                const uint64_t together = helpersResidentNowOf(pid);
                run.peakHelpersResidentBytes = std::max(run.peakHelpersResidentBytes, together);
                if (together > options.helpersResidentLimitBytes) {
                    run.residentLimitPassed = true;
                    ::kill(pid, SIGKILL);
                    break;
                }
            }
            if (options.helperResidentLimitBytes) {
                left = std::min(left, kResidentLook);
                const uint64_t largest = largestHelperPeakOf(pid);
                run.peakHelperResidentBytes = std::max(run.peakHelperResidentBytes, largest);
                if (largest > options.helperResidentLimitBytes) {
                    run.residentLimitPassed = true;
                    ::kill(pid, SIGKILL);
                    break;
                }
            }
            pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
            if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
            if (outOpen && fds[0].revents) outOpen = drain(out[0], run.output);
            if (errOpen && fds[1].revents) errOpen = drain(err[0], run.errors);
            const bool seen =
                (!options.signalWhen.empty() && run.output.find(options.signalWhen) != std::string::npos) ||
                (!options.signalWhenLogged.empty() && run.errors.find(options.signalWhenLogged) != std::string::npos);
            if (options.whileRunning && !ranBeside && seen) {
                ranBeside = true;
                options.whileRunning(run.output, run.errors);
            }
            if (seen && !wroteOnceSeen) {
                wroteOnceSeen = true;
                endInput(options.inputOnceSeen, !options.thenSteps.empty());
                stepFrom = run.output.size();
            }
            if (wroteOnceSeen && nextStep < options.thenSteps.size() &&
                run.output.find(options.thenSteps[nextStep].whenShown, stepFrom) != std::string::npos) {
                const AppRunStep& step = options.thenSteps[nextStep++];
                if (step.run) step.run(run.output, run.errors);
                endInput(step.input, nextStep < options.thenSteps.size());
                stepFrom = run.output.size();
            }
            const bool ready =
                seen && (options.signalAfter.empty() || run.output.find(options.signalAfter) != std::string::npos) &&
                (options.signalAfterLogged.empty() || run.errors.find(options.signalAfterLogged) != std::string::npos);
            if (options.signal && !signalled && ready) {
                signalledAt = std::chrono::steady_clock::now();
                ::kill(options.signalGroup ? -pid : pid, options.signal);
                signalled = true;
            }
        }
        endInput({});
        int status = 0;
        struct rusage usage {};
        while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
        if (signalled)
            run.secondsFromSignalToEnd =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - signalledAt).count();
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.peakResidentBytes = std::max(uint64_t(usage.ru_maxrss) * 1024, watchedPeak);
    }
    endInput({});
    ::close(out[0]);
    ::close(err[0]);
    if (!scriptFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(scriptFile, ec);
    }
    return run;
}

std::string transcriptAfter(const std::string& output, const std::string& command, size_t from) {
    size_t start = output.find("> " + command + "\n", from);
    if (start == std::string::npos) return {};
    size_t end = output.find("\n> ", start + 1);
    return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> alertTextsAfter(const std::string& output, const std::string& command, size_t from) {
    const std::string shown = transcriptAfter(output, command, from);
    std::vector<std::string> out;
    for (size_t at = shown.find("Alert "); at != std::string::npos; at = shown.find("Alert ", at + 1)) {
        const std::string lead = "\n  \"";
        const size_t text = shown.find(lead, at);
        if (text == std::string::npos) break;
        const size_t begin = text + lead.size();
        out.push_back(shown.substr(begin, shown.find("\"\n", begin) - begin));
    }
    return out;
}

uint64_t residentBoundOfThisBuild(uint64_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    return bytes * 3 + (uint64_t(512) << 20);
#else
    return bytes;
#endif
}

uint16_t shownSharingPort(const std::string& output) {
    const std::string shown = "\"http://127.0.0.1:";
    const size_t at = output.find(shown);
    return at == std::string::npos ? 0 : uint16_t(std::stoi(output.substr(at + shown.size())));
}

std::vector<int> statusesServedToAStranger(const std::string& home, const std::vector<std::string>& targets) {
    std::vector<int> statuses;
    for (const auto& reply : repliesServedToAStranger(home, targets)) statuses.push_back(reply.status);
    return statuses;
}

std::vector<HttpReply> repliesServedToAStranger(const std::string& home, const std::vector<std::string>& targets) {
    std::vector<PageRequest> requests;
    for (const auto& target : targets) requests.push_back({"GET", target, ""});
    return answersToAStranger(home, requests);
}

std::vector<HttpReply> answersToAStranger(const std::string& home, const std::vector<PageRequest>& requests) {
    AppRunOptions options;
    const std::string listening = "listening on 127.0.0.1:";
    options.signalWhenLogged = listening;
    options.signal = SIGTERM;
    std::vector<HttpReply> replies;
    options.whileRunning = [&](const std::string&, const std::string& log) {
        const size_t at = log.find(listening) + listening.size();
        HttpTestClient client("127.0.0.1", uint16_t(std::stoi(log.substr(at))));
        for (const auto& r : requests)
            replies.push_back(r.method == "GET"
                                  ? client.get(r.target)
                                  : client.request(r.method, r.target,
                                                   {{"Content-Type", "application/x-www-form-urlencoded"}}, r.body));
    };
    const AppRun served = runAppWith({"--home", home, "--no-console", "--log", "info"}, options);
    EXPECT_FALSE(served.timedOut) << served.errors;
    EXPECT_EQ(replies.size(), requests.size()) << served.errors;
    return replies;
}

LoggedPlaces placesLogged(const std::string& log, const std::string& head) {
    LoggedPlaces n;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("] " + head + " ") == std::string::npos) continue;
        ++n.all;
        if (line.find("on the main thread") != std::string::npos) ++n.onMain;
    }
    return n;
}
