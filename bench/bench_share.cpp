// bench_share — uploads, zip downloads and a load test of the Wi-Fi share server, the real program
// (photozelto --no-console) serving on loopback, against the tools a user would pick instead, in
// the same run, taking turns; the best time of each side counts:
// - Upload: one file (PZ_BENCH_UPLOAD_BYTES, default 4 GiB) sent by curl as the web page sends it
//   (a raw "POST" to the folder's own address with "Ajaxupload" and "X-File-Name", the body
//   streamed from the file) to our server, and as a PUT to nginx (DAV module), two turns each; the
//   stored file is compared byte for byte with the source. Counters in MiB/s, "speedup" = ours /
//   nginx's (goal >= 1.0), and "peak_rss_MiB", the server's peak resident size over the whole run
//   (goal < 64).
// - Zip download: an album of 1,000 JPEG pictures (PZ_BENCH_ZIP_PICTURES) asked for as one zip,
//   its status polled to the end and the archive fetched whole, against `zip -r -q` of the same
//   folder at the same level (deflate, level 6). "speedup" = zip's time / ours (goal >= 1.5).
// - Load: wrk with 32 connections (as many as the server lets one address hold open: wrk's all
//   come from loopback, and more would be closed at once and counted as socket errors) for
//   PZ_BENCH_LOAD_SECONDS (default 60) asking for folder listings and 64 KiB downloads in turn. Counters: requests/s,
//   "errors" (socket errors and answers other than 200; goal 0) and the server's resident size at the start and the end
//   of the second half of the run and its largest step there ("rss_growth_MiB": stable when near 0).
// Checks, before a ratio: each upload, ours and nginx's, ended well and stored the source's bytes
// (cmp); each zip, our download and zip's, ended well and lists an entry for every picture and
// at most one for the folder (read from its end record). The load run has no peer: wrk must give a
// rate, and its socket errors and answers other than 2xx or 3xx are the counter "errors"; any fails
// the run. Its table line shows the rate, without a goal.
// `make bench` installs nginx-light, wrk, curl and zip when missing; without them the benchmarks
// report an error. Fixtures live beside this program and are deleted.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <vips/vips8>

#include "BenchSupport.h"

namespace fs = std::filesystem;

namespace {

using bench::capture;
using bench::freePort;
using bench::haveTool;

pid_t spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// A field of /proc/PID/status in MiB ("VmHWM", "VmRSS").
double memoryMiB(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(field + ":")) return std::atof(line.c_str() + field.size() + 1) / 1024.0;
    return 0;
}

// One GET on a fresh connection; the body, or none when no 200 came.
std::optional<std::string> httpGet(uint16_t port, const std::string& target, const std::string& method = "GET",
                                   const std::string& body = {}) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    const std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                                body;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    const size_t end = reply.find("\r\n\r\n");
    if (!reply.starts_with("HTTP/1.1 200") || end == std::string::npos) return std::nullopt;
    return reply.substr(end + 4);
}

std::string field(const std::string& text, const std::string& name) {
    const std::string key = "'" + name + "':";
    const size_t at = text.find(key);
    if (at == std::string::npos) return {};
    size_t start = at + key.size();
    if (text[start] == '\'') return text.substr(start + 1, text.find('\'', start + 1) - start - 1);
    return text.substr(start, text.find_first_of(",}", start) - start);
}

struct Fixture {
    fs::path root;
    fs::path home;
    fs::path docs;
    uint64_t uploadBytes = bench::envNumber("PZ_BENCH_UPLOAD_BYTES", 4ULL << 30);
    uint64_t pictures = bench::envNumber("PZ_BENCH_ZIP_PICTURES", 1000);
    uint64_t loadSeconds = bench::envNumber("PZ_BENCH_LOAD_SECONDS", 60);
    pid_t server = -1;
    uint16_t port = 0;
    pid_t nginx = -1;
    uint16_t nginxPort = 0;
    std::string error;

