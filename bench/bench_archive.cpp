// bench_archive — the zip reader and the zip writer against the tools a user would pick instead, in
// the same run, taking turns; the best time of each side counts:
// - Extract: a zip of 10,000 small files in 100 folders (PZ_BENCH_ZIP_FILES), made by `zip -r`,
//   extracted whole by UZipArchive, by `unzip -q` and by `bsdtar -x`, each into an empty folder.
//   Counters "speedup_unzip" and "speedup_bsdtar" are their time over ours (goal >= 1.5 each).
// - Compress: a folder of 1,000 JPEG pictures (PZ_BENCH_ZIP_PICTURES) zipped by UZipFileArchive and
//   by `zip -r -q` at the same level (deflate, level 6). Counter "speedup" is zip's time over ours
//   (goal >= 1.0).
// - Compress one big file: a text-like file of PZ_BENCH_BIGZIP_BYTES (default 2 GB) zipped by
//   UZipFileArchive (its blocks deflated on all cores) and by `zip -q -6`. Counter "speedup" is
//   zip's time over ours (goal >= 2.0 on 8 cores) and "size_over_zip_pct" how much larger our
//   archive is than zip's, in percent (goal <= 1).
// - Extract a selection: a zip of one folder of 2,000 or 10,000 small files (PZ_BENCH_SELECTION_SCALE
//   divides both), every file of the folder chosen and extracted as the archive browser extracts a
//   selection, against the extraction of the whole archive. Counter
//   "speedup" is the whole extraction's time over the selection's (goal >= 0.67: the selection
//   within 1.5 times the whole), and a line with the time per entry at 10,000 over that at 2,000
//   (goal <= 1.5: the time grows in step with the entries, not with their square).
// Checks, before a ratio: every tool exited 0; each extraction, ours and the tools', left every file
// of the archive on disk (counted); each zip, ours and zip's, lists an entry for every picture and at
// most one for the folder (read from its end record), and the big file's zips its one entry; the
// selection and the whole archive each left every chosen file.
// `make bench` installs zip, unzip and bsdtar (libarchive-tools) when missing. Fixtures live in a
// temporary folder beside this program and are deleted at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <vips/vips8>

#include "BenchSupport.h"
#include "archive/core/UZipArchive.h"
#include "archive/core/UZipFileArchive.h"
#include "archive/core/ZipEntry.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileStatus.h"

namespace fs = std::filesystem;

namespace {
using bench::envNumber;
using bench::haveTool;
using bench::runTool;
using bench::seconds;

// Turns of each side; the best time counts.
constexpr int kExtractTurns = 5;
constexpr int kZipTurns = 3;

// Runs `command` with `sh -c` inside `folder`; true when it exited 0.
bool runIn(const fs::path& folder, const std::string& command) {
    return runTool({"sh", "-c", "cd '" + folder.string() + "' && " + command});
}

struct Fixtures {
    fs::path root;
    fs::path zipFile;
    fs::path pictures;
    uint64_t files = envNumber("PZ_BENCH_ZIP_FILES", 10000);
    uint64_t pictureCount = envNumber("PZ_BENCH_ZIP_PICTURES", 1000);
    uint64_t bigBytes = envNumber("PZ_BENCH_BIGZIP_BYTES", 2000ull * 1000 * 1000);
    fs::path big;
    uint64_t unpackedBytes = 0;
    uint64_t pictureBytes = 0;

