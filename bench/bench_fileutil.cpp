// bench_fileutil — FileUtil's copy against `cp` (to a new name, and replacing a file durably against
// `cp` then `sync`), and its recursive listings against `find`, each pair timed in the same run; the
// counter "speedup" is the tool's time over FileUtil's (above 1: FileUtil is faster; goal: at least 1).
//
// Checks, before a ratio: each copy, FileUtil's and cp's, succeeded (cp and sync exited 0) and has
// the source's size; each `find` exited 0, and FileUtil found as many entries as `find` lists (counted
// once, untimed).
//
// PZ_BENCH_COPY_BYTES (default 1 GiB) sets the size of the copied file and PZ_BENCH_TREE_FILES
// (default 100,000) the number of files of the listed tree. The fixtures live in a temporary
// folder beside this program (inside the build folder) and are deleted at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Common/Utils/files/FileUtil.h"
#include "platform/foundation/FileStatus.h"

namespace fs = std::filesystem;

namespace {
using bench::envNumber;
using bench::runTool;
using bench::seconds;

struct Fixtures {
    fs::path root;
    std::string bigFile;
    std::string tree;
    uint64_t copyBytes = envNumber("PZ_BENCH_COPY_BYTES", 1ULL << 30);
    uint64_t treeFiles = envNumber("PZ_BENCH_TREE_FILES", 100000);

    Fixtures() { root = bench::scratchFolder("bench-fileutil-"); }
    ~Fixtures() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    const std::string& file() {
        if (!bigFile.empty()) return bigFile;
        bigFile = (root / "big.bin").string();
        int fd = ::open(bigFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char> chunk(1 << 20);
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 7 + 3);
        for (uint64_t left = copyBytes; left > 0;) {
            size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
            if (::write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) std::abort();
            left -= n;
        }
        ::close(fd);
        return bigFile;
    }