    Fixture() {
        root = bench::scratchFolder("bench-share-");
        home = root / "home";
        docs = home / "Documents";
        for (const char* tool : {"nginx", "wrk", "curl", "zip"})
            if (!haveTool(tool)) error = std::string(tool) + " is not installed (make bench installs it)";
        if (!error.empty()) return;
        port = freePort();
        server = spawn({PZ_APP_EXECUTABLE, "--home", home.string(), "--no-console", "--log", "error", "--listen",
                        "127.0.0.1:" + std::to_string(port)});
        if (server <= 0 || !waitFor([&] { return httpGet(port, "/?type=list").has_value(); }))
            error = "our server did not start";
        startNginx();
    }

    ~Fixture() {
        stop(nginx);
        stop(server);
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    static bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 400; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }

    void startNginx() {
        if (!error.empty()) return;
        nginxPort = freePort();
        const fs::path prefix = root / "nginx";
        fs::create_directories(prefix / "logs");
        fs::create_directories(prefix / "root");
        fs::create_directories(prefix / "temp");
        // Its body buffer on the file system of the files it writes, so a PUT ends in a rename.
        fs::create_directories(prefix / "root" / ".body");
        const std::string temp = (prefix / "temp").string();
        std::ofstream(prefix / "nginx.conf")
            << (::geteuid() == 0 ? "user root;\n" : "") << "worker_processes 2;\n"
            << "error_log " << (prefix / "logs/error.log").string() << ";\npid " << (prefix / "nginx.pid").string()
            << ";\nevents { worker_connections 1024; }\nhttp {\n  access_log off;\n  client_max_body_size 0;\n"
            << "  client_body_temp_path " << (prefix / "root" / ".body").string() << ";\n  proxy_temp_path " << temp
            << "/proxy;\n  fastcgi_temp_path " << temp << "/fastcgi;\n  uwsgi_temp_path " << temp
            << "/uwsgi;\n  scgi_temp_path " << temp << "/scgi;\n  server {\n    listen 127.0.0.1:" << nginxPort
            << ";\n    root " << (prefix / "root").string()
            << ";\n    location / { dav_methods PUT DELETE; }\n  }\n}\n";
        nginx = spawn({"nginx", "-p", prefix.string(), "-c", (prefix / "nginx.conf").string(), "-g", "daemon off;"});
        if (nginx <= 0 || !waitFor([&] {
                return bench::runTool({"curl", "-s", "-f", "-o", "/dev/null", "-T", "/dev/null",
                                       "http://127.0.0.1:" + std::to_string(nginxPort) + "/probe"});
            }))
            error = "nginx did not answer (see " + (prefix / "logs/error.log").string() + ")";
    }

