// bench_highlight — syntax highlighting of a C++, an HTML and a Python file of just under 1 MiB
// (the largest the editor highlights), ours against the `highlight` and `source-highlight`
// commands on the same files, timed in the same run. Ours is what the editor does to open such a
// file: read it, decode it, make the highlighter, scan, paint, and resolve the painting into
// disjoint runs. Counters: milliseconds of each, and "speedup_highlight" /
// "speedup_source_highlight" = their time over ours (above 1: we are faster; goal: at least 10).
// Checks, before a ratio: ours painted the text into runs of more than one colour; both tools exited
// 0 and source-highlight wrote its page.
//
// BM_RescanUnmatchedMarkers measures one rescan (what every change of the text costs the editor's
// scan job) of a text made of openers without closers ("/*", "<%", here-documents), which must stay
// linear.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Common/Utils/files/FileUtil.h"
#include "editor/highlight/CodeFormatFactory.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Utf.h"

namespace fs = std::filesystem;

namespace {

using bench::runTool;
using bench::seconds;

// An exclusive bound: a sample or a rescan text stops growing before it reaches this size, so the
// longest possible is 1,048,575 bytes. The generated texts are plain ASCII, so the count is the
// same in bytes and in UTF-16 units.
constexpr size_t kLimit = 1048576;

// The index goes into the names, so no two chunks are alike. Each chunk mixes line and block
// comments, escaped quotes, a character literal, an exponent and a hexadecimal number. The decimal
// digits of the index after 0x always form a valid literal, though of another value: index 10
// gives 0x10, which is 16.
std::string cppChunk(size_t i) {
    const std::string n = std::to_string(i);
    return "// Queue" + n +
           " keeps the pending jobs of one worker, oldest first.\n"
           "#include <vector>\n#include <string>\n\n"
           "namespace jobs" +
           n +
           " {\n\n"
           "/* A job: its name, its priority and whether it was cancelled.\n"
           "   Jobs are compared by priority, then by name. */\n"
           "struct Job" +
           n + " {\n    std::string name = \"job-" + n + "\";\n    int priority = " + n +
           ";\n"
           "    bool cancelled = false;\n};\n\n"
           "class Queue" +
           n +
           " {\npublic:\n"
           "    explicit Queue" +
           n +
           "(size_t capacity) : capacity_(capacity) {}\n"
           "    bool push(const Job" +
           n +
           "& job) {\n"
           "        if (jobs_.size() >= capacity_) return false;  // full\n"
           "        jobs_.push_back(job);\n        return true;\n    }\n"
           "    const char* describe() const { return \"queue \\\"" +
           n +
           "\\\" of jobs\"; }\n"
           "    static constexpr double kFactor = 1.5e3;\n"
           "    char separator() const { return '\\t'; }\n"
           "private:\n    size_t capacity_ = 0x" +
           n + ";\n    std::vector<Job" + n +
           "> jobs_;\n};\n\n"
           "}  // namespace jobs" +
           n + "\n\n";
}

// Attribute values come double-quoted, single-quoted and bare, and one attribute has no value. The
// style and script elements put CSS and JavaScript, with a regular expression literal, inside the
// markup, so the text changes language within every chunk.
std::string htmlChunk(size_t i) {
    const std::string n = std::to_string(i);
    return "<!-- section " + n +
           " -->\n"
           "<div class=\"card\" id=\"card-" +
           n + "\" data-index=\"" + n +
           "\">\n"
           "  <h2 class='title'>Card " +
           n +
           "</h2>\n"
           "  <p>Some <b>bold</b> and <i>italic</i> text with a <a href=\"page" +
           n +
           ".html\" target=_blank>link</a>.</p>\n"
           "  <img src=\"img/p" +
           n + ".png\" alt=\"picture " + n +
           "\" width=\"64\" height=\"64\">\n"
           "  <ul>\n    <li>first</li>\n    <li>second</li>\n  </ul>\n"
           "  <input type=\"text\" name=\"q" +
           n +
           "\" disabled>\n<br />\n"
           "  <style>\n    #card-" +
           n +
           " { color: #333; margin: 4px 8px; } /* card */\n  </style>\n"
           "  <script>\n    var count" +
           n +
           " = 0; // counter\n"
           "    function bump" +
           n + "(e) { if (/x+/.test(e)) { count" + n +
           " += 1; } return \"done\"; }\n"
           "  </script>\n</div>\n\n";
}

// Both kinds of triple-quoted string run over several lines here, so a string's state has to
// outlive the line it starts on. The chunk also holds trailing # comments and an f-string with
// fields in braces.
std::string pythonChunk(size_t i) {
    const std::string n = std::to_string(i);
    return "class Reader" + n +
           "(object):\n"
           "    \"\"\"Reads records of kind " +
           n +
           " from a stream.\n\n"
           "    Each record is one line; blank lines are skipped.\n    \"\"\"\n\n"
           "    limit = 0x" +
           n +
           "  # at most this many\n"
           "    template = '''record " +
           n +
           ":\n    {value}\n'''\n\n"
           "    def __init__(self, stream, name=\"reader-" +
           n +
           "\"):\n"
           "        self.stream = stream\n        self.name = name\n        self.count = 0\n\n"
           "    def read(self):\n"
           "        for line in self.stream:\n"
           "            if not line.strip():\n                continue  # blank\n"
           "            self.count += 1\n"
           "            yield line.rstrip('\\n').split(\",\")\n\n"
           "    def __repr__(self):\n"
           "        return f\"Reader({self.name!r}, {self.count})\" + str(len(self.name) * 1.5)\n\n\n";
}

// One generated file with the name each highlighter needs for its language. The names can differ:
// the Python sample is "py" to the editor and to highlight, but "python" to source-highlight.
struct Sample {
    std::string path;
    std::string extension;
    std::string highlightSyntax;  // the `highlight` command's name of the language
    std::string sourceHighlightLang;
    // Size of the generated text, from which the throughput and the size in the report are worked
    // out.
    uint64_t bytes = 0;
};

// Owns the temporary folder and the three files in it: the constructor writes them and the
// destructor deletes the folder with all it holds, the page written by source-highlight included.
class Samples {
public:
    Samples() {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string
        // and names the folder only after the call.
        std::string pattern = (fs::temp_directory_path() / "pz-bench-highlight-XXXXXX").string();
        if (::mkdtemp(pattern.data())) root_ = pattern;
        // make builds its paths from root_, so the folder has to be set before this line.
        cpp_ = make("sample.cpp", "cpp", "cpp", "cpp", cppChunk);
        html_ = make("sample.html", "html", "html", "html", htmlChunk);
        python_ = make("sample.py", "py", "py", "python", pythonChunk);
    }
    ~Samples() {
        // With an error code, remove_all reports a failed deletion there rather than throwing a
        // filesystem error out of a destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const Sample& cpp() const { return cpp_; }
    const Sample& html() const { return html_; }
    const Sample& python() const { return python_; }
    const fs::path& root() const { return root_; }

private:
    // Appends whole chunks only, so the file never ends in the middle of a construct and falls
    // short of the limit by at most the length of the chunk that no longer fitted.
    template <typename F>
    Sample make(const std::string& name, const std::string& ext, const std::string& hl, const std::string& sh,
                F&& chunk) {
        std::string text;
        for (size_t i = 0;; ++i) {
            std::string c = chunk(i);
            // With 1,048,000 bytes so far, a chunk of 575 is still added, while one of 576 would
            // reach the limit exactly and ends the loop.
            if (text.size() + c.size() >= kLimit) break;  // just under the highlighting limit
            text += c;
        }
        // The values follow the order of Sample's fields. The first four are all strings, so a
        // swapped pair would still compile.
        Sample s{(root_ / name).string(), ext, hl, sh, text.size()};
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before a highlighter opens it.
        std::ofstream(s.path, std::ios::binary) << text;
        return s;
    }

    fs::path root_;
    Sample cpp_, html_, python_;
};

// The files are generated on the first call, which the benchmarks make before their timed loop.
// The rescan benchmark never calls this and so needs no files.
Samples& samples() {
    static Samples s;
    return s;
}

// Opening the file as the editor does, through to the runs its text storage applies.
size_t highlightFile(const Sample& sample) {
    auto data = FileUtil::readFileData(sample.path, std::numeric_limits<uint64_t>::max());
    // From here on lengths count UTF-16 units, not bytes, which is why the scan and the flattening
    // take text->size() rather than the sample's byte count.
    auto text =
        std::make_shared<const std::u16string>(platform::Utf::toUtf16Lenient(std::string(data->begin(), data->end())));
    auto parser = CodeFormatFactory::codeFormatParserWithExtension(sample.extension, std::nullopt, sample.path);
    // The scan leaves its result in the parser, where attributeRuns() picks it up on the next
    // line, so the two cannot change places.
    parser->parserValueWithTextStorage(text, 0, static_cast<int64_t>(text->size()));
    const auto runs = AttributeRunUtil::flatten(parser->attributeRuns(), text->size());
    return runs.size();
}

// Each iteration runs all three highlighters on the same file, so a slow spell of the machine
// tends to touch them all. The ratios come from the summed times, not from single runs.
void versusTools(benchmark::State& state, const Sample& sample) {
    double ours = 0, hl = 0, sh = 0;
    size_t runs = 0;
    const std::string out = (samples().root() / "out").string();
    for (auto _ : state) {
        const double t = seconds([&] { runs = highlightFile(sample); });
        bool okHl = false, okSh = false;
        // Without an output option highlight writes its page to standard output, so only its exit
        // status is checked. source-highlight writes to a file, whose size is checked as well.
        hl += seconds([&] {
            okHl = runTool({"highlight", "--syntax=" + sample.highlightSyntax, "-O", "html", "-i", sample.path});
        });
        sh += seconds([&] {
            okSh = runTool(
                {"source-highlight", "-s", sample.sourceHighlightLang, "-f", "html", "-i", sample.path, "-o", out});
        });
        // The first condition that holds names the failure, and an empty string means that all
        // passed. A text painted in a single style would give one run, hence the minimum of two. A
        // size that cannot be read counts as zero.
        const std::string failure = runs < 2 ? "ours painted no colour"
                                    : !okHl  ? "highlight failed (make bench installs it)"
                                    : !okSh || platform::FileStatus::fileSize(out).value_or(0) == 0
                                        ? "source-highlight failed (make bench installs it)"
                                        : "";
        if (!failure.empty()) {
            bench::failCheck(state, failure);
            break;
        }
        // Only our time becomes the iteration's time; the tools run in the same loop but reach the
        // results through the counters alone.
        state.SetIterationTime(t);
        ours += t;
    }
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(sample.bytes * state.iterations()));
    state.counters["bytes"] = static_cast<double>(sample.bytes);
    state.counters["runs"] = static_cast<double>(runs);
    // Mean per iteration, from seconds to milliseconds: 0.1 s over 5 iterations gives 20.
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["highlight_ms"] = hl / n * 1e3;
    state.counters["source_highlight_ms"] = sh / n * 1e3;
    const std::string work =
        "highlighting of a " + sample.extension + " file of " + std::to_string(sample.bytes / 1024) + " KiB";
    // Each report needs a counter name of its own, as both go into the same state.
    bench::reportSpeedup(state, work, "highlight", bench::speedup(hl, ours), 10, "speedup_highlight");
    bench::reportSpeedup(state, work, "source-highlight", bench::speedup(sh, ours), 10, "speedup_source_highlight");
}

void BM_CppVsTools(benchmark::State& state) { versusTools(state, samples().cpp()); }
// The count is fixed because the library would otherwise choose it from our short manual time, and
// every further iteration also runs both slower tools.
BENCHMARK(BM_CppVsTools)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HtmlVsTools(benchmark::State& state) { versusTools(state, samples().html()); }
BENCHMARK(BM_HtmlVsTools)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PythonVsTools(benchmark::State& state) { versusTools(state, samples().python()); }
BENCHMARK(BM_PythonVsTools)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Ours alone, many times: the steady cost without the tools' noise.
void BM_OursOnly(benchmark::State& state) {
    // The order matches the benchmark's range: 0 is C++, 1 HTML, 2 Python. A further sample needs
    // an entry here and a wider range below.
    const Sample* all[] = {&samples().cpp(), &samples().html(), &samples().python()};
    const Sample& sample = *all[state.range(0)];
    // No manual time here: the library's own clock covers the whole of highlightFile, reading the
    // file included, and the library picks the number of iterations.
    for (auto _ : state) benchmark::DoNotOptimize(highlightFile(sample));
    state.SetBytesProcessed(static_cast<int64_t>(sample.bytes * state.iterations()));
    state.SetLabel(sample.extension);
}
BENCHMARK(BM_OursOnly)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// One rescan of a text of unclosed openers, as after a keystroke (the highlighter exists).
void rescan(benchmark::State& state, const std::string& extension, const std::string& unit) {
    std::string text;
    while (text.size() + unit.size() < kLimit) text += unit;
    auto t = std::make_shared<const std::u16string>(platform::Utf::toUtf16Lenient(text));
    // Made once, outside the loop, unlike in highlightFile, so that the time is that of the scan
    // alone.
    auto parser = CodeFormatFactory::codeFormatParserWithExtension(extension);
    for (auto _ : state) {
        parser->parserValueWithTextStorage(t, 0, static_cast<int64_t>(t->size()));
        benchmark::DoNotOptimize(parser->keywordsItems().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
    // Search steps per UTF-16 unit, which stay flat as the text grows if the scan is linear. The
    // C++ case has 69,905 openers of 15 characters each; if each searched to the end of the text,
    // this would be about 35,000.
    state.counters["searched_per_unit"] =
        static_cast<double>(parser->markerSearchSteps()) / static_cast<double>(t->size());
}

void BM_RescanUnmatchedMarkers(benchmark::State& state) {
    // Extension and repeated unit, indexed by the benchmark's range of 0 to 3. No unit may contain
    // its own closer: neither "b" nor "EOF" ever stands alone on a line, so the here-documents
    // stay open to the end of the text.
    static const char* cases[][2] = {
        {"cpp", "int a; /* open\n"}, {"asp", "<p><% x = 1\n"}, {"rb", "a<<b\nc = 1\n"}, {"pl", "print <<EOF;\n"}};
    rescan(state, cases[state.range(0)][0], cases[state.range(0)][1]);
    state.SetLabel(cases[state.range(0)][0]);
}
BENCHMARK(BM_RescanUnmatchedMarkers)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
