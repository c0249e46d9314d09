// The PDF viewer's drawing: open a 500-page document and draw the first screen (the tiles of page
// 1 at the phone's size and scale), then page through 50 pages drawing each screen, against
// `pdftoppm` (package poppler-utils) rendering the same 50 pages at the same pixel size into PPM
// files, timed in the same run. Counters: "ours_ms", "pdftoppm_ms" and "speedup" = pdftoppm's
// time over ours (above 1: we are faster; goal: at least 1.5).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "viewers/UPDFScrollView.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 500;
constexpr int kPaged = 50;
constexpr double kScreenWidth = 375, kScreenHeight = 667, kScreenScale = 2;

// A PDF of `pages` Letter pages, each with a few lines of text and some rules.
void writeBook(const std::string& path, int pages) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::ostringstream kids;
    for (int k = 0; k < pages; ++k) kids << (4 + 2 * k) << " 0 R ";
    objects[1] = "<< /Type /Pages /Kids [" + kids.str() + "] /Count " + std::to_string(pages) + " >>";
    for (int k = 0; k < pages; ++k) {
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
            "/Contents " +
            std::to_string(5 + 2 * k) + " 0 R >>");
        std::ostringstream body;
        body << "BT /F1 11 Tf 14 TL 50 740 Td";
        for (int line = 0; line < 45; ++line)
            body << " (Page " << k + 1 << ", line " << line + 1 << ": the quick brown fox jumps over the lazy dog.) '";
        body << " ET 0.5 w";
        for (int r = 0; r < 10; ++r) body << " 50 " << 60 + r * 6 << " m 560 " << 60 + r * 6 << " l S";
        const std::string s = body.str();
        objects.push_back("<< /Length " + std::to_string(s.size()) + " >>\nstream\n" + s + "\nendstream");
    }
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << out;
}

struct Fixture {
    fs::path home;
    std::string book;
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "pz-bench-pdf-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        home = pattern;
        platform::Container::open(home);
        platform::Device::setScreenScale(kScreenScale);
        platform::Device::setScreenSize({kScreenWidth, kScreenHeight});
        book = (home / "book.pdf").string();
        writeBook(book, kPages);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Opens the book and draws what the viewer shows of its first `kPaged` pages; the tiles drawn.
int ours(const std::string& book) {
    auto document = UPDFDocument::create(book);
    int tiles = 0;
    for (int i = 0; i < kPaged; ++i) {
        auto page = UPDFScrollView::create({{0, 0}, {kScreenWidth, kScreenHeight}});
        page->displayDocument(document, i, true);
        tiles += page->drawVisibleTiles();
    }
    return tiles;
}

void BM_PdfFirstScreenAndPaging(benchmark::State& state) {
    static Fixture fixture;
    if (std::system("pdftoppm -v >/dev/null 2>&1") != 0) {
        state.SkipWithError("pdftoppm is not installed (make bench installs poppler-utils)");
        return;
    }
    // The pixel size of one screen of a Letter page fitted to the width.
    const int width = int(std::lround(kScreenWidth * kScreenScale));
    const int height = int(std::lround(792.0 * kScreenWidth / 612.0 * kScreenScale));
    const fs::path out = fixture.home / "ppm";
    fs::create_directories(out);
    const std::string command = "pdftoppm -f 1 -l " + std::to_string(kPaged) + " -scale-to-x " + std::to_string(width) +
                                " -scale-to-y " + std::to_string(height) + " '" + fixture.book + "' '" +
                                (out / "p").string() + "'";
    double oursTotal = 0, theirsTotal = 0;
    int tiles = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        tiles = ours(fixture.book);
        oursTotal += seconds(t0);
        t0 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("pdftoppm failed");
        theirsTotal += seconds(t0);
    }
    const double n = double(state.iterations());
    state.counters["tiles"] = tiles;
    state.counters["ours_ms"] = oursTotal / n * 1000;
    state.counters["pdftoppm_ms"] = theirsTotal / n * 1000;
    bench::reportSpeedup(state, "PDF first screen and 50 pages", "pdftoppm", bench::speedup(theirsTotal, oursTotal),
                         1.5);
}
BENCHMARK(BM_PdfFirstScreenAndPaging)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
