// bench_http — the Wi-Fi share server against nginx serving the same files on loopback, in the
// same run:
// - Download: one file (PZ_BENCH_HTTP_BYTES, default 1 GiB) fetched from our server ("downloadtemp")
//   and from nginx, three times each in turn, each from the same page cache (the file cached,
//   nothing left to write), the best time of each counted; counters in MiB/s and "speedup" =
//   nginx's time over ours (goal >= 1.0). The client drops the body in the kernel (fetchSeconds):
//   curl, which copies it out in small reads, was as slow as the servers and measured itself.
// - Listings: folders of 10 and of 1,000 items listed ("list") by wrk (4 threads, 32 connections:
//   as many as our server lets one address hold open, so that every connection is served rather
//   than closed and opened again; nginx gets the same) for PZ_BENCH_HTTP_SECONDS (default 5),
//   twice, against nginx sending the same bytes as a static page; the best requests/s of each and
//   "speedup" = ours / nginx's (goal >= 1.0), with the most socket errors wrk saw in a run of each,
//   and the processor time each server spent per request (least of the runs, in µs: "ours_cpu_us",
//   "nginx_cpu_us"), which a busy machine changes far less than the rates.
// Checks, before a ratio: each download ended in a 200 with every byte it announced; in the listing
// rows each server answered the listing's address with a 200 to curl, and under wrk's load wrk
// reported a rate and saw no answer other than 2xx or 3xx and no socket error (connect, read,
// write, timeout) from either server; the page nginx serves holds the bytes of our listing.
// nginx runs as many workers as our server has threads, so that each side has the same cores. wrk has
// four threads: with two, wrk itself was the limit of the 1,000-entry listing (both of its threads
// fully busy, both servers partly idle), and that row measured wrk rather than the servers.
// `make bench` installs nginx-light, wrk and curl when missing; without them the benchmarks report
// an error and the other benchmarks still run. Fixtures live beside this program and are deleted.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/http/HTTPServer.h"
#include "wifishare/server/WiFiShare.h"

namespace fs = std::filesystem;