    Fixtures() {
        root = bench::scratchFolder("bench-archive-");
        platform::Container::open(root / "home");
    }
    ~Fixtures() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Text-like files of 200 bytes to about 16 KiB, as documents and source trees hold, zipped by
    // `zip -r` (so the reader meets a zip from elsewhere, with its extra fields).
    const fs::path& smallFilesZip() {
        if (!zipFile.empty()) return zipFile;
        const fs::path tree = root / "small";
        static const char* words[] = {"album ", "picture ", "archive ", "folder ", "entry ", "the ",  "of ",
                                      "and ",   "2024 ",    "summer ",  "trip\n",  "name ",  "size ", "date "};
        uint64_t state = 88172645463325252ull;
        auto next = [&] {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        for (uint64_t i = 0; i < files; ++i) {
            const fs::path dir = tree / ("folder" + std::to_string(i / 100));
            if (i % 100 == 0) fs::create_directories(dir);
            std::string text;
            const size_t size = 200 + next() % 16000;
            while (text.size() < size) text += words[next() % std::size(words)];
            text.resize(size);
            std::ofstream(dir / ("file" + std::to_string(i) + ".txt"), std::ios::binary) << text;
            unpackedBytes += size;
        }
        zipFile = root / "small.zip";
        if (!runIn(root, "zip -r -q small.zip small")) {
            zipFile.clear();
            return zipFile;
        }
        fs::remove_all(tree);
        return zipFile;
    }

    // m<count>.zip: the folder "m" holding `count` text files of 200 bytes to 4 KiB, made once.
    fs::path folderZip(uint64_t count) {
        const fs::path zip = root / ("m" + std::to_string(count) + ".zip");
        if (platform::FileStatus::exists(zip.string())) return zip;
        const fs::path tree = root / ("m" + std::to_string(count));
        fs::create_directories(tree / "m");
        std::string text;
        for (uint64_t i = 0; i < count; ++i) {
            text.assign(200 + (i * 7919) % 3900, static_cast<char>('a' + i % 26));
            std::ofstream(tree / "m" / ("f" + std::to_string(i) + ".txt"), std::ios::binary) << text;
        }
        if (!runIn(tree, "zip -r -q '" + zip.string() + "' m")) return {};
        fs::remove_all(tree);
        return zip;
    }

    // One big text-like file (words and numbers, deflating to about a third), written once.
    const fs::path& bigFile() {
        if (!big.empty()) return big;
        big = root / "big" / "big.txt";
        fs::create_directories(big.parent_path());
        static const char* words[] = {"album ", "picture ", "archive ", "folder ", "entry ", "the ",  "of ",
                                      "and ",   "summer ",  "trip\n",   "name ",   "size ",  "date ", "camera "};
        uint64_t state = 0x9E3779B97F4A7C15ull;
        auto next = [&] {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        std::ofstream out(big, std::ios::binary);
        std::string chunk;
        for (uint64_t written = 0; written < bigBytes;) {
            chunk.clear();
            while (chunk.size() < (1u << 20)) {
                chunk += words[next() % std::size(words)];
                if (next() % 4 == 0) chunk += std::to_string(next() % 100000) + ' ';
            }
            const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), bigBytes - written));
            out.write(chunk.data(), static_cast<std::streamsize>(n));
            written += n;
        }
        return big;
    }