    std::string ours(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port) + target; }
    std::string theirs(const std::string& target) const {
        return "http://127.0.0.1:" + std::to_string(nginxPort) + target;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void Upload4GiB(benchmark::State& state) {
    auto& f = fixture();
    if (!f.error.empty()) {
        bench::failCheck(state, f.error);
        return;
    }
    const fs::path source = f.root / "upload.zip";
    bench::writePatternFile(source, f.uploadBytes);
    // The page posts to the address of the folder shown. `-T` streams the body from the file
    // without holding it (a URL ending in "/" would make curl append the file's name: the folder
    // is named instead); `-X POST` makes its PUT the page's POST. An archive lands in the root of
    // Documents whichever folder is shown.
    fs::create_directories(f.docs / "incoming");
    double ours = 1e9, theirs = 1e9;
    bool ok = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2 && ok; ++turn) {
            bool sent = false;
            ours = std::min(ours, bench::seconds([&] {
                                sent = bench::runTool({"curl", "-s", "-f", "-o", "/dev/null", "-X", "POST", "-H",
                                                       "Ajaxupload: 1", "-H", "X-File-Name: upload.zip", "-T",
                                                       source.string(), f.ours("/incoming?type=upload&guid=BENCH")});
                            }));
            const fs::path stored = f.docs / "upload.zip";
            if (!sent || !bench::runTool({"cmp", "-s", source.string(), stored.string()})) {
                bench::failCheck(state, "our upload failed or stored other bytes");
                ok = false;
            }
            std::error_code ec;
            fs::remove(stored, ec);
            theirs = std::min(theirs, bench::seconds([&] {
                                  sent = bench::runTool({"curl", "-s", "-f", "-o", "/dev/null", "-T", source.string(),
                                                         f.theirs("/upload.zip")});
                              }));
            const fs::path put = f.root / "nginx" / "root" / "upload.zip";
            if (ok && (!sent || !bench::runTool({"cmp", "-s", source.string(), put.string()}))) {
                bench::failCheck(state, "nginx's upload failed or stored other bytes");
                ok = false;
            }
            fs::remove(put, ec);
        }
        state.SetIterationTime(ours);
    }
    fs::remove(source);
    const double mib = static_cast<double>(f.uploadBytes) / (1 << 20);
    state.counters["ours_MiBps"] = mib / ours;
    state.counters["nginx_MiBps"] = mib / theirs;
    const std::string work = "share server: upload of " + std::to_string(f.uploadBytes >> 20) + " MiB";
    bench::reportSpeedup(state, work, "nginx PUT", bench::speedup(theirs, ours), 1.0);
    bench::reportCeiling(state, work + ": server peak memory", "peak_rss_MiB", memoryMiB(f.server, "VmHWM"), 64, "MiB");
}
BENCHMARK(Upload4GiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void makePictures(const fs::path& folder, uint64_t count) {
    fs::create_directories(folder);
    (void)vips_init("bench_share");
    std::atomic<uint64_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < std::max(1u, std::thread::hardware_concurrency() / 2); ++w) {
        workers.emplace_back([&] {
            for (uint64_t i; (i = next++) < count;) {
                const double shift = static_cast<double>(i);
                vips::VImage xy = vips::VImage::xyz(1600, 1200);
                vips::VImage x = xy[0], y = xy[1];
                vips::VImage shade = (x * 0.9 + shift * 37).sin() * 55 + (y * 1.3 - shift * 20).cos() * 45 + 128;
                vips::VImage noise =
                    vips::VImage::gaussnoise(1600, 1200, vips::VImage::option()->set("sigma", 8.0)->set("mean", 0.0));
                vips::VImage rgb = vips::VImage::bandjoin({shade + noise, shade.rot180() + noise.fliphor(),
                                                           (shade * 0.7 + 30) + noise.flipver()})
                                       .cast(VIPS_FORMAT_UCHAR)
                                       .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
                char name[32];
                std::snprintf(name, sizeof name, "IMG_%04llu.jpg", static_cast<unsigned long long>(i));
                rgb.jpegsave((folder / name).c_str(), vips::VImage::option()->set("Q", 90));
            }
            vips_thread_shutdown();
        });
    }
    for (auto& w : workers) w.join();
}

