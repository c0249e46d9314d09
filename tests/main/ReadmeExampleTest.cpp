// ReadmeExampleTest.cpp — the README's worked example, run as a new user would run it: every `$`
// line of its transcript is run (the program with its options, or `ls`), every `>` line is typed
// into the program's console, and every other line shown must be in what was written after it, in
// order ("..." stands for lines left out). A README that drifts from the program fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "MediaFixtures.h"
#include "TestContainer.h"

// (The media libraries' caches are ignored once for this program, in ConsoleAsTypedEndToEndTest.cpp.)

namespace fs = std::filesystem;

namespace {
// The places the README names, and where the test keeps them.
constexpr const char* kReadmeHome = "/tmp/pz";
constexpr const char* kReadmePictures = "/tmp/holiday";
constexpr const char* kProgram = "./build/default/photozelto";
constexpr const char* kExampleMark = "<!-- worked example -->";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The lines of the fenced block that follows the mark.
std::vector<std::string> exampleLines(const std::string& readme) {
    std::vector<std::string> lines;
    const size_t mark = readme.find(kExampleMark);
    if (mark == std::string::npos) return lines;
    const size_t open = readme.find("```", mark);
    const size_t start = readme.find('\n', open) + 1;
    const size_t close = readme.find("\n```", start);
    if (open == std::string::npos || close == std::string::npos) return lines;
    std::istringstream in(readme.substr(start, close - start + 1));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One step of the transcript: a `$` or `>` line and the lines shown after it.
struct Step {
    std::string command;  // with its "$ " or "> "
    std::vector<std::string> shown;
};

std::vector<Step> stepsOf(const std::vector<std::string>& lines) {
    std::vector<Step> steps;
    for (const auto& line : lines) {
        if (line.starts_with("$ ") || line.starts_with("> ")) steps.push_back({line, {}});
        else if (!steps.empty()) steps.back().shown.push_back(line);
    }
    return steps;
}

// Whether every shown line (but "...") is a line of `actual`, in order; a line that ends in " ..."
// is the start of one. Else the first missing line.
std::string firstMissing(const std::vector<std::string>& shown, const std::string& actual) {
    size_t at = 0;
    for (const auto& line : shown) {
        if (line == "..." || line.empty()) continue;
        const bool partial = line.ends_with(" ...");
        const std::string text = partial ? line.substr(0, line.size() - 4) : line;
        size_t found = std::string::npos;
        for (size_t from = at; (from = actual.find(text, from)) != std::string::npos; from += 1)
            if ((from == 0 || actual[from - 1] == '\n') &&
                (partial || from + text.size() == actual.size() || actual[from + text.size()] == '\n')) {
                found = from;
                break;
            }
        if (found == std::string::npos) return line;
        at = found + text.size();
    }
    return {};
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}
}  // namespace

TEST(ReadmeExample, TheWorkedExampleRunsAsShown) {
    const std::string readme = readFile(fs::path(PZ_SOURCE_DIR) / "README.md");
    const auto steps = stepsOf(exampleLines(readme));
    ASSERT_GE(steps.size(), 4u) << "the README has its worked example after " << kExampleMark;

    TestContainer c;
    const fs::path home = c.home() / "pz";
    const fs::path pictures = c.home() / "holiday";
    fs::create_directories(pictures);
    for (auto name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((pictures / name).string(), 64, 48));
    auto local = [&](std::string text) {
        return replaced(replaced(text, kReadmeHome, home.string()), kReadmePictures, pictures.string());
    };

    size_t commands = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        ASSERT_TRUE(step.command.starts_with("$ ")) << "a console command outside a session: " << step.command;
        auto args = words(local(step.command.substr(2)));
        std::string output;
        std::vector<Step> typed;
        while (i + 1 < steps.size() && steps[i + 1].command.starts_with("> ")) typed.push_back(steps[++i]);
        if (args.front() == "ls") {
            ASSERT_EQ(args.size(), 2u) << step.command;
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(args[1]))
                if (!entry.path().filename().string().starts_with(".")) names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            for (const auto& n : names) output += n + "\n";
        } else {
            ASSERT_EQ(args.front(), kProgram) << "the README runs the program or ls: " << step.command;
            args.erase(args.begin());
            // Typed at the console, as on a terminal: the program writes each line back after its
            // prompt, as the terminal shows what is typed.
            AppRunOptions o;
            for (const auto& t : typed) o.input += t.command.substr(2) + "\n";
            o.photoAccessAnswered = false;
            AppRun r = runAppWith(args, o);
            ASSERT_FALSE(r.timedOut) << step.command << "\n" << r.output << r.errors;
            EXPECT_EQ(r.exitCode, 0) << step.command << "\n" << r.output << r.errors;
            output = r.output;
        }
        ++commands;
        EXPECT_EQ(output.find("error: "), std::string::npos) << "every command of the example works\n" << output;
        const std::string before =
            typed.empty() ? output : output.substr(0, output.find("\n" + typed.front().command + "\n") + 1);
        std::vector<std::string> shownFirst;
        for (const auto& line : step.shown) shownFirst.push_back(local(line));
        EXPECT_EQ(firstMissing(shownFirst, before), "") << "not shown after " << step.command << ":\n" << output;
        size_t from = 0;
        for (const auto& t : typed) {
            ++commands;
            from = output.find(t.command + "\n", from);
            ASSERT_NE(from, std::string::npos) << t.command << " was not read\n" << output;
            const std::string after = transcriptAfter(output, t.command.substr(2), from);
            std::vector<std::string> shown;
            for (const auto& line : t.shown) shown.push_back(local(line));
            EXPECT_EQ(firstMissing(shown, after), "") << "not shown after " << t.command << ":\n" << after;
            from += 1;
        }
    }
    EXPECT_GE(commands, 8u);
}
