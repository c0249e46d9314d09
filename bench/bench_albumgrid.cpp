// A local album of 10,000 pictures (640 x 480 JPEG; PZ_BENCH_GRID_PICTURES sets the number) opened
// in its grid without any cached thumbnail: the time until the first screen of tiles shows, the time
// until the grid's workers have made every thumbnail and screen preview, and the longest stretch the
// main loop spent in one turn meanwhile (goal: at most 50 ms; the first screen at most 100 ms).
// Against `vipsthumbnail` (package libvips-tools) making the same two sizes of the same files, run by
// `xargs -P N` on as many processes at once as the grid has workers (N is the grid's own count of
// thumbnail workers), timed in the same run. The peer decodes each picture twice (once a size),
// the grid once.
// What each side may use is the same: both run on the same N processors (the first N this program
// may use; every thread of this process, and so every process it starts, is kept to them while
// either side runs), and each grid worker and each vipsthumbnail process may spread a picture over
// libvips' own threads, as many for the peer (VIPS_CONCURRENCY) as this process's libvips has.
// Counters: "first_screen_ms", "all_thumbnails_s", "longest_stall_ms", "vipsthumbnail_s",
// "workers", "processors", "vips_threads" and "speedup" = vipsthumbnail's time over ours (above 1:
// we are faster; goal 1.5). Beside the wall times, each side's processor seconds per picture
// ("ours_cpu_s_per_picture": this whole process until the last picture was made;
// "vipsthumbnail_cpu_s_per_picture": xargs and the processes it waited for) and "cpu_ratio" (theirs
// over ours): a side whose processor seconds fall well short of its wall time times N spent the
// difference waiting, not working. "longest_stall_listing_ms" is the longest of the turns taken
// while the tiles were being listed (the first listing and the one after the thumbnails), which
// tells the listing's share of the stall from the thumbnails'.
// Checks, before the ratio: every picture has a thumbnail and a screen preview from each side (the
// count), each a JPEG of the size the other side made of the same picture (the thumbnail square, the
// preview the picture fitted into the screen without enlarging); xargs exited 0, which it does only
// when every vipsthumbnail it ran did.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <vips/vips8>

