// bench_copy — the browser's chunked copy job of one file to a new name against `cp`, timed in the
// same run, with the memory the copy holds: "speedup" is cp's time over ours (goal at least 1),
// "peak_rss_mib" the process's peak resident size during our copy after the peak was reset, and
// "chunks_held" the most chunks the copy held in memory at once. Neither side flushes: our copy to a
// new name is not flushed (its name appears only once it is complete), and neither is cp's.
//
// Checks, before a ratio: our copy job succeeded, each `cp` exited 0, and each copy, ours and cp's,
// has the source's size.
//
// PZ_BENCH_COPY_BYTES (default 1 GiB) sets the size of the copied file. The fixture lives in a
// temporary folder beside this program (inside the build folder) and is deleted at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "browser/engine/FilePropertyCopyFile.h"
#include "platform/foundation/FileStatus.h"

namespace fs = std::filesystem;

namespace {

// VmHWM of /proc/self/status, in KiB.
uint64_t peakRssKiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
    return 0;
}

// Resets the peak to the present size (Linux: "5" into clear_refs).
void resetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Fixture {
    fs::path root = bench::scratchFolder("bench-copy-");
    uint64_t bytes = bench::envNumber("PZ_BENCH_COPY_BYTES", 1ULL << 30);
    std::string source = (root / "big.bin").string();
    Fixture() { bench::writePatternFile(source, bytes); }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

void BM_ChunkedCopyVsCp(benchmark::State& state) {
    static Fixture f;
    const std::string ours = (f.root / "copy-ours.bin").string();
    const std::string theirs = (f.root / "copy-cp.bin").string();
    double oursTotal = 0, cpTotal = 0;
    uint64_t peakDelta = 0, held = 0;
    for (auto _ : state) {
        // cp first and ours second in odd rounds, the other way in even ones; and each side starts
        // from the same page cache: the source cached, nothing of the other side's copy left to
        // write (its write-back would otherwise run during the next side's copy).
        const bool cpFirst = (state.iterations() % 2) == 1;
        double c = 0, t = 0;
        bool ok = false, cpOk = false;
        auto sized = [&](const std::string& copy) {
            return platform::FileStatus::fileSize(copy).value_or(0) == f.bytes;
        };
        auto runCp = [&] {
            bench::samePageCacheState(f.source);
            c = bench::seconds([&] { cpOk = bench::runTool({"cp", f.source, theirs}); });
            cpOk = cpOk && sized(theirs);
        };
        auto runOurs = [&] {
            bench::samePageCacheState(f.source);
            resetPeakRss();
            const uint64_t before = peakRssKiB();
            auto copy = FilePropertyCopyFile::instance(f.source, ours, true, false, nullptr);
            t = bench::seconds([&] { ok = copy->execute(); });
            ok = ok && sized(ours);
            peakDelta = std::max(peakDelta, peakRssKiB() - std::min(before, peakRssKiB()));
            held = std::max(held, copy->peakChunksHeld());
        };
        if (cpFirst) {
            runCp();
            runOurs();
        } else {
            runOurs();
            runCp();
        }
        if (!ok || !cpOk) {
            bench::failCheck(state,
                             !ok ? "our copy failed or has another size" : "cp failed or its copy has another size");
            break;
        }
        state.SetIterationTime(t);
        oursTotal += t;
        cpTotal += c;
        ::unlink(ours.c_str());
        ::unlink(theirs.c_str());
    }
    const double n = double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations() * f.bytes));
    state.counters["cp_seconds"] = cpTotal / n;
    const std::string work =
        "chunked copy job of " + std::to_string(f.bytes >> 20) + " MiB to a new name, with progress";
    bench::reportSpeedup(state, work, "cp", bench::speedup(cpTotal, oursTotal), 1.0);
    state.counters["peak_rss_mib"] = double(peakDelta) / 1024.0;
    state.counters["chunks_held"] = double(held);
}
BENCHMARK(BM_ChunkedCopyVsCp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
