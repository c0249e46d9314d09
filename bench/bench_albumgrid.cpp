// A local album of 10,000 pictures (640 x 480 JPEG; PZ_BENCH_GRID_PICTURES sets the number) opened
// in its grid without any cached thumbnail: the time until the first screen of tiles shows, the time
// until the grid's workers have made every thumbnail and screen preview, and the longest stretch the
// main loop spent in one turn meanwhile (goal: at most 50 ms; the first screen at most 100 ms). Against `vipsthumbnail`
// (package libvips-tools) making the same two sizes of the same files in one process after another, timed in the same
// run. Counters: "first_screen_ms", "all_thumbnails_s", "longest_stall_ms", "vipsthumbnail_s" and "speedup" =
// vipsthumbnail's time over ours (above 1: we are faster; goal 2). "longest_stall_listing_ms" is the longest of the
// turns taken while the tiles were being listed (the first listing and the one after the thumbnails), which tells the
// listing's share of the stall from the thumbnails'.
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

struct GridRun {
    double firstScreen = 0, allThumbnails = 0, longestStall = 0, longestListingStall = 0;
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
    ThumbnailCacheFiles::removeFileImageLocalCache();  // the disk holds one set of made pictures at a time
    return run;
}

// The same two sizes with vipsthumbnail, in one process after another:
// the thumbnail cut at the centre of its square and the fit into the screen without enlarging (">"),
// which is what the grid writes.
double runVipsthumbnail(const Corpus& c) {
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
    const std::string script = "xargs -d '\\n' vipsthumbnail -s " + thumbBox + " --smartcrop centre -o '" +
                               out.string() + "/%s_t.jpg[Q=80,strip]' < '" + list.string() +
                               "' && xargs -d '\\n' vipsthumbnail -s '" + screenBox + "' -o '" + out.string() +
                               "/%s_s.jpg[Q=80,strip]' < '" + list.string() + "'";
    const auto start = Clock::now();
    const bool ok = std::system(script.c_str()) == 0;
    const double took = since(start);
    fs::remove_all(out);
    return ok ? took : 0;
}

void BM_AlbumGridOfUncachedPictures(benchmark::State& state) {
    const Corpus& c = corpus();
    GridRun total;
    double theirs = 0;
    for (auto _ : state) {
        const GridRun r = runGrid();
        total.firstScreen += r.firstScreen;
        total.allThumbnails += r.allThumbnails;
        total.longestStall = std::max(total.longestStall, r.longestStall);
        total.longestListingStall = std::max(total.longestListingStall, r.longestListingStall);
        if (bench::haveTool("vipsthumbnail")) theirs += runVipsthumbnail(c);
        state.SetIterationTime(r.allThumbnails);
    }
    const double n = double(state.iterations());
    state.counters["pictures"] = double(c.count);
    state.counters["all_thumbnails_s"] = total.allThumbnails / n;
    state.counters["vipsthumbnail_s"] = theirs / n;
    state.counters["longest_stall_listing_ms"] = 1000 * total.longestListingStall;
    const std::string album = "album grid of " + std::to_string(c.count) + " uncached pictures";
    bench::reportCeiling(state, album + ": longest main-loop stall", "longest_stall_ms", 1000 * total.longestStall, 50,
                         "ms");
    bench::reportCeiling(state, album + ": first screen of tiles", "first_screen_ms", 1000 * total.firstScreen / n, 100,
                         "ms");
    bench::reportSpeedup(state, album + ": all thumbnails and previews", "vipsthumbnail",
                         bench::speedup(theirs, total.allThumbnails), 2.0);
}

}  // namespace

BENCHMARK(BM_AlbumGridOfUncachedPictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
