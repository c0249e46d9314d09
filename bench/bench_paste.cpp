// bench_paste — the browser's paste of many small files, as a user pastes them: the files of a
// folder copied to the clipboard and pasted into another folder by the screen that lists it (its
// worker, progress and closing list update), against `cp -r` of the same folder, in the same run,
// taking turns; the best time of each side counts:
// - BM_PasteVsCpR/<files>: 2,000 and 10,000 files of 200 bytes to 4 KiB. Counter "speedup" is
//   cp's time over ours (goal >= 0.67: the paste within 1.5 times cp's time).
// - The growth line: the time per file at 10,000 over the time per file at 2,000 (goal <= 1.5: the
//   paste's time grows in step with the number of files, not with its square).
// Checks, before a ratio: the paste's list shows every file, and the target folder holds every file
// with its size; `cp -r` exited 0 and its copy holds every file with its size too.
// PZ_BENCH_PASTE_SCALE divides both counts (a quicker run). Fixtures live in a temporary folder
// beside this program and are deleted at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "browser/FileManagerController.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPasteTurns = 3;
constexpr int kSmallerCount = 2000;
constexpr int kLargerCount = 10000;

struct PasteFixture {
    fs::path root = bench::scratchFolder("bench-paste-");
    fs::path work;
    PasteFixture() {
        platform::Container::open(root / "home");
        // A folder below the root of Documents, which lists every kind of file.
        work = fs::path(FileUtil::documentDirectory()) / "Work";
        fs::create_directories(work);
    }
    ~PasteFixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Documents/Work/Src<count>, made once: `count` text files of 200 bytes to 4 KiB.
    const fs::path& source(uint64_t count) {
        auto [at, added] = sources.try_emplace(count);
        if (!added) return at->second;
        at->second = work / ("Src" + std::to_string(count));
        fs::create_directories(at->second);
        std::string text;
        for (uint64_t i = 0; i < count; ++i) {
            text.assign(200 + (i * 7919) % 3900, static_cast<char>('a' + i % 26));
            std::ofstream(at->second / ("note" + std::to_string(i) + ".txt"), std::ios::binary) << text;
        }
        return at->second;
    }
    std::map<uint64_t, fs::path> sources;
};

PasteFixture& pasteFixture() {
    static PasteFixture f;
    return f;
}

void emptyFolder(const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    ::sync();  // the next side does not pay for the previous one's write-back
}

// The browser on Documents/Work/<name>, on screen in a window.
struct PasteScreen {
    std::shared_ptr<FileManagerController> browser = FileManagerController::instance();
    std::shared_ptr<platform::ui::Window> window = platform::ui::Window::create();
    explicit PasteScreen(const std::string& name) {
        browser->setFolder("Work/" + name);
        window->setRootViewController(platform::ui::NavigationController::create(browser));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        platform::RunLoop::main().pump();
    }
};

// Seconds for the paste of every file of `source` into the empty Documents/Work/Dst, from the tap
// until the screen's job has ended and the list shows the files; 0 when it failed.
double pasteAll(const fs::path& source, uint64_t count) {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(source)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    PasteScreen screen("Dst");
    CommonUtil::saveCopySystemPath(files, true);
    auto& loop = platform::RunLoop::main();
    const double t = bench::seconds([&] {
        screen.browser->pasteAction();
        bool isCopy = true;
        loop.runUntil(
            [&] { return !screen.browser->isExecuting() && !CommonUtil::getCopySystemPath(isCopy).has_value(); }, 600);
        loop.pump();
    });
    const bool ok = screen.browser->fileNumber() == count;
    return ok ? t : 0;
}

// Why `copy` is not a whole copy of `source` (empty: it is): every file there, with its size.
std::string checkCopy(const fs::path& source, const fs::path& copy, const std::string& side) {
    size_t files = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(source, ec)) {
        const auto size = platform::FileStatus::fileSize((copy / e.path().filename()).string());
        if (size != platform::FileStatus::fileSize(e.path().string()))
            return side + ": " + e.path().filename().string() + (size ? " has another size" : " is missing");
        ++files;
    }
    size_t copied = 0;
    for (auto it = fs::directory_iterator(copy, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++copied;
    if (ec || copied != files)
        return side + ": " + std::to_string(copied) + " files where " + std::to_string(files) + " were copied";
    return {};
}

std::map<uint64_t, double> pasteSeconds;

void BM_PasteVsCpR(benchmark::State& state) {
    const uint64_t count = static_cast<uint64_t>(state.range(0)) / bench::envNumber("PZ_BENCH_PASTE_SCALE", 1);
    auto& f = pasteFixture();
    const fs::path& source = f.source(count);
    const fs::path ours = f.work / "Dst";
    const fs::path theirs = f.work / "Dst-cp";
    double best = std::numeric_limits<double>::max(), cp = best;
    std::string failure;
    for (auto _ : state) {
        for (int turn = 0; turn < kPasteTurns && failure.empty(); ++turn) {
            emptyFolder(ours);
            const double t = pasteAll(source, count);
            failure = t == 0 ? "the paste's list does not show every file" : checkCopy(source, ours, "the paste");
            best = std::min(best, t);
            std::error_code ec;
            fs::remove_all(theirs, ec);
            ::sync();
            bool copied = false;
            cp = std::min(cp, bench::seconds([&] {
                              copied = bench::runTool({"cp", "-r", source.string(), theirs.string()});
                          }));
            if (failure.empty()) failure = copied ? checkCopy(source, theirs, "cp -r") : "cp -r exited with a failure";
        }
        if (!failure.empty()) {
            bench::failCheck(state, failure);
            break;
        }
        state.SetIterationTime(best);
    }
    emptyFolder(ours);
    std::error_code ec;
    fs::remove_all(theirs, ec);
    if (failure.empty()) pasteSeconds[count] = best;
    state.counters["files"] = static_cast<double>(count);
    state.counters["ours_s"] = best;
    state.counters["cp_s"] = cp;
    bench::reportSpeedup(state, "paste of " + std::to_string(count) + " small files", "cp -r", bench::speedup(cp, best),
                         1 / 1.5);
    // Once both sizes ran: how the time per file grew from the smaller to the larger. A size whose
    // check failed in this repetition has no time: the line then shows that failure rather than
    // going missing.
    static std::map<int64_t, std::string> failures;
    if (std::string why; bench::failed(state, &why)) {
        pasteSeconds.erase(count);
        failures[state.range(0)] = std::to_string(count) + " files: " + why;
    } else {
        failures.erase(state.range(0));
    }
    if (state.range(0) == kLargerCount) {
        const uint64_t scale = bench::envNumber("PZ_BENCH_PASTE_SCALE", 1);
        const std::string work = "paste: time per file at " + std::to_string(count) + " over at " +
                                 std::to_string(kSmallerCount / scale) + " files";
        if (pasteSeconds.size() == 2 && failures.empty()) {
            const auto small = *pasteSeconds.begin(), large = *pasteSeconds.rbegin();
            const double growth = (large.second / double(large.first)) / (small.second / double(small.first));
            bench::reportCeiling(state, work, "growth", growth, 1.5, "x");
        } else {
            std::string why = failures.empty() ? std::string("a size has no time") : failures.begin()->second;
            for (char& c : why)
                if (c == '\t' || c == '\n' || c == '\r') c = ' ';
            bench::tableLine(work, "", 0, "failed-max", 1.5, "x", why);
        }
    }
}

BENCHMARK(BM_PasteVsCpR)
    ->Arg(kSmallerCount)
    ->Arg(kLargerCount)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
