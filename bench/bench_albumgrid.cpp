// A local album of 10,000 pictures (640 x 480 JPEG; PZ_BENCH_GRID_PICTURES sets the number) opened
// in its grid without any cached thumbnail: the time until the first screen of tiles shows, the time
// until the grid's workers have made every thumbnail and screen preview, and the longest stretch the
// main loop spent in one turn meanwhile (goal: at most 50 ms; the first screen at most 100 ms).
// Against `vipsthumbnail` (package libvips-tools) making the same two sizes of the same files, run by
// `xargs -P N` on as many processes at once as the grid has workers (N is the grid's own count of
// thumbnail workers), timed in the same run. The peer decodes each picture twice (once a size),
// the grid once. Counters: "first_screen_ms", "all_thumbnails_s", "longest_stall_ms",
// "vipsthumbnail_s", "workers" and "speedup" = vipsthumbnail's time over ours (above 1: we are
// faster; goal 1.5). "longest_stall_listing_ms" is the longest of the turns taken while the tiles
// were being listed (the first listing and the one after the thumbnails), which tells the
// listing's share of the stall from the thumbnails'.
// Checks, before the ratio: every picture has a thumbnail and a screen preview from each side (the
// count), each a JPEG of the size the other side made of the same picture (the thumbnail square, the
// preview the picture fitted into the screen without enlarging); xargs and vipsthumbnail exited 0.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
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
    Made made;
};

GridRun runGrid() {
    GridRun run;
    ThumbnailCacheFiles::removeFileImageLocalCache();
    auto& loop = platform::RunLoop::main();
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
    window.reset();
    loop.pump();
    for (const auto& file : corpus().files)
        run.made.sizes.emplace_back(bench::jpegSize(ThumbnailCache::getThumbFileForPath(file, false, false)),
                                    bench::jpegSize(ThumbnailCache::getScreenFilePath(file, false)));
    ThumbnailCacheFiles::removeFileImageLocalCache();  // the disk holds one set of made pictures at a time
    return run;
}

// The same two sizes with vipsthumbnail, `workers` processes at once, each given an equal share of
// the files: the thumbnail cut at the centre of its square and the fit into the screen without
// enlarging (">"), which is what the grid writes. Its seconds (0 when it failed) and what it made.
double runVipsthumbnail(const Corpus& c, size_t workers, Made& made, std::string& failure) {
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
    const std::string xargs =
        "xargs -d '\\n' -P " + std::to_string(workers) + " -n " + std::to_string(share) + " vipsthumbnail";
    const std::string script = xargs + " -s " + thumbBox + " --smartcrop centre -o '" + out.string() +
                               "/%s_t.jpg[Q=80,strip]' < '" + list.string() + "' && " + xargs + " -s '" + screenBox +
                               "' -o '" + out.string() + "/%s_s.jpg[Q=80,strip]' < '" + list.string() + "'";
    const auto start = Clock::now();
    const bool ok = std::system(script.c_str()) == 0;
    const double took = since(start);
    if (!ok) failure = "vipsthumbnail (through xargs) exited with a failure";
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
    double theirs = 0;
    std::string failure;
    if (!bench::haveTool("vipsthumbnail")) failure = "vipsthumbnail is not installed (package libvips-tools)";
    for (auto _ : state) {
        const GridRun r = runGrid();
        total.firstScreen += r.firstScreen;
        total.allThumbnails += r.allThumbnails;
        total.longestStall = std::max(total.longestStall, r.longestStall);
        total.longestListingStall = std::max(total.longestListingStall, r.longestListingStall);
        Made made;
        if (failure.empty()) theirs += runVipsthumbnail(c, workers, made, failure);
        if (failure.empty()) failure = checkMade(c, r.made, made);
        state.SetIterationTime(r.allThumbnails);
    }
    const double n = double(state.iterations());
    state.counters["pictures"] = double(c.count);
    state.counters["workers"] = double(workers);
    state.counters["all_thumbnails_s"] = total.allThumbnails / n;
    state.counters["vipsthumbnail_s"] = theirs / n;
    state.counters["longest_stall_listing_ms"] = 1000 * total.longestListingStall;
    const std::string album = "album grid of " + std::to_string(c.count) + " uncached pictures";
    bench::reportCeiling(state, album + ": longest main-loop stall", "longest_stall_ms", 1000 * total.longestStall, 50,
                         "ms");
    bench::reportCeiling(state, album + ": first screen of tiles", "first_screen_ms", 1000 * total.firstScreen / n, 100,
                         "ms");
    bench::reportChecked(state, album + ": all thumbnails and previews", "vipsthumbnail -P " + std::to_string(workers),
                         failure, bench::speedup(theirs, total.allThumbnails), 1.5);
}

}  // namespace

BENCHMARK(BM_AlbumGridOfUncachedPictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
