// The device photo library stand-in: importing 1,000 generated pictures (640 x 480 JPEG, one
// change and one transaction each, as the --import-photos command does), and fetching the album
// of them sorted by creation date. Counters: pictures per second, respectively fetches per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <vips/vips8>

#include "platform/foundation/Container.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"

namespace fs = std::filesystem;
using namespace platform::photos;

namespace {

constexpr int kPictures = 1000;

struct Corpus {
    fs::path root;
    fs::path pictures;

    Corpus() {
        std::string pattern = (fs::temp_directory_path() / "pz-bench-photos-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        pictures = root / "pictures";
        fs::create_directories(pictures);
        (void)platform::Image::filled(1, 1, platform::Color::blackColor());  // starts libvips
        const auto now = fs::file_time_type::clock::now();
        for (int i = 0; i < kPictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
            vips::VImage img = vips::VImage::black(640, 480, vips::VImage::option()->set("bands", 3))
                                   .new_from_image({double(i % 256), 128.0, double(255 - i % 256)})
                                   .cast(VIPS_FORMAT_UCHAR);
            const fs::path p = pictures / name;
            img.jpegsave(p.c_str());
            // Dates in the reverse order of the names, so the sort has work to do.
            fs::last_write_time(p, now - std::chrono::minutes(i));  // raw stat: sets the date, reads none
        }
    }
    ~Corpus() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Corpus& corpus() {
    static Corpus c;
    return c;
}

void BM_ImportFolder(benchmark::State& state) {
    auto& c = corpus();
    // Each run imports into a library of its own: a repetition that opened the previous run's home
    // again would find the pictures already there.
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path home = c.root / ("home" + std::to_string(round++));
        platform::Container::open(home);
        auto lib = PhotoLibrary::shared();
        state.ResumeTiming();
        auto result = lib->importFolder(c.pictures.string(), "Bench");
        if (result.imported != size_t(kPictures)) {
            state.SkipWithError("import failed");
            break;  // the timer is stopped: no pause may follow
        }
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(home, ec);
        state.ResumeTiming();
    }
    state.counters["pictures/s"] =
        benchmark::Counter(double(kPictures) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportFolder)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_FetchAlbumByDate(benchmark::State& state) {
    auto& c = corpus();
    platform::Container::open(c.root / "fetch");
    auto lib = PhotoLibrary::shared();
    lib->setAuthorizationStatus(AuthorizationStatus::Authorized);
    if (!lib->albumWithTitle("Bench")) lib->importFolder(c.pictures.string(), "Bench");
    const auto album = *lib->albumWithTitle("Bench");
    FetchOptions byDate;
    byDate.sort = FetchOptions::Sort::CreationDateAscending;
    byDate.mediaTypes = {MediaType::Image, MediaType::Video};
    for (auto _ : state) {
        auto assets = lib->fetchAssetsInCollection(album, byDate);
        if (assets.size() != size_t(kPictures)) {
            state.SkipWithError("fetch incomplete");
            break;
        }
        benchmark::DoNotOptimize(assets.data());
    }
    state.counters["fetches/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FetchAlbumByDate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