    // Camera-like JPEG pictures (1600 x 1200, smooth shapes with sensor noise, about 1 MB each and
    // as incompressible as photos are), each different.
    const fs::path& pictureFolder() {
        if (!pictures.empty()) return pictures;
        pictures = root / "Pictures";
        fs::create_directories(pictures);
        (void)vips_init("bench_archive");
        std::atomic<uint64_t> next{0};
        std::atomic<uint64_t> bytes{0};
        std::vector<std::thread> workers;
        const unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
        for (unsigned t = 0; t < n; ++t)
            workers.emplace_back([&] {
                for (uint64_t i; (i = next++) < pictureCount;) {
                    const double shift = static_cast<double>(i % 97);
                    vips::VImage xy = vips::VImage::xyz(1600, 1200);
                    vips::VImage x = xy[0], y = xy[1];
                    // (vips' sin and cos take degrees)
                    vips::VImage shade = (x * 0.9 + shift * 37).sin() * 55 + (y * 1.3 - shift * 20).cos() * 45 +
                                         ((x + y) * 0.2).sin() * 20 + 128;
                    vips::VImage noise = vips::VImage::gaussnoise(
                        1600, 1200, vips::VImage::option()->set("sigma", 8.0)->set("mean", 0.0));
                    vips::VImage r = shade + noise, g = shade.rot180() + noise.fliphor(),
                                 b = (shade * 0.7 + 30) + noise.flipver();
                    vips::VImage rgb =
                        vips::VImage::bandjoin({r, g, b})
                            .cast(VIPS_FORMAT_UCHAR)
                            .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
                    const std::string file = (pictures / ("IMG_" + std::to_string(1000 + i) + ".JPG")).string();
                    rgb.jpegsave(file.c_str(), vips::VImage::option()->set("Q", 90));
                    bytes += platform::FileStatus::fileSize(file).value_or(0);
                }
            });
        for (auto& w : workers) w.join();
        pictureBytes = bytes;
        return pictures;
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

void reset(const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    ::sync();  // the next side does not pay for the previous one's write-back
}

void BM_ExtractZipVsUnzipAndBsdtar(benchmark::State& state) {
    for (const char* tool : {"zip", "unzip", "bsdtar"})
        if (!haveTool(tool)) {
            bench::failCheck(state, std::string(tool) + " is missing: run make bench");
            return;
        }
    const fs::path zip = fixtures().smallFilesZip();
    if (zip.empty()) {
        bench::failCheck(state, "zip could not make the fixture");
        return;
    }
    const fs::path out = fixtures().root / "out";
    double ours = std::numeric_limits<double>::max(), unzip = ours, bsdtar = ours;
    std::string failure;
    // Every file of the archive on disk after `side`'s extraction, which exited well (`ok`).
    auto check = [&](const char* side, bool ok) {
        if (!failure.empty()) return;
        if (!ok) failure = std::string(side) + " failed";
        else if (const uint64_t n = bench::countFiles(out); n != fixtures().files)
            failure =
                std::string(side) + " left " + std::to_string(n) + " of " + std::to_string(fixtures().files) + " files";
    };
    for (auto _ : state) {
        for (int turn = 0; turn < kExtractTurns; ++turn) {
            reset(out);
            bool ok = true;
            ours = std::min(ours, seconds([&] {
                                auto root = ZipEntry::rootEntry();
                                UZipArchive reader(zip.string(), root, {}, std::nullopt);
                                reader.unArchivePath(out.string());
                                ok = reader.archiveError() == nullptr &&
                                     reader.extractedPaths().size() >= fixtures().files;
                            }));
            check("our extraction", ok);
            reset(out);
            fs::create_directories(out);
            unzip = std::min(unzip, seconds([&] {
                                 ok = runTool({"unzip", "-q", "-o", zip.string(), "-d", out.string()});
                             }));
            check("unzip", ok);
            reset(out);
            fs::create_directories(out);
            bsdtar = std::min(bsdtar, seconds([&] {
                                  ok = runTool({"bsdtar", "-x", "-f", zip.string(), "-C", out.string()});
                              }));
            check("bsdtar -x", ok);
        }
        if (!failure.empty()) {
            bench::failCheck(state, failure);
            break;
        }
        state.SetIterationTime(ours);
    }
    reset(out);
    state.counters["files"] = static_cast<double>(fixtures().files);
    state.counters["MB"] = static_cast<double>(fixtures().unpackedBytes) / 1e6;
    state.counters["ours_s"] = ours;
    state.counters["unzip_s"] = unzip;
    state.counters["bsdtar_s"] = bsdtar;
    const std::string work = "extraction of " + std::to_string(fixtures().files) + " files";
    bench::reportSpeedup(state, work, "unzip", bench::speedup(unzip, ours), 1.5, "speedup_unzip");
    bench::reportSpeedup(state, work, "bsdtar -x", bench::speedup(bsdtar, ours), 1.5, "speedup_bsdtar");
}
BENCHMARK(BM_ExtractZipVsUnzipAndBsdtar)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

std::map<uint64_t, double> selectionSeconds;

void BM_ExtractSelectionVsWhole(benchmark::State& state) {
    if (!haveTool("zip")) {
        bench::failCheck(state, "zip is missing: run make bench");
        return;
    }
    const uint64_t count = static_cast<uint64_t>(state.range(0)) / envNumber("PZ_BENCH_SELECTION_SCALE", 1);
    const fs::path zip = fixtures().folderZip(count);
    if (zip.empty()) {
        bench::failCheck(state, "zip could not make the fixture");
        return;
    }
    // Listed once, as the archive browser lists an archive when it opens it.
    auto root = ZipEntry::rootEntry();
    UZipArchive reader(zip.string(), root, {}, std::nullopt);
    reader.listFiles();
    const auto folder = root->findDirEntryCheckLeaf("m");
    if (!folder || folder->children().size() != count) {
        bench::failCheck(state, "the listing is not the fixture's");
        return;
    }
    const fs::path out = fixtures().root / "out";
    double whole = std::numeric_limits<double>::max(), chosen = whole;
    for (auto _ : state) {
        for (int turn = 0; turn < kExtractTurns; ++turn) {
            reset(out);
            fs::create_directories(out);
            whole = std::min(whole, seconds([&] { reader.unArchivePath(out.string()); }));
            if (bench::countFiles(out) != count || reader.archiveError()) {
                bench::failCheck(state, "the whole archive was not extracted");
                return;
            }
            reset(out);
            fs::create_directories(out);
            chosen = std::min(chosen, seconds([&] { reader.unArchivePaths(folder->children(), out.string()); }));
            if (bench::countFiles(out) != count || reader.archiveError()) {
                bench::failCheck(state, "the selection was not extracted whole");
                return;
            }
        }
        state.SetIterationTime(chosen);
    }
    reset(out);
    selectionSeconds[count] = chosen;
    state.counters["entries"] = static_cast<double>(count);
    state.counters["selection_s"] = chosen;
    state.counters["whole_s"] = whole;
    bench::reportSpeedup(state, "extraction of " + std::to_string(count) + " chosen entries", "whole archive",
                         bench::speedup(whole, chosen), 1 / 1.5);
    if (selectionSeconds.size() == 2) {
        const auto small = *selectionSeconds.begin(), large = *selectionSeconds.rbegin();
        const double growth = (large.second / double(large.first)) / (small.second / double(small.first));
        bench::reportCeiling(state,
                             "extraction of a selection: time per entry at " + std::to_string(large.first) +
                                 " over at " + std::to_string(small.first),
                             "growth", growth, 1.5, "x");
    }
}
BENCHMARK(BM_ExtractSelectionVsWhole)
    ->Arg(2000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_ZipPicturesVsZip(benchmark::State& state) {
    if (!haveTool("zip")) {
        bench::failCheck(state, "zip is missing: run make bench");
        return;
    }
    const fs::path folder = fixtures().pictureFolder();
    const fs::path ourZip = fixtures().root / "ours.zip", theirZip = fixtures().root / "theirs.zip";
    double ours = std::numeric_limits<double>::max(), zip = ours;
    std::string failure;
    for (auto _ : state) {
        for (int turn = 0; turn < kZipTurns; ++turn) {
            reset(ourZip);
            bool ok = false;
            ours = std::min(ours, seconds([&] {
                                ok = UZipFileArchive::zipFilesWithParentRelative({folder.string()}, nullptr,
                                                                                 ourZip.string());
                            }));
            const uint64_t ourEntries = bench::zipEntries(ourZip);
            reset(theirZip);
            bool zipped = false;
            zip = std::min(zip, seconds([&] {
                               zipped =
                                   runIn(folder.parent_path(), "zip -r -q -6 '" + theirZip.string() + "' Pictures");
                           }));
            const uint64_t theirEntries = bench::zipEntries(theirZip);
            // An entry a picture, and perhaps one for the folder.
            auto whole = [&](uint64_t entries) {
                return entries == fixtures().pictureCount || entries == fixtures().pictureCount + 1;
            };
            if (!ok || !whole(ourEntries))
                failure = "our zip failed or holds " + std::to_string(ourEntries) + " entries";
            else if (!zipped || !whole(theirEntries))
                failure = "zip -r failed or holds " + std::to_string(theirEntries) + " entries";
            if (!failure.empty()) break;
        }
        if (!failure.empty()) {
            bench::failCheck(state, failure);
            break;
        }
        state.SetIterationTime(ours);
    }
    state.counters["pictures"] = static_cast<double>(fixtures().pictureCount);
    state.counters["MB"] = static_cast<double>(fixtures().pictureBytes) / 1e6;
    state.counters["ours_s"] = ours;
    state.counters["zip_s"] = zip;
    state.counters["ours_zip_MB"] = static_cast<double>(platform::FileStatus::fileSize(ourZip).value_or(0)) / 1e6;
    state.counters["zip_zip_MB"] = static_cast<double>(platform::FileStatus::fileSize(theirZip).value_or(0)) / 1e6;
    bench::reportSpeedup(state, "zip of " + std::to_string(fixtures().pictureCount) + " pictures", "zip -6",
                         bench::speedup(zip, ours), 1.0);
    reset(ourZip);
    reset(theirZip);
}
BENCHMARK(BM_ZipPicturesVsZip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ZipBigFileVsZip(benchmark::State& state) {
    if (!haveTool("zip")) {
        bench::failCheck(state, "zip is missing: run make bench");
        return;
    }
    const fs::path file = fixtures().bigFile();
    const fs::path ourZip = fixtures().root / "big-ours.zip", theirZip = fixtures().root / "big-theirs.zip";
    double ours = std::numeric_limits<double>::max(), zip = ours;
    uint64_t ourSize = 0, theirSize = 0;
    for (auto _ : state) {
        // One turn each: zip alone takes about a minute per GB.
        reset(ourZip);
        bool ok = false;
        ours = std::min(ours, seconds([&] {
                            ok = UZipFileArchive::zipFiles({file.string()}, nullptr, ourZip.string(),
                                                           file.parent_path().string());
                        }));
        ourSize = platform::FileStatus::fileSize(ourZip).value_or(0);
        const uint64_t ourEntries = bench::zipEntries(ourZip);
        reset(ourZip);
        reset(theirZip);
        bool zipped = false;
        zip = std::min(
            zip, seconds([&] { zipped = runIn(file.parent_path(), "zip -q -6 '" + theirZip.string() + "' big.txt"); }));
        theirSize = platform::FileStatus::fileSize(theirZip).value_or(0);
        const uint64_t theirEntries = bench::zipEntries(theirZip);
        reset(theirZip);
        if (!ok || ourEntries != 1) {
            bench::failCheck(state, "our zip failed or does not hold the one file");
            break;
        }
        if (!zipped || theirEntries != 1) {
            bench::failCheck(state, "zip failed or does not hold the one file");
            break;
        }
        state.SetIterationTime(ours);
    }
    state.counters["MB"] = static_cast<double>(fixtures().bigBytes) / 1e6;
    state.counters["ours_s"] = ours;
    state.counters["zip_s"] = zip;
    state.counters["ours_zip_MB"] = static_cast<double>(ourSize) / 1e6;
    state.counters["zip_zip_MB"] = static_cast<double>(theirSize) / 1e6;
    const std::string work = "zip of one file of " + std::to_string(fixtures().bigBytes / 1000000) + " MB";
    bench::reportSpeedup(state, work, "zip -6", bench::speedup(zip, ours), 2.0);
    bench::reportCeiling(state, work + ": size over zip's", "size_over_zip_pct",
                         theirSize > 0 ? 100.0 * (double(ourSize) / double(theirSize) - 1) : 0, 1, "%");
}
BENCHMARK(BM_ZipBigFileVsZip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