namespace {

using bench::capture;
using bench::freePort;
using bench::haveTool;

struct WrkRun {
    double rate = 0;
    // Connections wrk saw fail (refused, reset, closed before an answer, timed out): a server
    // that closes connections beyond its own per-address limit shows them here.
    double socketErrors = 0;
    // Answers whose status was not 2xx or 3xx.
    double failedAnswers = 0;
    std::string output;
    // The server's processor time per request served, in µs: what a request costs, which a busy
    // machine changes far less than the rate.
    double cpuMicroseconds = 0;
};

constexpr unsigned kWrkThreads = 4;

// Processor seconds (user and system) a process has used, its threads included.
double processSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i >= 14) ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Processor seconds a server has used: ours, in this process; nginx, its workers (the master's
// children) together.
double serverSeconds(pid_t nginx) {
    if (nginx <= 0) return processSeconds(::getpid());
    double total = 0;
    std::ifstream children("/proc/" + std::to_string(nginx) + "/task/" + std::to_string(nginx) + "/children");
    for (pid_t child; children >> child;) total += processSeconds(child);
    return total;
}

WrkRun wrkRun(const std::string& url, unsigned connections, uint64_t seconds, pid_t nginx = -1) {
    const double before = serverSeconds(nginx);
    const std::string out = capture("wrk -t" + std::to_string(kWrkThreads) + " -c" + std::to_string(connections) +
                                    " -d" + std::to_string(seconds) + "s '" + url + "' 2>&1");
    WrkRun run;
    const double used = serverSeconds(nginx) - before;
    if (const size_t at = out.find("Requests/sec:"); at != std::string::npos)
        run.rate = std::atof(out.c_str() + at + 13);
    // "N requests in 5.00s"
    if (const size_t at = out.find(" requests in "); at != std::string::npos) {
        const size_t start = out.find_last_of(" \n", at - 1) + 1;
        const double requests = std::atof(out.c_str() + start);
        if (requests > 0) run.cpuMicroseconds = used / requests * 1e6;
    }
    run.output = out;
    if (const size_t at = out.find("Non-2xx or 3xx responses:"); at != std::string::npos)
        run.failedAnswers = std::atof(out.c_str() + at + 25);
    if (const size_t at = out.find("Socket errors:"); at != std::string::npos) {
        const std::string line = out.substr(at, out.find('\n', at) - at);
        for (const char* key : {"connect ", "read ", "write ", "timeout "})
            if (const size_t k = line.find(key); k != std::string::npos)
                run.socketErrors += std::atof(line.c_str() + k + std::strlen(key));
    }
    return run;
}

// The seconds one GET of `target` on loopback `port` takes to its last byte; 0 when it did not end
// in a 200 with the body it announced. The client must not be what is measured: curl copies every
// byte into its own 16 KiB buffer and writes it to /dev/null, and was as slow as either server. This
// one takes the head in, then drops the body in the kernel (MSG_TRUNC) in reads of up to 8 MiB, the
// same for both servers.
double fetchSeconds(uint16_t port, const std::string& target) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) ::close(fd);
        return 0;
    }
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string head;
    char buffer[4096];
    size_t end = std::string::npos;
    while (end == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
        end = head.find("\r\n\r\n");
    }
    uint64_t body = end == std::string::npos ? 0 : head.size() - end - 4;
    for (ssize_t n; (n = ::recv(fd, nullptr, 8 << 20, MSG_TRUNC)) > 0;) body += static_cast<uint64_t>(n);
    ::close(fd);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t length = head.find("Content-Length: ");
    if (!head.starts_with("HTTP/1.1 200") || length == std::string::npos || length > end ||
        std::strtoull(head.c_str() + length + 16, nullptr, 10) != body)
        return 0;
    return seconds;
}

// The listed folders' numbers of entries.
constexpr int kListingSizes[] = {10, 1000};

struct Fixture {
    fs::path root;
    fs::path docs;
    uint64_t bytes = bench::envNumber("PZ_BENCH_HTTP_BYTES", 1ULL << 30);
    uint64_t wrkSeconds = bench::envNumber("PZ_BENCH_HTTP_SECONDS", 5);
    // wrk's connections, for both servers alike. They all come from one address (loopback): no
    // more than our server lets one address hold open, or it closes the rest at once and wrk
    // spends its time opening them again.
    unsigned wrkConnections = 64;
    unsigned serverThreads = 1;
    std::shared_ptr<WiFiShare> share;
    pid_t nginx = -1;
    uint16_t nginxPort = 0;
    std::string error;

    Fixture() {
        root = bench::scratchFolder("bench-http-");
        for (const char* tool : {"nginx", "wrk", "curl"})
            if (!haveTool(tool)) error = std::string(tool) + " is not installed (make bench installs it)";
        if (!error.empty()) return;
        platform::Log::setLevel(platform::LogLevel::Error);
        platform::Container::open(root / "home");
        docs = platform::Container::documents();
        writeBig(docs / "big.bin");
        for (int entries : kListingSizes) {
            const fs::path folder = docs / ("list" + std::to_string(entries));
            fs::create_directories(folder);
            for (int i = 0; i < entries; ++i) std::ofstream(folder / ("file " + std::to_string(i) + ".txt")) << "x";
        }
        if (!WiFiShare::setListenAddress("127.0.0.1:0")) {
            error = "the listening address was refused";
            return;
        }
        share = WiFiShare::create();
        share->startHttpServer();
        if (!share->isRunning()) {
            error = "our server did not start";
            return;
        }
        if (const unsigned perAddress = share->webServer()->limits().maxConnectionsPerAddress; perAddress > 0)
            wrkConnections = std::min(wrkConnections, perAddress);
        serverThreads = std::max(1u, share->webServer()->limits().threads);
        // nginx serves Documents and, as its static pages, the bytes of our listings.
        for (int entries : kListingSizes) {
            const std::string name = "list" + std::to_string(entries);
            const std::string listing = capture("curl -s -f '" + ours("/" + name + "?type=list&guid=BENCH") + "'");
            // Each listing names its last file.
            if (listing.find("file " + std::to_string(entries - 1) + ".txt") == std::string::npos) {
                error = "our server did not list " + name;
                return;
            }
            std::ofstream(docs / (name + ".txt")) << listing;
        }
        startNginx(docs);
    }

