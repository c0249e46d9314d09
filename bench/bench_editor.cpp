// bench_editor — the editor screen on a C++ source file of just under 1 MiB (the largest file the
// editor colours): the time from presenting the screen to its first coloured screen (read on the
// screen's job thread, decoded, scanned on a job of its own and painted), the cost of one keystroke
// on the main thread (the text view's change, the last scan's ranges moved with it, the scan of the
// new text handed to a job, the suggestions), and the repaint that follows a pause in typing once
// the scan of the text is in. Goals: first screen under 200 ms, a keystroke under 16 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/screens/AppOtherUIViewController.h"
#include "editor/screen/EditorBaseController.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kLimit = 1048576;

std::string cppUnit(size_t i) {
    const std::string n = std::to_string(i);
    return "// Queue" + n +
           " keeps the pending jobs of one worker, oldest first.\n"
           "#include <vector>\n\nnamespace jobs" +
           n +
           " {\n"
           "/* A job: its name and its priority. */\n"
           "struct Job" +
           n + " {\n    std::string name = \"job-" + n + "\";\n    int priority = " + n +
           ";\n};\n"
           "class Queue" +
           n + " {\npublic:\n    bool push(const Job" + n +
           "& job) {\n"
           "        if (jobs_.size() >= 64) return false;  // full\n        jobs_.push_back(job);\n"
           "        return true;\n    }\nprivate:\n    std::vector<Job" +
           n + "> jobs_;\n};\n}  // namespace\n\n";
}

// A container with the C++ file, an application with a window and a root screen.
struct Setup {
    Setup() {
        std::string pattern = (fs::temp_directory_path() / "pz-bench-editor-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        home = pattern;
        platform::Device::setLocaleIdentifier("en_US");
        platform::Container::open(home);
        path = (home / "Documents" / "big.cpp").string();
        std::string text;
        for (size_t i = 0;; ++i) {
            const std::string unit = cppUnit(i);
            if (text.size() + unit.size() >= kLimit) break;
            text += unit;
        }
        std::ofstream(path, std::ios::binary) << text;
        size = text.size();
        platform::RunLoop::setVirtualClock(true);
        window = platform::ui::Window::create();
        root = AppOtherUIViewController::instance();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::ui::Driver>(window);
    }
    ~Setup() {
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    // The editor presented and its text shown, coloured by its first pass.
    std::shared_ptr<EditorBaseController> open() {
        auto editor = EditorBaseController::instanceWithPath(path);
        editor->setIsCanCanceled(true);
        root->presentViewController(platform::ui::NavigationController::create(editor), false);
        driver->runUntil([&] { return editor->isTextLoaded() && editor->textStorage()->paintCount() > 0; }, 60);
        return editor;
    }
    void close(const std::shared_ptr<EditorBaseController>& editor) {
        editor->cancelThread();
        root->dismissViewController(false);
        driver->pump();
    }

    fs::path home;
    std::string path;
    size_t size = 0;
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<AppOtherUIViewController> root;
    std::unique_ptr<platform::ui::Driver> driver;
};

Setup& setup() {
    static Setup s;
    return s;
}

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void BM_FirstColouredScreen(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        auto editor = s.open();
        const double elapsed = since(t);
        state.SetIterationTime(elapsed);
        if (editor->textStorage()->paintCount() != 1) state.SkipWithError("not coloured");
        s.close(editor);
    }
    state.counters["bytes"] = static_cast<double>(s.size);
}
BENCHMARK(BM_FirstColouredScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_Keystroke(benchmark::State& state) {
    auto& s = setup();
    auto editor = s.open();
    editor->setEditing(true, false);
    auto view = editor->textView();
    s.driver->selectText(view, {view->length() / 2, 0});
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        view->insertText(u"x");
        state.SetIterationTime(since(t));
    }
    state.counters["parses"] = static_cast<double>(editor->textStorage()->parseCount());
    s.close(editor);
}
BENCHMARK(BM_Keystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_RepaintAfterPause(benchmark::State& state) {
    auto& s = setup();
    auto editor = s.open();
    editor->setEditing(true, false);
    auto view = editor->textView();
    s.driver->selectText(view, {view->length() / 2, 0});
    for (auto _ : state) {
        view->insertText(u"y");
        s.driver->runUntil([&] { return !editor->isHighlighting(); }, 60);
        const auto t = std::chrono::steady_clock::now();
        s.driver->advance(1.0);
        state.SetIterationTime(since(t));
    }
    state.counters["paints"] = static_cast<double>(editor->textStorage()->paintCount());
    s.close(editor);
}
BENCHMARK(BM_RepaintAfterPause)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
