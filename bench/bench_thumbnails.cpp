// Thumbnails and screen previews of 200 camera-size pictures (4000 x 3000 JPEG) on all cores,
// against the `vipsthumbnail` command (package libvips-tools) making the same two sizes from the
// same files, one process per core, timed in the same run. Counters: pictures per second of each,
// and "speedup" = vipsthumbnail's time over ours (above 1: we are faster; goal: at least 2). On a
// shared machine the wall times move with the load, so each side's processor seconds per picture
// are counted too (ours: this process; theirs: the vipsthumbnail processes it waited for).
// Checks, before a ratio: every vipsthumbnail process exited 0 (each is waited for and its status
// read); each side made a thumbnail and a screen preview of every picture, JPEGs whose sizes are the
// other side's (the thumbnail square).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <vips/vips8>

#include "BenchPictures.h"
#include "BenchSupport.h"

#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 200;

struct Corpus {
    fs::path home;
    std::vector<std::string> files;

    Corpus() {
        std::string pattern = (fs::temp_directory_path() / "pz-bench-thumbs-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        home = pattern;
        platform::Container::open(home);
        platform::Device::setScreenScale(3);
        platform::Device::setScreenSize({375, 812});
        const fs::path folder = platform::Container::documents() / ".Bench";
        fs::create_directories(folder);
        (void)platform::Image::filled(1, 1, platform::Color::blackColor());  // starts libvips
        for (int i = 0; i < kPictures; ++i) files.push_back((folder / ("IMG_" + std::to_string(i) + ".jpg")).string());
        bench::writeNoisyJpegs(files, 4000, 3000, 40, 90);
    }
    ~Corpus() {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
};

Corpus& corpus() {
    static Corpus c;
    return c;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor seconds (user and system) of this process, or of the children it has waited for.
double cpuSeconds(int who) {
    rusage u{};
    ::getrusage(who, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// The sizes of the thumbnail and the preview made of each picture ({0, 0}: missing or not JPEG).
using MadeSizes = std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>>;

MadeSizes oursMade(const Corpus& c) {
    MadeSizes made;
    for (const auto& file : c.files)
        made.emplace_back(bench::jpegSize(ThumbnailCache::getThumbFileForPath(file, false, false)),
                          bench::jpegSize(ThumbnailCache::getScreenFilePath(file, false)));
    return made;
}

MadeSizes theirsMade(const Corpus& c) {
    MadeSizes made;
    for (const auto& file : c.files) {
        const std::string stem = (c.home / "vipsthumbnail" / fs::path(file).stem()).string();
        made.emplace_back(bench::jpegSize(stem + "_t.jpg"), bench::jpegSize(stem + "_s.jpg"));
    }
    return made;
}

// Why the two sides' pictures are not alike (empty: they are).
std::string compareMade(const MadeSizes& ours, const MadeSizes& theirs) {
    auto text = [](std::pair<int, int> s) { return std::to_string(s.first) + "x" + std::to_string(s.second); };
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i].first.first == 0 || ours[i].second.first == 0) return "ours: a picture is missing or not JPEG";
        if (theirs[i].first.first == 0 || theirs[i].second.first == 0)
            return "vipsthumbnail: a picture is missing or not JPEG";
        if (ours[i].first.first != ours[i].first.second) return "ours: the thumbnail is " + text(ours[i].first);
        if (ours[i].first != theirs[i].first || ours[i].second != theirs[i].second)
            return "ours are " + text(ours[i].first) + " and " + text(ours[i].second) + ", vipsthumbnail's " +
                   text(theirs[i].first) + " and " + text(theirs[i].second);
    }
    return {};
}

double runOurs(const Corpus& c) {
    ThumbnailCacheFiles::removeFileImageLocalCache();
    const auto start = std::chrono::steady_clock::now();
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        workers.emplace_back([&] {
            for (int i; (i = next++) < kPictures;) ThumbnailCache::generateThumbnailAndScreen(c.files[i]);
        });
    for (auto& w : workers) w.join();
    return seconds(start);
}

// The same two sizes with vipsthumbnail: 225 x 225 cut at the centre, and the fit into the
// landscape-turned screen (2436 x 1125), JPEG quality 80; the files split over one process per core,
// each making the thumbnails of its share and then their previews. Its seconds; `failure` says how
// the first process that did not exit 0 ended (empty: every one did).
double runVipsthumbnail(const Corpus& c, std::string& failure) {
    const fs::path out = c.home / "vipsthumbnail";
    fs::remove_all(out);
    fs::create_directories(out);
    const unsigned n = std::max(1u, std::thread::hardware_concurrency());
    const std::string script =
        "out=$1; shift; vipsthumbnail \"$@\" -s 225x225 --smartcrop centre -o \"$out/%s_t.jpg[Q=80,strip]\" && "
        "vipsthumbnail \"$@\" -s 2436x1125 -o \"$out/%s_s.jpg[Q=80,strip]\"";
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> processes;
    for (unsigned p = 0; p < n; ++p) {
        std::vector<std::string> args{"sh", "-c", script, "sh", out.string()};
        for (int i = int(p); i < kPictures; i += int(n)) args.push_back(c.files[i]);
        processes.push_back(bench::startTool(args));
    }
    // Each process is waited for, so that every one's exit status is seen and none outlives the run.
    for (size_t p = 0; p < processes.size(); ++p)
        if (std::string how = bench::waitTool(processes[p]); !how.empty() && failure.empty())
            failure = "vipsthumbnail (process " + std::to_string(p + 1) + " of " + std::to_string(n) + ") " + how;
    return seconds(start);
}

void BM_ThumbnailsAndPreviewsVsVipsthumbnail(benchmark::State& state) {
    const Corpus& c = corpus();
    double ours = 0, theirs = 0, oursCpu = 0, theirsCpu = 0;
    for (auto _ : state) {
        const double selfBefore = cpuSeconds(RUSAGE_SELF);
        const double t = runOurs(c);
        oursCpu += cpuSeconds(RUSAGE_SELF) - selfBefore;
        ours += t;
        const MadeSizes made = oursMade(c);
        const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
        std::string failure;
        const double peer = runVipsthumbnail(c, failure);
        theirs += peer;
        if (failure.empty()) failure = compareMade(made, theirsMade(c));
        if (!failure.empty()) {
            bench::failCheck(state, failure);
            break;
        }
        theirsCpu += cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
        state.SetIterationTime(t);
    }
    const double n = double(kPictures) * double(state.iterations());
    state.counters["ours_pictures_per_s"] = ours > 0 ? n / ours : 0;
    state.counters["vipsthumbnail_pictures_per_s"] = theirs > 0 ? n / theirs : 0;
    state.counters["ours_cpu_s_per_picture"] = oursCpu / n;
    state.counters["vipsthumbnail_cpu_s_per_picture"] = theirsCpu / n;
    state.counters["cpu_ratio"] = oursCpu > 0 ? theirsCpu / oursCpu : 0;
    bench::reportSpeedup(state, "thumbnails and previews of " + std::to_string(kPictures) + " camera pictures",
                         "vipsthumbnail", bench::speedup(theirs, ours), 2.0);
}

}  // namespace

BENCHMARK(BM_ThumbnailsAndPreviewsVsVipsthumbnail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