    ~Fixture() {
        if (nginx > 0) {
            ::kill(nginx, SIGTERM);
            ::waitpid(nginx, nullptr, 0);
        }
        if (share) share->stopHttpServer();
        share.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    std::string ours(const std::string& target) const {
        return "http://127.0.0.1:" + std::to_string(share->port()) + target;
    }
    std::string theirs(const std::string& target) const {
        return "http://127.0.0.1:" + std::to_string(nginxPort) + target;
    }

    void writeBig(const fs::path& path) { bench::writePatternFile(path, bytes); }

    void startNginx(const fs::path& docs) {
        nginxPort = freePort();
        const fs::path prefix = root / "nginx";
        fs::create_directories(prefix / "logs");
        fs::create_directories(prefix / "temp");
        const std::string temp = (prefix / "temp").string();
        std::ofstream(prefix / "nginx.conf")
            << (::geteuid() == 0 ? "user root;\n" : "") << "worker_processes " << serverThreads << ";\n"
            << "error_log " << (prefix / "logs/error.log").string() << ";\npid " << (prefix / "nginx.pid").string()
            << ";\nevents { worker_connections 1024; }\nhttp {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
            << "  keepalive_requests 1000000;\n  client_body_temp_path " << temp << "/body;\n  proxy_temp_path " << temp
            << "/proxy;\n  fastcgi_temp_path " << temp << "/fastcgi;\n  uwsgi_temp_path " << temp
            << "/uwsgi;\n  scgi_temp_path " << temp << "/scgi;\n  server {\n    listen 127.0.0.1:" << nginxPort
            << ";\n    root " << docs.string() << ";\n    default_type text/plain;\n  }\n}\n";
        std::vector<std::string> args = {"nginx", "-p",         prefix.string(), "-c", (prefix / "nginx.conf").string(),
                                         "-g",    "daemon off;"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&nginx, "nginx", nullptr, nullptr, argv.data(), environ) != 0) {
            error = "nginx did not start";
            nginx = -1;
            return;
        }
        for (int i = 0; i < 100; ++i) {
            if (bench::runTool({"curl", "-s", "-f", "-o", "/dev/null", theirs("/list10.txt")})) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        error = "nginx did not answer (see " + (prefix / "logs/error.log").string() + ")";
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void Download1GiB(benchmark::State& state) {
    auto& f = fixture();
    if (!f.error.empty()) {
        bench::failCheck(state, f.error);
        return;
    }
    double ours = 1e9, theirs = 1e9;
    bool ok = true;
    for (auto _ : state) {
        // Turns taken alternately, the best of three each: a busy machine slows both alike. Each
        // side starts from the same page cache: the file read into it, nothing left to write.
        for (int turn = 0; turn < 3; ++turn) {
            bench::samePageCacheState((f.docs / "big.bin").string());
            const double a = fetchSeconds(f.share->port(), "/big.bin?type=downloadtemp");
            bench::samePageCacheState((f.docs / "big.bin").string());
            const double b = fetchSeconds(f.nginxPort, "/big.bin");
            ok = ok && a > 0 && b > 0;
            ours = std::min(ours, a > 0 ? a : 1e9);
            theirs = std::min(theirs, b > 0 ? b : 1e9);
        }
        state.SetIterationTime(ours);
    }
    if (!ok) bench::failCheck(state, "a download did not arrive whole");
    const double mib = static_cast<double>(f.bytes) / (1 << 20);
    state.counters["ours_MiBps"] = mib / ours;
    state.counters["nginx_MiBps"] = mib / theirs;
    bench::reportSpeedup(state, "share server: download of " + std::to_string(f.bytes >> 20) + " MiB", "nginx",
                         bench::speedup(theirs, ours), 1.0);
}
BENCHMARK(Download1GiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void SmallListings(benchmark::State& state) {
    auto& f = fixture();
    if (!f.error.empty()) {
        bench::failCheck(state, f.error);
        return;
    }
    const std::string name = "list" + std::to_string(state.range(0));
    double ours = 0, theirs = 0, oursErrors = 0, theirErrors = 0, oursCpu = 1e9, theirCpu = 1e9;
    std::string failure;
    // What makes a run of wrk unfit to compare: no rate, an answer that was not a success, a socket
    // error.
    auto check = [&](const WrkRun& run, const char* server) {
        if (!failure.empty()) return;
        auto count = [](double n) { return std::to_string(static_cast<long long>(n)); };
        if (run.rate <= 0) {
            std::string head = run.output.substr(0, 200);
            failure = std::string("wrk gave no rate against ") + server + ": " + head;
        } else if (run.failedAnswers > 0)
            failure = std::string(server) + " gave " + count(run.failedAnswers) + " answers other than 2xx or 3xx";
        else if (run.socketErrors > 0)
            failure = std::string("wrk saw ") + count(run.socketErrors) + " socket errors from " + server;
    };
    // wrk counts only answers other than 2xx and 3xx: each address answers 200 to curl first.
    for (const auto& [url, server] : {std::pair{f.ours("/" + name + "?type=list&guid=BENCH"), "our server"},
                                      std::pair{f.theirs("/" + name + ".txt"), "nginx"}})
        if (const std::string code = capture("curl -s -o /dev/null -w '%{http_code}' '" + url + "'"); code != "200")
            failure = std::string(server) + " answered " + (code.empty() ? "nothing" : code) + " to the listing";
    for (auto _ : state) {
        for (int turn = 0; turn < 2 && failure.empty(); ++turn) {
            const WrkRun a = wrkRun(f.ours("/" + name + "?type=list&guid=BENCH"), f.wrkConnections, f.wrkSeconds);
            const WrkRun b = wrkRun(f.theirs("/" + name + ".txt"), f.wrkConnections, f.wrkSeconds, f.nginx);
            check(a, "our server");
            check(b, "nginx");
            ours = std::max(ours, a.rate);
            theirs = std::max(theirs, b.rate);
            if (a.cpuMicroseconds > 0) oursCpu = std::min(oursCpu, a.cpuMicroseconds);
            if (b.cpuMicroseconds > 0) theirCpu = std::min(theirCpu, b.cpuMicroseconds);
            oursErrors = std::max(oursErrors, a.socketErrors);
            theirErrors = std::max(theirErrors, b.socketErrors);
        }
        state.SetIterationTime(1.0 / std::max(ours, 1.0));
    }
    state.counters["ours_rps"] = ours;
    state.counters["nginx_rps"] = theirs;
    state.counters["ours_cpu_us"] = oursCpu < 1e9 ? oursCpu : 0;
    state.counters["nginx_cpu_us"] = theirCpu < 1e9 ? theirCpu : 0;
    state.counters["connections"] = f.wrkConnections;
    state.counters["ours_socket_errors"] = oursErrors;
    state.counters["nginx_socket_errors"] = theirErrors;
    if (!failure.empty()) bench::failCheck(state, failure);
    bench::reportSpeedup(state,
                         "share server: listing of " + std::to_string(state.range(0)) + " entries, wrk " +
                             std::to_string(kWrkThreads) + "x" + std::to_string(f.wrkConnections),
                         "nginx", theirs > 0 ? ours / theirs : 0, 1.0);
}
BENCHMARK(SmallListings)->Arg(10)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