// Our whole zip download: the request, the polls, the archive fetched; false when it failed.
bool zipDownload(const Fixture& f, const fs::path& out) {
    // The album as the page chooses it: its entry's address under an "items" key.
    if (!httpGet(f.port, "/?type=zip&guid=BENCH", "POST", "items000000=%2FAlbum%3Ftype%3Dchild")) return false;
    std::string status;
    for (;;) {
        auto s = httpGet(f.port, "/?type=status&guid=BENCH");
        if (!s) return false;
        if (field(*s, "isFinished") == "1") {
            status = *s;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string path = field(status, "path");
    if (path.empty()) return false;
    return bench::runTool({"curl", "-s", "-f", "-o", out.string(), f.ours(path + "?type=supportfile&guid=BENCH")});
}

void ZipDownloadAlbum(benchmark::State& state) {
    auto& f = fixture();
    if (!f.error.empty()) {
        bench::failCheck(state, f.error);
        return;
    }
    makePictures(f.docs / "Album", f.pictures);
    const fs::path ourZip = f.root / "ours.zip", theirZip = f.root / "theirs.zip";
    double ours = 1e9, theirs = 1e9;
    std::string failure;
    for (auto _ : state) {
        for (int turn = 0; turn < 3 && failure.empty(); ++turn) {
            bool ok = false, zipped = false;
            ours = std::min(ours, bench::seconds([&] { ok = zipDownload(f, ourZip); }));
            const uint64_t ourEntries = bench::zipEntries(ourZip);
            fs::remove(ourZip);
            theirs = std::min(
                theirs, bench::seconds([&] {
                    zipped = bench::runTool(
                        {"sh", "-c", "cd '" + f.docs.string() + "' && zip -r -q -6 '" + theirZip.string() + "' Album"});
                }));
            const uint64_t theirEntries = bench::zipEntries(theirZip);
            fs::remove(theirZip);
            // An entry a picture, and perhaps one for the folder.
            auto whole = [&](uint64_t entries) { return entries == f.pictures || entries == f.pictures + 1; };
            if (!ok || !whole(ourEntries))
                failure = "our zip failed or holds " + std::to_string(ourEntries) + " entries";
            else if (!zipped || !whole(theirEntries))
                failure = "zip -r failed or holds " + std::to_string(theirEntries) + " entries";
        }
        if (!failure.empty()) {
            bench::failCheck(state, failure);
            break;
        }
        state.SetIterationTime(ours);
    }
    fs::remove_all(f.docs / "Album");
    state.counters["ours_s"] = ours;
    state.counters["zip_s"] = theirs;
    bench::reportSpeedup(state, "Wi-Fi zip download of an album of " + std::to_string(f.pictures) + " pictures",
                         "zip -6", bench::speedup(theirs, ours), 1.5);
}
BENCHMARK(ZipDownloadAlbum)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void LoadListingsAndDownloads(benchmark::State& state) {
    auto& f = fixture();
    if (!f.error.empty()) {
        bench::failCheck(state, f.error);
        return;
    }
    fs::create_directories(f.docs / "load");
    for (int i = 0; i < 20; ++i) std::ofstream(f.docs / "load" / ("note " + std::to_string(i) + ".txt")) << "x";
    bench::writePatternFile(f.docs / "load" / "file.bin", 64 * 1024);
    const fs::path script = f.root / "load.lua";
    std::ofstream(script) << "local n = 0\n"
                             "request = function()\n"
                             "  n = n + 1\n"
                             "  if n % 2 == 0 then return wrk.format('GET', '/load?type=list&guid=LOAD') end\n"
                             "  return wrk.format('GET', '/load/file.bin?type=downloadtemp&guid=LOAD')\n"
                             "end\n";
    std::string out;
    std::vector<double> rss;
    for (auto _ : state) {
        std::atomic<bool> running{true};
        std::thread sampler([&] {
            while (running) {
                rss.push_back(memoryMiB(f.server, "VmRSS"));
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
        });
        out = capture("wrk -t4 -c32 -d" + std::to_string(f.loadSeconds) + "s --timeout 10s -s '" + script.string() +
                      "' '" + f.ours("/") + "' 2>&1");
        running = false;
        sampler.join();
    }
    auto number = [&](const std::string& key) {
        const size_t at = out.find(key);
        return at == std::string::npos ? 0.0 : std::atof(out.c_str() + at + key.size());
    };
    double errors = number("Non-2xx or 3xx responses:");
    if (const size_t at = out.find("Socket errors:"); at != std::string::npos) {
        for (const char* kind : {"connect ", "read ", "write ", "timeout "}) {
            const size_t k = out.find(kind, at);
            if (k != std::string::npos) errors += std::atof(out.c_str() + k + std::strlen(kind));
        }
    }
    // Stable: the second half of the run holds what the first half reached.
    const size_t half = rss.size() / 2;
    double growth = 0;
    if (rss.size() >= 2) {
        const double lateMax = *std::max_element(rss.begin() + half, rss.end());
        growth = lateMax - rss[half];
        state.counters["rss_mid_MiB"] = rss[half];
        state.counters["rss_end_MiB"] = rss.back();
    }
    state.counters["requests_per_s"] = number("Requests/sec:");
    state.counters["errors"] = errors;
    state.counters["rss_growth_MiB"] = growth;
    if (number("Requests/sec:") == 0) bench::failCheck(state, "wrk gave no result: " + out);
    else if (errors > 0)
        bench::failCheck(state,
                         std::to_string(static_cast<long>(errors)) + " socket errors or answers other than 2xx or 3xx");
    // No peer and no goal for the rate: the line shows it, or why the run failed its check.
    const std::string work = "Wi-Fi load: listings and 64 KiB downloads, 32 connections";
    if (!bench::tableLineIfFailed(state, work, "", 0, "max", "req/s"))
        bench::tableLine(work, "", number("Requests/sec:"), "max", 0, "req/s");
}
BENCHMARK(LoadListingsAndDownloads)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
