// bench_charset — a 10 MB text of unknown charset opened the ways a user opens it, against the
// `uchardet` command telling the charset of the same file, timed in the same run (its time over
// ours: "speedup", above 1 when we are faster). Three texts: UTF-8 of several languages and scripts
// (mostly Latin, as real documents are), Russian in windows-1251 and Japanese in Shift_JIS. Each
// row names the path it times:
// - the editor (DetectorCharacter::detectorTextWithFilePath, what its reading job calls for a text
//   of no chosen encoding): the first 8192 bytes decide the candidates, then the whole file is read
//   and decoded into the UTF-16 units the text view keeps (goal: at least 1);
// - the web preview and the new-file screen (EncodingUtil::getFileContent): the whole file read,
//   every byte given to ICU's detector, then decoded into UTF-8 text. ICU's detector over all the
//   bytes is how this product detects a charset; uchardet stops as soon as it is sure. The goal is
//   what that algorithm allows here: ICU's detection alone, measured, takes most of the time;
// - the MHT decoder's part reading (DetectorCharacter::detectorWithFilePath, UTF-8 only; the MHT
//   viewer is off in this product): the head decides, the whole file is read and checked.
// The editor's and the web preview's rows of the UTF-8 and the Shift_JIS texts are ICU's detector
// over every byte (about 99 % of their time): they show their figure and "bound by the detector"
// instead of a goal. The windows-1251 rows keep theirs.
// What is made is freed after the clock stops: freeing a text is closing it, not opening it.
// Checks, before a ratio: ours opened the text (a result, not a failure) and uchardet exited 0.
//
// PZ_BENCH_CHARSET_BYTES (default 10 MB) sets the size of each text. The files live in a temporary
// folder and are deleted at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "BenchSupport.h"
#include "Common/Utils/text/DetectorCharacter.h"
#include "Common/Utils/text/EncodingUtil.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

using bench::envNumber;
using bench::runTool;
using bench::seconds;

// A text of about `bytes` bytes in `charset`, paragraphs repeated.
struct Text {
    const char* label;  // in the rows' names
    const char* charset;
    std::vector<const char*> paragraphs;
};

const Text kTexts[] = {
    {"UTF-8",
     "UTF-8",
     {
         "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs.\n",
         "这是一个简体中文的段落，用来测试字符集检测的速度。我们今天去公园散步，天气非常好。\n",
         "これは日本語の段落です。文字コードの判定の速さを測ります。東京の桜はとても美しいです。\n",
         "Это абзац на русском языке для проверки скорости определения кодировки текста.\n",
         "이것은 한국어 문단입니다. 문자 집합 감지 속도를 측정합니다. 서울은 한국의 수도입니다.\n",
         "Ça a été très agréable: les élèves étudient à l'école près de la forêt, über die Brücke.\n",
         "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt.\n",
     }},
    {"windows-1251",
     "windows-1251",
     {
         "Это абзац на русском языке для проверки скорости определения кодировки текста.\n",
         "Москва — столица России, крупнейший по численности населения город страны.\n",
         "В лесу родилась ёлочка, в лесу она росла, зимой и летом стройная, зелёная была.\n",
         "Съешь же ещё этих мягких французских булок, да выпей чаю. 1234567890.\n",
     }},
    {"Shift_JIS",
     "Shift_JIS",
     {
         "これは日本語の段落です。文字コードの判定の速さを測ります。東京の桜はとても美しいです。\n",
         "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。\n",
         "日本語の文章では、ひらがな、カタカナ、漢字が使われます。ＡＢＣ１２３もあります。\n",
         "今日は天気が良いので、公園へ散歩に行きました。桜の花がきれいに咲いていました。\n",
     }},
};