#include "BenchPictures.h"
#include "BenchSupport.h"
#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "photolibrary/PhotoZeltoViewImages.h"
#include "photolibrary/engine/AlbumListing.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/graphics/Image.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Processor seconds (user and system) of this process, or of the children it has waited for.
double cpuSeconds(int who) {
    rusage u{};
    ::getrusage(who, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// While it lives, every thread of this process runs on the first `n` processors the process may use
// (all of them when it may use fewer); threads and processes started meanwhile inherit the set, so
// the grid's workers and libvips' threads of this process, and xargs with its vipsthumbnail
// processes, share the same processors. The whole set comes back at the end.
class SameProcessors {
public:
    explicit SameProcessors(size_t n) {
        CPU_ZERO(&all_);
        CPU_ZERO(&chosen_);
        if (::sched_getaffinity(0, sizeof all_, &all_) != 0) return;
        for (int cpu = 0; cpu < CPU_SETSIZE && size_t(CPU_COUNT(&chosen_)) < n; ++cpu)
            if (CPU_ISSET(cpu, &all_)) CPU_SET(cpu, &chosen_);
        confined_ = everyThread(chosen_);
    }
    ~SameProcessors() {
        if (CPU_COUNT(&all_) > 0) everyThread(all_);
    }
    SameProcessors(const SameProcessors&) = delete;
    SameProcessors& operator=(const SameProcessors&) = delete;
    // The processors both sides run on; 0 when they could not be chosen (each side then runs where
    // the process may).
    size_t count() const { return confined_ ? size_t(CPU_COUNT(&chosen_)) : 0; }

private:
    // Gives each thread of the process (each task of /proc/self/task) the set; false when one
    // refused it (a thread that ended meanwhile needs none).
    static bool everyThread(const cpu_set_t& set) {
        DIR* tasks = ::opendir("/proc/self/task");
        if (!tasks) return false;
        bool ok = true;
        while (const dirent* e = ::readdir(tasks))
            if (e->d_name[0] != '.' && ::sched_setaffinity(pid_t(std::atol(e->d_name)), sizeof set, &set) != 0 &&
                errno != ESRCH)
                ok = false;
        ::closedir(tasks);
        return ok;
    }
    cpu_set_t all_, chosen_;
    bool confined_ = false;
};

struct Corpus {
    fs::path home;
    std::vector<std::string> files;
    size_t count = 0;

    Corpus() {
        count = size_t(bench::envNumber("PZ_BENCH_GRID_PICTURES", 10000));
        home = bench::scratchFolder("pz-bench-grid");
        platform::Container::open(home);
        platform::Device::setScreenScale(2);
        platform::Device::setScreenSize({375, 667});
        const fs::path folder = platform::Container::documents() / ".Bench";
        fs::create_directories(folder);
        (void)platform::Image::filled(1, 1, platform::Color::blackColor());  // starts libvips
        for (size_t i = 0; i < count; ++i)
            files.push_back((folder / ("IMG_" + std::to_string(10000 + i) + ".jpg")).string());
        bench::writeNoisyJpegs(files, 640, 480, 30, 85);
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

// The pixel sizes of the thumbnail and the screen preview made of each picture, in the corpus's
// order ({0, 0} where a file is missing or not a JPEG).
struct Made {
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> sizes;
};

// Why the made pictures are not what they must be (empty: they are): one of each size per picture,
// the thumbnail the square of the thumbnail size, and the same sizes on both sides.
std::string checkMade(const Corpus& c, const Made& ours, const Made& theirs) {
    const auto box = ThumbnailCache::thumbSize();
    const std::pair<int, int> square{int(box.width), int(box.height)};
    for (const auto& [side, made] : {std::pair{"ours", &ours}, std::pair{"vipsthumbnail", &theirs}}) {
        if (made->sizes.size() != c.count) return std::string(side) + ": not run";
        size_t missing = 0;
        for (const auto& [thumb, screen] : made->sizes) missing += (thumb.first == 0) + (screen.first == 0);
        if (missing > 0)
            return std::string(side) + ": " + std::to_string(missing) + " of " + std::to_string(2 * c.count) +
                   " pictures missing or not JPEG";
        for (size_t i = 0; i < c.count; ++i)
            if (made->sizes[i].first != square)
                return std::string(side) + ": the thumbnail of " + fs::path(c.files[i]).filename().string() + " is " +
                       std::to_string(made->sizes[i].first.first) + "x" + std::to_string(made->sizes[i].first.second);
    }
    for (size_t i = 0; i < c.count; ++i)
        if (ours.sizes[i].second != theirs.sizes[i].second)
            return "the screen preview of " + fs::path(c.files[i]).filename().string() + " is " +
                   std::to_string(ours.sizes[i].second.first) + "x" + std::to_string(ours.sizes[i].second.second) +
                   " from us, " + std::to_string(theirs.sizes[i].second.first) + "x" +
                   std::to_string(theirs.sizes[i].second.second) + " from vipsthumbnail";
    return {};
}

struct GridRun {
    double firstScreen = 0, allThumbnails = 0, longestStall = 0, longestListingStall = 0;
    double cpu = 0;  // this process's processor seconds over allThumbnails
    Made made;
};

GridRun runGrid() {
    GridRun run;
    ThumbnailCacheFiles::removeFileImageLocalCache();
    auto& loop = platform::RunLoop::main();
    const double cpuStart = cpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    auto grid = PhotoZeltoViewImages::instance();
    grid->setFolder("/.Bench");
    auto nav = platform::ui::NavigationController::create(grid);
    auto window = platform::ui::Window::create();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // The listing and the thumbnails are made on workers and handed to the main loop; each turn of
    // it is timed.
    auto turn = [&] {
        const bool listing = grid->isListing();
        const auto at = Clock::now();
        const bool ran = loop.runOnce(0);
        const double took = since(at);
        run.longestStall = std::max(run.longestStall, took);
        if (listing) run.longestListingStall = std::max(run.longestListingStall, took);
        return ran;
    };
    // The first screen: the first batch of tiles has arrived and is laid out in rows.
    while (grid->elcAssets().empty() && grid->isListing())
        if (!turn()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (auto t = grid->tableView()) t->layoutIfNeeded();
    run.firstScreen = since(start);
    auto busy = [&] { return grid->isExecuting() || grid->isListing() || platform::Thread::runningCount() > 0; };
    for (;;) {
        if (turn()) continue;
        // Nothing ran: done once nothing works any more and what it handed over has run.
        if (!busy() && !turn()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.allThumbnails = since(start);
    run.cpu = cpuSeconds(RUSAGE_SELF) - cpuStart;
    window.reset();
    loop.pump();
    for (const auto& file : corpus().files)
        run.made.sizes.emplace_back(bench::jpegSize(ThumbnailCache::getThumbFileForPath(file, false, false)),
                                    bench::jpegSize(ThumbnailCache::getScreenFilePath(file, false)));
    ThumbnailCacheFiles::removeFileImageLocalCache();  // the disk holds one set of made pictures at a time
    return run;
}

// The same two sizes with vipsthumbnail, `workers` processes at once, each given an equal share of
// the files and a libvips of `vipsThreads` threads: the thumbnail cut at the centre of its square
// and the fit into the screen without enlarging (">"), which is what the grid writes. Its seconds
// (0 when it failed) and what it made.
double runVipsthumbnail(const Corpus& c, size_t workers, int vipsThreads, Made& made, std::string& failure) {
    const fs::path out = c.home / "vipsthumbnail";
    fs::remove_all(out);
    fs::create_directories(out);
    const fs::path list = c.home / "files.txt";
    {
        std::ofstream f(list);
        for (const auto& p : c.files) f << p << '\n';
    }
    const auto thumb = ThumbnailCache::thumbSize();
    const auto screen = ThumbnailCache::getFullScreenSize();
    const std::string thumbBox = std::to_string(int(thumb.width)) + "x" + std::to_string(int(thumb.height));
    const std::string screenBox = std::to_string(int(screen.width)) + "x" + std::to_string(int(screen.height)) + ">";
    // An equal share of the files to each process: the pictures are alike, so the shares end
    // together, and each process starts once (a start of vipsthumbnail costs as much as a few
    // pictures).
    const size_t share = std::max<size_t>(1, (c.count + workers - 1) / workers);
    // xargs exits 0 only when every process it ran did (123 when one exited 1 to 125, 124 at 255,
    // 125 when one was killed by a signal).
    const std::string xargs = "VIPS_CONCURRENCY=" + std::to_string(vipsThreads) + " xargs -d '\\n' -P " +
                              std::to_string(workers) + " -n " + std::to_string(share) + " vipsthumbnail";
    const std::string script = xargs + " -s " + thumbBox + " --smartcrop centre -o '" + out.string() +
                               "/%s_t.jpg[Q=80,strip]' < '" + list.string() + "' && " + xargs + " -s '" + screenBox +
                               "' -o '" + out.string() + "/%s_s.jpg[Q=80,strip]' < '" + list.string() + "'";
    const auto start = Clock::now();
    const int status = std::system(script.c_str());
    const bool ok = status == 0;
    const double took = since(start);
    if (!ok)
        failure = WIFEXITED(status) ? "vipsthumbnail (through xargs) failed: xargs exited with status " +
                                          std::to_string(WEXITSTATUS(status))
                                    : "vipsthumbnail (through xargs) could not be run";
    for (const auto& file : c.files) {
        const std::string stem = fs::path(file).stem().string();
        made.sizes.emplace_back(bench::jpegSize((out / (stem + "_t.jpg")).string()),
                                bench::jpegSize((out / (stem + "_s.jpg")).string()));
    }
    fs::remove_all(out);
    return ok ? took : 0;
}

void BM_AlbumGridOfUncachedPictures(benchmark::State& state) {
    const Corpus& c = corpus();
    const size_t workers = AlbumListing::thumbnailWorkers();
    GridRun total;
    double theirs = 0, oursCpu = 0, theirsCpu = 0;
    std::string failure;
    if (!bench::haveTool("vipsthumbnail")) failure = "vipsthumbnail is not installed (package libvips-tools)";
    const SameProcessors processors(workers);
    if (processors.count() == 0) failure = "the processors both sides run on could not be chosen";
    const int vipsThreads = vips_concurrency_get();
    for (auto _ : state) {
        const GridRun r = runGrid();
        oursCpu += r.cpu;
        total.firstScreen += r.firstScreen;
        total.allThumbnails += r.allThumbnails;
        total.longestStall = std::max(total.longestStall, r.longestStall);
        total.longestListingStall = std::max(total.longestListingStall, r.longestListingStall);
        Made made;
        const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
        if (failure.empty()) theirs += runVipsthumbnail(c, workers, vipsThreads, made, failure);
        theirsCpu += cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
        if (failure.empty()) failure = checkMade(c, r.made, made);
        state.SetIterationTime(r.allThumbnails);
    }
    const double n = double(state.iterations());
    const double pictures = double(c.count) * n;
    state.counters["pictures"] = double(c.count);
    state.counters["workers"] = double(workers);
    state.counters["processors"] = double(processors.count());
    state.counters["vips_threads"] = double(vipsThreads);
    state.counters["all_thumbnails_s"] = total.allThumbnails / n;
    state.counters["vipsthumbnail_s"] = theirs / n;
    state.counters["ours_cpu_s_per_picture"] = oursCpu / pictures;
    state.counters["vipsthumbnail_cpu_s_per_picture"] = theirsCpu / pictures;
    state.counters["cpu_ratio"] = oursCpu > 0 ? theirsCpu / oursCpu : 0;
    state.counters["longest_stall_listing_ms"] = 1000 * total.longestListingStall;
    const std::string album = "album grid of " + std::to_string(c.count) + " uncached pictures";
    bench::reportCeiling(state, album + ": longest main-loop stall", "longest_stall_ms", 1000 * total.longestStall, 50,
                         "ms");
    bench::reportCeiling(state, album + ": first screen of tiles", "first_screen_ms", 1000 * total.firstScreen / n, 100,
                         "ms");
    // The row says what each side may use: as many workers as processes, on the same processors.
    const std::string cores = std::to_string(processors.count());
    bench::reportChecked(
        state, album + ": all thumbnails and previews, " + std::to_string(workers) + " workers on " + cores + " cores",
        "vipsthumbnail -P " + std::to_string(workers) + ", same cores", failure,
        bench::speedup(theirs, total.allThumbnails), 1.5);
}

}  // namespace

BENCHMARK(BM_AlbumGridOfUncachedPictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
