// How fast the settings store takes many keys and writes them out: 10,000 keys set, then one
// synchronize of that store (JSON, temporary file, fsync, rename), in a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/FileStatus.h"
#include "platform/foundation/UserDefaults.h"

namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "pz-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real name afterwards. On failure
        // path_ stays empty, which the benchmark tests for and the destructor skips.
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        // With an error code remove_all reports failure without a filesystem exception, which must
        // not leave a destructor.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void BM_UserDefaultsSetAndSynchronize(benchmark::State& state) {
    const auto keyCount = static_cast<int>(state.range(0));
    // Declared before the store, so it is destroyed after it and the folder outlives the store.
    TempFolder folder;
    if (folder.path().empty()) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    // Built ahead of the loop to keep string formatting out of the timing.
    std::vector<std::string> keys;
    keys.reserve(keyCount);
    for (int i = 0; i < keyCount; ++i) keys.push_back("SettingKey" + std::to_string(i));

    platform::UserDefaults defaults(folder.path() / "Library" / "Preferences" / "bench.json");
    int64_t round = 0;
    for (auto _ : state) {
        ++round;
        // Every round gives each key a new value: with 10,000 keys, round 1 writes 10000 to 19999
        // and round 2 writes 20000 to 29999.
        for (int i = 0; i < keyCount; ++i) defaults.setInteger(round * keyCount + i, keys[i]);
        if (!defaults.synchronize()) {
            state.SkipWithError("synchronize failed");
            break;
        }
    }
    // An item is one key set, with its share of the synchronize.
    state.SetItemsProcessed(state.iterations() * keyCount);
    state.counters["file_bytes"] = static_cast<double>(platform::FileStatus::fileSize(defaults.filePath()).value_or(0));
}

BENCHMARK(BM_UserDefaultsSetAndSynchronize)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