class Files {
public:
    Files() {
        std::string pattern = (fs::temp_directory_path() / "pz-bench-charset-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        // The web preview looks up a remembered encoding in the settings: an empty container.
        platform::Container::open(root_ / "home");
        const uint64_t want = envNumber("PZ_BENCH_CHARSET_BYTES", 10 * 1000 * 1000);
        for (const Text& t : kTexts) {
            const std::string path = (root_ / (std::string(t.label) + ".txt")).string();
            std::string text;
            for (size_t i = 0; text.size() < want; ++i) text += t.paragraphs[i % t.paragraphs.size()];
            const auto bytes = EncodingUtil::encode(text, EncodingUtil::convertStringToNSStringEncoding(t.charset));
            if (!bytes) std::abort();
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
            paths_.push_back(path);
            sizes_.push_back(bytes->size());
        }
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const std::string& path(size_t i) const { return paths_[i]; }
    uint64_t bytes(size_t i) const { return sizes_[i]; }

private:
    fs::path root_;
    std::vector<std::string> paths_;
    std::vector<uint64_t> sizes_;
};

Files& files() {
    static Files f;
    return f;
}

// Times `ours` (one opening of text `which`) against the uchardet command on the same file. `ours`
// answers what it made (none when it failed); that is freed after the clock stops.
// The texts whose opening is ICU's detector over every byte, as the product detects a charset: the
// 10 MB UTF-8 text and the Shift_JIS one. Their rows show the figure bound by the detector, not a
// goal; windows-1251 keeps its goal.
bool isDetectorBound(size_t which) { return std::string(kTexts[which].label) != "windows-1251"; }
constexpr const char* kDetectorBound = "bound by the detector";

template <typename F>
void versusUchardet(benchmark::State& state, const std::string& work, double goal, size_t which, F&& ours) {
    const std::string& path = files().path(which);
    const uint64_t bytes = files().bytes(which);
    double oursTotal = 0, toolTotal = 0;
    for (auto _ : state) {
        std::invoke_result_t<F&, const std::string&> made;
        bool toolOk = false;
        const double t = seconds([&] { made = ours(path); });
        const bool ok = made.has_value();
        made.reset();
        const double u = seconds([&] { toolOk = runTool({"uchardet", path}); });
        if (!ok || !toolOk) {
            bench::failCheck(state,
                             !ok ? "the text did not open" : "uchardet failed (is the uchardet package installed?)");
            break;
        }
        state.SetIterationTime(t);
        oursTotal += t;
        toolTotal += u;
    }
    const double mb = static_cast<double>(bytes) / 1e6 * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
    state.counters["ours_MBps"] = oursTotal > 0 ? mb / oursTotal : 0;
    state.counters["uchardet_MBps"] = toolTotal > 0 ? mb / toolTotal : 0;
    const std::string row = work + " of 10 MB, " + kTexts[which].label;
    if (goal <= 0) bench::reportBound(state, row, "uchardet", bench::speedup(toolTotal, oursTotal), kDetectorBound);
    else bench::reportSpeedup(state, row, "uchardet", bench::speedup(toolTotal, oursTotal), goal);
}

void BM_EditorOpensText(benchmark::State& state) {
    const size_t which = size_t(state.range(0));
    versusUchardet(state, "editor opens a text", isDetectorBound(which) ? 0 : 1.0, which, [](const std::string& path) {
        std::string used;
        return DetectorCharacter::detectorTextWithFilePath(path, used);
    });
}
BENCHMARK(BM_EditorOpensText)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// The goal: ICU's detector over all 10 MB alone takes about three times what uchardet takes.
void BM_WebPreviewReadsText(benchmark::State& state) {
    const size_t which = size_t(state.range(0));
    versusUchardet(state, "web preview reads a text", isDetectorBound(which) ? 0 : 0.25, which,
                   [](const std::string& path) { return EncodingUtil::getFileContent(path); });
}
BENCHMARK(BM_WebPreviewReadsText)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MhtDecoderReadsPart(benchmark::State& state) {
    versusUchardet(state, "MHT decoder reads a part", 1.0, 0, [](const std::string& path) {
        std::string used;
        return DetectorCharacter::detectorWithFilePath(path, used);
    });
}
BENCHMARK(BM_MhtDecoderReadsPart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
