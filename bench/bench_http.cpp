// bench_http — the Wi-Fi share server against nginx serving the same files on loopback, in the
// same run:
// - Download: one file (PZ_BENCH_HTTP_BYTES, default 1 GiB) fetched with curl from our server
//   ("downloadtemp") and from nginx, three times each in turn, the best time of each counted;
//   counters in MiB/s and "speedup" = nginx's time over ours (goal >= 1.0).
// - Listings: folders of 10 and of 1,000 items listed ("list") by wrk (4 threads, 32 connections:
//   as many as our server lets one address hold open, so that every connection is served rather
//   than closed and opened again; nginx gets the same) for PZ_BENCH_HTTP_SECONDS (default 5),
//   twice, against nginx sending the same bytes as a static page; the best requests/s of each and
//   "speedup" = ours / nginx's (goal >= 1.0), with the most socket errors wrk saw in a run of each.
// nginx runs as many workers as our server has threads, so that each side has the same cores. wrk has
// four threads: with two, wrk itself was the limit of the 1,000-entry listing (both of its threads
// fully busy, both servers partly idle), and that row measured wrk rather than the servers.
// `make bench` installs nginx-light, wrk and curl when missing; without them the benchmarks report
// an error and the other benchmarks still run. Fixtures live beside this program and are deleted.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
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
};

constexpr unsigned kWrkThreads = 4;

WrkRun wrkRun(const std::string& url, unsigned connections, uint64_t seconds) {
    const std::string out = capture("wrk -t" + std::to_string(kWrkThreads) + " -c" + std::to_string(connections) +
                                    " -d" + std::to_string(seconds) + "s '" + url + "' 2>&1");
    WrkRun run;
    if (const size_t at = out.find("Requests/sec:"); at != std::string::npos)
        run.rate = std::atof(out.c_str() + at + 13);
    if (const size_t at = out.find("Socket errors:"); at != std::string::npos) {
        const std::string line = out.substr(at, out.find('\n', at) - at);
        for (const char* key : {"connect ", "read ", "write ", "timeout "})
            if (const size_t k = line.find(key); k != std::string::npos)
                run.socketErrors += std::atof(line.c_str() + k + std::strlen(key));
    }
    return run;
}

double curlSeconds(const std::string& url) {
    return bench::seconds([&] { bench::runTool({"curl", "-s", "-o", "/dev/null", url}); });
}

// The listed folders' numbers of entries.
constexpr int kListingSizes[] = {10, 1000};

struct Fixture {
    fs::path root;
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
        const fs::path docs = platform::Container::documents();
        writeBig(docs / "big.bin");
        for (int entries : kListingSizes) {
            const fs::path folder = docs / ("list" + std::to_string(entries));
            fs::create_directories(folder);
            for (int i = 0; i < entries; ++i) std::ofstream(folder / ("file " + std::to_string(i) + ".txt")) << "x";
        }
        WiFiShare::setListenAddress("127.0.0.1:0");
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
            std::ofstream(docs / (name + ".txt"))
                << capture("curl -s '" + ours("/" + name + "?type=list&guid=BENCH") + "'");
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
        state.SkipWithError(f.error.c_str());
        return;
    }
    double ours = 1e9, theirs = 1e9;
    for (auto _ : state) {
        curlSeconds(f.ours("/big.bin?type=downloadtemp"));  // warm the page cache once
        // Turns taken alternately, the best of three each: a busy machine slows both alike.
        for (int turn = 0; turn < 3; ++turn) {
            ours = std::min(ours, curlSeconds(f.ours("/big.bin?type=downloadtemp")));
            theirs = std::min(theirs, curlSeconds(f.theirs("/big.bin")));
        }
        state.SetIterationTime(ours);
    }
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
        state.SkipWithError(f.error.c_str());
        return;
    }
    const std::string name = "list" + std::to_string(state.range(0));
    double ours = 0, theirs = 0, oursErrors = 0, theirErrors = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const WrkRun a = wrkRun(f.ours("/" + name + "?type=list&guid=BENCH"), f.wrkConnections, f.wrkSeconds);
            const WrkRun b = wrkRun(f.theirs("/" + name + ".txt"), f.wrkConnections, f.wrkSeconds);
            ours = std::max(ours, a.rate);
            theirs = std::max(theirs, b.rate);
            oursErrors = std::max(oursErrors, a.socketErrors);
            theirErrors = std::max(theirErrors, b.socketErrors);
        }
        state.SetIterationTime(1.0 / std::max(ours, 1.0));
    }
    state.counters["ours_rps"] = ours;
    state.counters["nginx_rps"] = theirs;
    state.counters["connections"] = f.wrkConnections;
    state.counters["ours_socket_errors"] = oursErrors;
    state.counters["nginx_socket_errors"] = theirErrors;
    bench::reportSpeedup(state,
                         "share server: listing of " + std::to_string(state.range(0)) + " entries, wrk " +
                             std::to_string(kWrkThreads) + "x" + std::to_string(f.wrkConnections),
                         "nginx", theirs > 0 ? ours / theirs : 0, 1.0);
}
BENCHMARK(SmallListings)->Arg(10)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