    // treeFiles empty files in folders of 1,000, two levels deep.
    const std::string& folderTree() {
        if (!tree.empty()) return tree;
        tree = (root / "tree").string();
        for (uint64_t i = 0; i < treeFiles; ++i) {
            const uint64_t folder = i / 1000;
            fs::path dir = fs::path(tree) / ("d" + std::to_string(folder / 10)) / ("e" + std::to_string(folder % 10));
            if (i % 1000 == 0) fs::create_directories(dir);
            int fd = ::open((dir / ("f" + std::to_string(i) + ".jpg")).c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd < 0) std::abort();
            ::close(fd);
        }
        return tree;
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

// One copy of the big file by FileUtil::copyFile and one by the peer's command, in turns (the peer
// first in odd rounds, so neither always finds the source freshly cached). With `replace`, the
// destination holds an older file of the same size before each copy, and the peer is `cp` followed
// by `sync` of that file: a replaced file is flushed before it takes the name, the same durability.
void copyFileVsCp(benchmark::State& state, bool replace) {
    const std::string& src = fixtures().file();
    const std::string ours = (fixtures().root / "copy-ours.bin").string();
    const std::string theirs = (fixtures().root / "copy-cp.bin").string();
    const std::vector<std::string> peer =
        replace ? std::vector<std::string>{"sh", "-c", "cp \"$0\" \"$1\" && sync \"$1\"", src, theirs}
                : std::vector<std::string>{"cp", src, theirs};
    double oursTotal = 0, cpTotal = 0;
    for (auto _ : state) {
        if (replace) {
            state.PauseTiming();
            runTool({"cp", src, ours});
            runTool({"cp", src, theirs});
            runTool({"sync"});
            state.ResumeTiming();
        }
        bool ok = false, peerOk = false;
        double t = 0, c = 0;
        // Each side from the same page cache: the source cached and nothing of the other side's
        // copy left to write, whose write-back would otherwise run during this side's copy.
        auto runOurs = [&] {
            bench::samePageCacheState(src);
            t = seconds([&] { ok = FileUtil::copyFile(src, ours, true, false, nullptr); });
        };
        auto runPeer = [&] {
            bench::samePageCacheState(src);
            c = seconds([&] { peerOk = runTool(peer); });
        };
        if (state.iterations() % 2 == 1) {
            runPeer();
            runOurs();
        } else {
            runOurs();
            runPeer();
        }
        auto sized = [&](const std::string& copy) {
            return platform::FileStatus::fileSize(copy) == fixtures().copyBytes;
        };
        if (!ok || !sized(ours)) {
            bench::failCheck(state, "copyFile failed or its copy has another size");
            break;
        }
        if (!peerOk || !sized(theirs)) {
            bench::failCheck(state,
                             (replace ? "cp + sync" : "cp") + std::string(" failed or its copy has another size"));
            break;
        }
        state.SetIterationTime(t);
        oursTotal += t;
        cpTotal += c;
        ::unlink(ours.c_str());
        ::unlink(theirs.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fixtures().copyBytes));
    state.counters["cp_seconds"] = cpTotal / static_cast<double>(state.iterations());
    const std::string size = std::to_string(fixtures().copyBytes >> 20) + " MiB";
    if (replace)
        bench::reportSpeedup(state, "copyFile replacing a file of " + size + ", durable", "cp + sync",
                             bench::speedup(cpTotal, oursTotal), 1.0);
    else
        bench::reportSpeedup(state, "copyFile of " + size + " to a new name", "cp", bench::speedup(cpTotal, oursTotal),
                             1.0);
}

void BM_CopyFileVsCp(benchmark::State& state) { copyFileVsCp(state, false); }
BENCHMARK(BM_CopyFileVsCp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_CopyFileReplacingVsCpSync(benchmark::State& state) { copyFileVsCp(state, true); }
BENCHMARK(BM_CopyFileReplacingVsCpSync)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The walk that the collectors share, through three of them, each against `find` over the tree.
template <typename Collect>
void listingVsFind(benchmark::State& state, const std::string& work, Collect collect,
                   std::vector<std::string> findArgs) {
    const std::string& tree = fixtures().folderTree();
    findArgs.insert(findArgs.begin() + 1, tree);
    double oursTotal = 0, findTotal = 0;
    size_t found = 0;
    // What find lists, counted once outside the clock (its timed runs write to /dev/null).
    std::string listed = bench::capture([&] {
        std::string command;
        for (const auto& a : findArgs) command += "'" + a + "' ";
        return command + "| wc -l";
    }());
    const size_t expected = static_cast<size_t>(std::strtoull(listed.c_str(), nullptr, 10));
    for (auto _ : state) {
        double t = seconds([&] { found = collect(tree); });
        bool ok = false;
        double f = seconds([&] { ok = runTool(findArgs); });
        if (!ok || found != expected) {
            bench::failCheck(state, !ok ? "find failed"
                                        : "found " + std::to_string(found) + " entries where find lists " +
                                              std::to_string(expected));
            break;
        }
        state.SetIterationTime(t);
        oursTotal += t;
        findTotal += f;
    }
    state.counters["entries"] = static_cast<double>(found);
    state.counters["find_seconds"] = findTotal / static_cast<double>(state.iterations());
    bench::reportSpeedup(state, work, "find", bench::speedup(findTotal, oursTotal), 1.0);
}

void BM_SubpathsFullPathVsFind(benchmark::State& state) {
    listingVsFind(state, "subpathsFullPathAtPath of a tree",
                  [](const std::string& t) { return FileUtil::subpathsFullPathAtPath(t).size(); },
                  {"find", "-mindepth", "1"});
}
BENCHMARK(BM_SubpathsFullPathVsFind)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FilesInFolderFilteredVsFind(benchmark::State& state) {
    static const FileUtil::ExtensionFilter jpg{"jpg"};
    listingVsFind(state, "filesInFolder of *.jpg in a tree",
                  [](const std::string& t) {
                      std::vector<std::string> files;
                      FileUtil::filesInFolder(t, files, false, &jpg);
                      return files.size();
                  },
                  {"find", "-type", "f", "-iname", "*.jpg"});
}
BENCHMARK(BM_FilesInFolderFilteredVsFind)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FolderSizeVsFind(benchmark::State& state) {
    listingVsFind(state, "folderSize of a tree",
                  [](const std::string& t) {
                      uint64_t items = 0;
                      FileUtil::folderSize(t, items);
                      return static_cast<size_t>(items);
                  },
                  {"find", "-mindepth", "1", "-printf", "%s\n"});
}
BENCHMARK(BM_FolderSizeVsFind)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

BENCHMARK_MAIN();
