// bench_listing.cpp — the folder-listing engine on large folders, each measurement paired with
// the tool a user would compare it with in the same run:
// - BM_ReloadVsLs/<order>: reloadData of a listing of a 100,000-item folder in each order
//   (0 name, 1 date, 2 type, 3 size) against `ls -l` of the same folder; counter "speedup" is
//   ls's time over ours (goal: at least 2).
// - BM_BurstStall: the longest stall of the main loop while 1,000 files arrive in a 10,000-item
//   folder that is on screen (counter "max_stall_ms"; goal: under 100).
// Checks, before a ratio: `ls -l` exited 0 and our listing holds every item of the folder (counted
// on disk); the stall row waits until the listing holds every file that arrived.
// PZ_BENCH_LISTING_FILES and PZ_BENCH_BURST_BASE / PZ_BENCH_BURST_FILES shrink the fixtures.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "Common/Utils/files/FileUtil.h"
#include "browser/FileManagerBaseController.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

namespace fs = std::filesystem;

namespace {

const char* const kExtensions[] = {"txt", "jpg", "mp3", "pdf", "bin", "png", "doc", "zip"};

void makeFiles(const fs::path& dir, uint64_t count, const std::string& prefix) {
    fs::create_directories(dir);
    for (uint64_t i = 0; i < count; ++i) {
        // Names spread over the alphabet and a few digits; sizes and dates vary.
        std::string name =
            prefix + char('a' + (i * 7) % 26) + std::to_string(i * 2654435761u % 1000003) + "." + kExtensions[i % 8];
        int fd = ::open((dir / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) continue;
        if (::ftruncate(fd, off_t(i % 4096)) != 0) {}
        struct timespec t[2] = {{time_t(1600000000 + i * 37 % 100000), 0}, {time_t(1600000000 + i * 37 % 100000), 0}};
        ::futimens(fd, t);
        ::close(fd);
    }
}

struct Fixture {
    fs::path home;
    fs::path big;
    Fixture() {
        char tmpl[] = "/tmp/pz-bench-listing-XXXXXX";
        home = ::mkdtemp(tmpl);
        platform::Container::open(home);
        big = fs::path(FileUtil::documentDirectory()) / "big";
        makeFiles(big, bench::envNumber("PZ_BENCH_LISTING_FILES", 100000), "");
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// A listing screen of Documents/<name> on a window, loaded.
struct Screen {
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<FileManagerBaseController> listing;
    explicit Screen(const std::string& name) {
        listing = FileManagerBaseController::instance();
        listing->setFolderpath(name);
        listing->setParentpath("/");
        window = platform::ui::Window::create();
        window->setRootViewController(platform::ui::NavigationController::create(listing));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
};

void BM_ReloadVsLs(benchmark::State& state) {
    auto& f = fixture();
    Screen screen("big");
    screen.listing->setDisplayType(int(state.range(0)));
    double ours = 0, ls = 0;
    uint64_t items = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(f.big, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++items;
    for (auto _ : state) {
        double t = bench::seconds([&] { screen.listing->reloadData(); });
        bool ok = false;
        double l = bench::seconds([&] { ok = bench::runTool({"ls", "-l", f.big.string()}); });
        if (!ok || screen.listing->fileNumber() != items) {
            bench::failCheck(state, !ok ? "ls -l failed"
                                        : "the listing holds " + std::to_string(screen.listing->fileNumber()) + " of " +
                                              std::to_string(items) + " items");
            break;
        }
        ours += t;
        ls += l;
        state.SetIterationTime(t);
    }
    state.counters["items"] = double(screen.listing->fileNumber());
    state.counters["ls_seconds"] = ls / double(state.iterations());
    static const char* const kOrders[] = {"name", "date", "type", "size"};
    bench::reportSpeedup(
        state,
        "listing of " + std::to_string(screen.listing->fileNumber()) + " items by " + kOrders[state.range(0) & 3],
        "ls -l", bench::speedup(ls, ours), 2.0);
}
BENCHMARK(BM_ReloadVsLs)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BurstStall(benchmark::State& state) {
    fixture();
    const uint64_t base = bench::envNumber("PZ_BENCH_BURST_BASE", 10000);
    const uint64_t burst = bench::envNumber("PZ_BENCH_BURST_FILES", 1000);
    double worst = 0;
    int round = 0;
    for (auto _ : state) {
        const std::string name = "burst" + std::to_string(round++);
        const fs::path dir = fs::path(FileUtil::documentDirectory()) / name;
        makeFiles(dir, base, "");
        Screen screen(name);
        auto& loop = platform::RunLoop::main();
        // A 1 ms heartbeat: the longest gap between two beats is the longest stall.
        double last = platform::RunLoop::now(), maxGap = 0;
        auto beat = loop.addTimer(0.001, true, [&] {
            double now = platform::RunLoop::now();
            maxGap = std::max(maxGap, now - last);
            last = now;
        });
        std::atomic<bool> done{false};
        std::thread uploader([&] {
            makeFiles(dir, burst, "new-");
            done = true;
        });
        const uint64_t want = base + burst;
        loop.runUntil([&] { return done.load() && screen.listing->fileNumber() == want; }, 60);
        if (screen.listing->fileNumber() != want) {
            uploader.join();
            loop.cancelTimer(beat);
            bench::failCheck(state, "the listing did not show every file that arrived");
            break;
        }
        loop.runUntil([] { return false; }, 0.3);  // the quiet after the burst
        uploader.join();
        loop.cancelTimer(beat);
        state.SetIterationTime(maxGap);
        worst = std::max(worst, maxGap);
        state.counters["listed"] = double(screen.listing->fileNumber());
    }
    bench::reportCeiling(state, "longest stall while files arrive in a listed folder", "max_stall_ms",
                         (worst - 0.001) * 1000, 100, "ms");
}
BENCHMARK(BM_BurstStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
