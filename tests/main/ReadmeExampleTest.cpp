// ReadmeExampleTest.cpp — the README's commands, run as a new user would run them. The worked
// example: every `$` line of its transcript is run (the program with its options, or `ls`), every
// `>` line is typed into the program's console, and every other line shown must be in what was
// written after it, in order ("..." stands for lines left out). Then the share server's curl
// examples against the running program, `--reset-lock`, the console's command table against the
// console's own help, what it tells of the picture viewer's bars and of a movie from an archive,
// and the make targets and scripts it names. A README that drifts from the program fails here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "AppRunner.h"
#include "Common/Utils/settings/LoginPasswordUtil.h"
#include "MediaFixtures.h"
#include "PdfFixtures.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestPaths.h"
#include "ZipFixtures.h"
#include "platform/foundation/UserDefaults.h"

// (The media libraries' caches are ignored once for this program, in ConsoleAsTypedEndToEndTest.cpp.)

namespace fs = std::filesystem;

namespace {
// The places the README names, and where the test keeps them.
constexpr const char* kReadmeHome = "/tmp/pz";
constexpr const char* kReadmePictures = "/tmp/holiday";
constexpr const char* kProgram = "./build/default/photozelto";
constexpr const char* kExampleMark = "<!-- worked example -->";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The lines of the fenced block that follows the mark.
std::vector<std::string> exampleLines(const std::string& readme, const std::string& markText) {
    std::vector<std::string> lines;
    const size_t mark = readme.find(markText);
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

// Runs a transcript of the README (`lines`) as a new user would, on the container `home`, with the README's
// picture folder at `pictures`: each `$` line (the program with its options, or `ls`) is run, the `>`
// lines after it typed into its console, and every line shown after a command must be in what was
// written after it; with `albumListAsShown` false, but on the album list, whose rows in sight depend
// on how many albums the container holds. Answers the number of commands run.
size_t runTranscript(const std::vector<std::string>& lines, const fs::path& home, const fs::path& pictures,
                     bool albumListAsShown = true) {
    const auto steps = stepsOf(lines);
    EXPECT_GE(steps.size(), 1u) << "the README has the transcript";
    auto local = [&](std::string text) {
        return replaced(replaced(text, kReadmeHome, home.string()), kReadmePictures, pictures.string());
    };
    size_t commands = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        EXPECT_TRUE(step.command.starts_with("$ ")) << "a console command outside a session: " << step.command;
        if (!step.command.starts_with("$ ")) return commands;
        auto args = words(local(step.command.substr(2)));
        std::string output;
        std::vector<Step> typed;
        while (i + 1 < steps.size() && steps[i + 1].command.starts_with("> ")) typed.push_back(steps[++i]);
        if (args.front() == "ls") {
            EXPECT_EQ(args.size(), 2u) << step.command;
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(args.back()))
                if (!entry.path().filename().string().starts_with("."))
                    names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            for (const auto& n : names) output += n + "\n";
        } else {
            EXPECT_EQ(args.front(), kProgram) << "the README runs the program or ls: " << step.command;
            args.erase(args.begin());
            // Typed at the console, as on a terminal: the program writes each line back after its
            // prompt, as the terminal shows what is typed.
            AppRunOptions o;
            for (const auto& t : typed) o.input += t.command.substr(2) + "\n";
            o.photoAccessAnswered = false;
            AppRun r = runAppWith(args, o);
            EXPECT_FALSE(r.timedOut) << step.command << "\n" << r.output << r.errors;
            EXPECT_EQ(r.exitCode, 0) << step.command << "\n" << r.output << r.errors;
            output = r.output;
        }
        ++commands;
        EXPECT_EQ(output.find("error: "), std::string::npos) << "every command of the example works\n" << output;
        const std::string before =
            typed.empty() ? output : output.substr(0, output.find("\n" + typed.front().command + "\n") + 1);
        // The album list is the grouped table of the first tab.
        auto compared = [&](const std::string& screen) {
            return albumListAsShown || screen.find("\nTable (grouped)\n") == std::string::npos;
        };
        std::vector<std::string> shownFirst;
        for (const auto& line : step.shown) shownFirst.push_back(local(line));
        if (compared(before)) {
            EXPECT_EQ(firstMissing(shownFirst, before), "") << "not shown after " << step.command << ":\n" << output;
        }
        size_t from = 0;
        for (const auto& t : typed) {
            ++commands;
            // A password typed into a password field is echoed as dots: such a step shows nothing.
            if (t.shown.empty()) continue;
            from = output.find(t.command + "\n", from);
            EXPECT_NE(from, std::string::npos) << t.command << " was not read\n" << output;
            if (from == std::string::npos) return commands;
            const std::string after = transcriptAfter(output, t.command.substr(2), from);
            std::vector<std::string> shown;
            for (const auto& line : t.shown) shown.push_back(local(line));
            if (compared(after)) {
                EXPECT_EQ(firstMissing(shown, after), "") << "not shown after " << t.command << ":\n" << after;
            }
            from += 1;
        }
    }
    return commands;
}

// The first session's pictures ("Put a few pictures in a folder"), then the session itself.
void runFirstSession(const std::string& readme, const fs::path& home, const fs::path& pictures,
                     bool albumListAsShown = true) {
    fs::create_directories(pictures);
    for (auto name : {"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((pictures / name).string(), 64, 48));
    EXPECT_GE(runTranscript(exampleLines(readme, kExampleMark), home, pictures, albumListAsShown), 8u);
}
}  // namespace

TEST(ReadmeExample, TheWorkedExampleRunsAsShown) {
    const std::string readme = fixtures::readText(fs::path(PZ_SOURCE_DIR) / "README.md");
    TestContainer c;
    runFirstSession(readme, c.outside() / "pz", c.outside() / "holiday");
}

// A user who already has albums: with eight of them the library's albums and the local documents lie
// below the album list's fold, and the session's commands still reach them by their titles
// (`tap Holiday`, `tap Documents`); every other screen is as shown, and the zip is made.
TEST(ReadmeExample, TheWorkedExampleRunsOnAContainerWithEightAlbums) {
    const std::string readme = fixtures::readText(fs::path(PZ_SOURCE_DIR) / "README.md");
    TestContainer c;
    const fs::path home = c.outside() / "pz";
    for (int i = 1; i <= 8; ++i) fs::create_directories(home / "Documents" / (".Album " + std::to_string(i)));
    runFirstSession(readme, home, c.outside() / "holiday", false);
    EXPECT_TRUE(fs::is_regular_file(home / "Documents" / "Holiday.zip"));
}

namespace {
// The README's section under the heading line `heading` ("### Wi-Fi sharing"), up to the next
// heading line outside a fenced block.
std::string sectionOf(const std::string& readme, const std::string& heading) {
    std::istringstream in(readme);
    std::string out;
    bool inside = false, fenced = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("```")) fenced = !fenced;
        if (!fenced && line.starts_with("#")) {
            if (inside) break;
            inside = line == heading;
            continue;
        }
        if (inside) out += line + "\n";
    }
    return out;
}

// What a section asks to run, in its order: each shell command of its `sh` blocks (joined over
// continued lines, "\" at a line's end; blank and comment lines left out), and each console session
// (the `$` and `>` lines of a plain fenced block).
struct SectionStep {
    bool console = false;
    std::string command;             // a shell command
    std::vector<std::string> lines;  // a console session's transcript
};

std::vector<SectionStep> sectionSteps(const std::string& section) {
    std::vector<SectionStep> out;
    std::istringstream in(section);
    enum { kText, kShell, kConsole } where = kText;
    std::string command;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("```")) {
            if (where != kText) {
                where = kText;
            } else if (line == "```sh") {
                where = kShell;
            } else {
                where = kConsole;
                out.push_back({true, {}, {}});
            }
            continue;
        }
        if (where == kConsole) {
            out.back().lines.push_back(line);
        } else if (where == kShell) {
            const bool continued = line.ends_with("\\");
            command += continued ? line.substr(0, line.size() - 1) : line;
            if (continued) continue;
            const size_t first = command.find_first_not_of(' ');
            if (first != std::string::npos && command[first] != '#') out.push_back({false, command, {}});
            command.clear();
        }
    }
    return out;
}

// The command words of the console table: the first word of each `form` in the first column.
std::vector<std::string> tableCommandWords(const std::string& section) {
    std::vector<std::string> out;
    std::istringstream in(section);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("| `")) continue;
        const std::string cell = line.substr(2, line.find(" | ", 2) - 2);
        for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
            const size_t close = cell.find('`', open + 1);
            if (close == std::string::npos) break;
            const auto form = words(cell.substr(open + 1, close - open - 1));
            if (!form.empty() && std::find(out.begin(), out.end(), form.front()) == out.end())
                out.push_back(form.front());
            open = close;
        }
    }
    return out;
}

std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Shell {
    int status = -1;
    std::string output;  // standard output and standard error
};

// Runs `command` with /bin/sh in `folder`, as a user types it there.
Shell runShell(const fs::path& folder, const std::string& command) {
    Shell r;
    const std::string line = "cd " + shellQuoted(folder.string()) + " && { " + command + "\n} 2>&1";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.output.append(buffer, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The value of `key` in the server's single-quoted answer ('key':'value' or 'key':1).
std::string answerValue(const std::string& answer, const std::string& key) {
    const std::string mark = "'" + key + "':";
    const size_t at = answer.find(mark);
    if (at == std::string::npos) return {};
    size_t start = at + mark.size();
    if (start < answer.size() && answer[start] == '\'') {
        const size_t end = answer.find('\'', start + 1);
        return end == std::string::npos ? std::string() : answer.substr(start + 1, end - start - 1);
    }
    const size_t end = answer.find_first_of(",}", start);
    return answer.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Options that run the program until its server first serves, call `whileServing` with the address
// the program printed ("127.0.0.1:PORT"), then end it with SIGTERM.
AppRunOptions servingOptions(const std::function<void(const std::string& address)>& whileServing) {
    AppRunOptions options;
    options.signalWhenLogged = "Sharing at http://127.0.0.1:";
    options.signal = SIGTERM;
    options.timeoutSeconds = 300;
    options.whileRunning = [whileServing](const std::string&, const std::string& errors) {
        const size_t at = errors.find("Sharing at http://");
        whileServing(errors.substr(at + 18, errors.find('\n', at) - at - 18));
    };
    return options;
}
}  // namespace

// The section on the page's requests, run top to bottom as a new user runs it on the container of
// the first session (run first, as the README shows it, and nothing else prepared): the server
// started as shown (on a free port: the test cannot count on 41491 being free) and its address
// read from what it prints, each shell command run with /bin/sh in the work folder, the console
// session between them typed in. Each request is checked by what it answers or changes; a new one
// needs its check.
TEST(ReadmeExample, ThePagesRequestsRunFromAScriptAsShown) {
    const std::string readme = fixtures::readText(fs::path(PZ_SOURCE_DIR) / "README.md");
    const auto steps = sectionSteps(sectionOf(readme, "### The page's requests, from a script"));
    const size_t requests =
        std::count_if(steps.begin(), steps.end(), [](const SectionStep& s) { return s.command.starts_with("curl "); });
    ASSERT_GE(requests, 11u) << "the README shows the page's requests with curl";
    constexpr const char* kShownAddress = "127.0.0.1:41491";
    constexpr const char* kShownWork = "/tmp/work";

    TestContainer c;
    const fs::path home = c.outside() / "pz", pictures = c.outside() / "holiday", work = c.outside() / "work";
    runFirstSession(readme, home, pictures);
    if (HasFailure()) return;
    const fs::path trip = home / "Documents" / ".Trip";
    auto local = [&](std::string text) {
        return replaced(replaced(replaced(text, kReadmeHome, home.string()), kReadmePictures, pictures.string()),
                        kShownWork, work.string());
    };

    struct Ran {
        std::string command;
        Shell shell;
        std::string failure;  // what its check found wrong; "" when right
    };
    std::vector<Ran> ran;
    std::string prelude;  // the shell variables set so far (`B=...`), for the commands after them
    size_t servers = 0;
    for (size_t i = 0; i < steps.size();) {
        if (steps[i].console) {
            runTranscript(steps[i].lines, home, pictures);
            ++i;
            continue;
        }
        const std::string command = local(steps[i].command);
        if (!command.starts_with(std::string(kProgram) + " ")) {
            Shell r = runShell(c.outside(), command);
            EXPECT_EQ(r.status, 0) << steps[i].command << "\n" << r.output;
            ++i;
            continue;
        }
        // The server, in the background ("&") until `kill %1`: the commands up to the next console
        // session or server run while it serves.
        auto args = words(command.substr(0, command.find(" #")));
        ASSERT_EQ(args.back(), "&") << steps[i].command;
        args.pop_back();
        args.erase(args.begin());
        const auto listen = std::find(args.begin(), args.end(), "--listen");
        ASSERT_TRUE(listen != args.end() && listen + 1 != args.end() && *(listen + 1) == "127.0.0.1")
            << "the server listens on this machine only: " << steps[i].command;
        *(listen + 1) = "127.0.0.1:0";
        EXPECT_NE(std::find(args.begin(), args.end(), "--no-console"), args.end()) << steps[i].command;
        std::vector<std::string> session;
        for (++i; i < steps.size() && !steps[i].console && !steps[i].command.starts_with(kProgram); ++i)
            session.push_back(steps[i].command);
        ++servers;

        std::string address;
        const AppRunOptions options = servingOptions([&](const std::string& served) {
            address = served;
            for (const auto& shown : session) {
                const std::string line = replaced(local(shown), kShownAddress, address);
                const size_t equals = line.find('=');
                if (equals != std::string::npos && line.find_first_of(" '\"") > equals) {
                    // A variable for the commands after it, set once as a shell session sets it.
                    const std::string name = line.substr(0, equals);
                    const Shell value = runShell(work, prelude + line + "\nprintf %s \"$" + name + "\"");
                    EXPECT_TRUE(value.status == 0 && !value.output.empty()) << shown << "\n" << value.output;
                    prelude += name + "=" + shellQuoted(value.output) + "\n";
                    continue;
                }
                Ran r{shown, runShell(work, prelude + line), {}};
                auto expect = [&r](bool ok, const std::string& what) {
                    if (!ok && r.failure.empty()) r.failure = what;
                };
                const std::string& out = r.shell.output;
                if (contains(line, "/?type=list'")) {
                    expect(contains(out, "'name':'Holiday'") && contains(out, "'docitems'"),
                           "the root lists the library album and the local documents");
                } else if (contains(line, "/Holiday?type=list&isSystem=1'")) {
                    expect(contains(out, "'name':'IMG_1'"), "the library album lists its pictures");
                } else if (contains(line, "-d 'name0=Trip'")) {
                    expect(fs::is_directory(trip) && contains(out, "'name':'.Trip'"), "the album .Trip is made");
                } else if (contains(line, "X-File-Name: a%20b.jpg")) {
                    expect(fixtures::readText(trip / "a b.jpg") == fixtures::readText(pictures / "IMG_1.jpg"),
                           "the upload lands as \"a b.jpg\"");
                } else if (contains(line, "-F 'f=@")) {
                    expect(fixtures::readText(trip / "IMG_2.jpg") == fixtures::readText(pictures / "IMG_2.jpg") &&
                               fixtures::readText(trip / "IMG_3.jpg") == fixtures::readText(pictures / "IMG_3.jpg"),
                           "both files land");
                } else if (contains(line, "type=downloadtemp")) {
                    expect(fixtures::readText(work / "a b.jpg") == fixtures::readText(pictures / "IMG_1.jpg"),
                           "the uploaded \"a b.jpg\" is downloaded");
                } else if (contains(line, "type=zip&guid=me")) {
                    expect(contains(out, "'guid':'me'"), "the zip job is taken for the browser \"me\"");
                } else if (contains(line, "type=status&guid=me")) {
                    // As the README says: asked again until the job has finished. Each ask is a whole
                    // request from a new curl, which paces the asking; the deadline only ends a job
                    // that never finishes.
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
                    while (answerValue(r.shell.output, "isFinished") != "1" && r.shell.status == 0 &&
                           std::chrono::steady_clock::now() < until)
                        r.shell = runShell(work, line);
                    const std::string path = answerValue(r.shell.output, "path");
                    expect(answerValue(r.shell.output, "isFinished") == "1" && path.ends_with("/a b.zip"),
                           "the status says the job finished, with the zip's path, named after the first item "
                           "with its blank");
                } else if (contains(line, "type=supportfile&guid=me")) {
                    // The zip fetched by its path, percent-encoded as the README shows.
                    const std::string bytes = fixtures::readText(work / "selection.zip");
                    expect(bytes.starts_with("PK") && contains(bytes, "a b.jpg") && contains(bytes, "IMG_2.jpg") &&
                               contains(bytes, "Holiday/IMG_1.jpg"),
                           "the path fetched with ?type=supportfile&guid=me is the zip of the selection");
                } else if (contains(line, "/?type=list&guid=$B&password=sesame")) {
                    // Without the password, as the README says, nothing is listed.
                    const Shell without = runShell(work, "curl -s " + shellQuoted("http://" + address + "/?type=list"));
                    expect(contains(without.output, "'isSame':0") && !contains(without.output, "'name':'.Trip'"),
                           "without the sharing password nothing is listed");
                    expect(contains(out, "'isSame':1") && contains(out, "'name':'.Trip'"),
                           "the sharing password opens the root");
                } else if (contains(line, "/.Trip?type=list&guid=$B&password=trip")) {
                    expect(contains(out, "'isSame':1") && contains(out, "'name':'a b'"),
                           "the album's password opens the album");
                } else if (contains(line, "/.Trip?type=list&guid=$B\"")) {
                    const Shell other = runShell(
                        work, "curl -s " + shellQuoted("http://" + address + "/.Trip?type=list&guid=someone-else"));
                    expect(contains(other.output, "'isSame':0"), "another browser still needs the passwords");
                    expect(contains(out, "'isSame':1") && contains(out, "'name':'a b'"),
                           "the browser that gave the passwords lists the album again without them");
                } else {
                    expect(false, "no check for this example here: add one");
                }
                expect(r.shell.status == 0, "the command failed");
                ran.push_back(std::move(r));
            }
        });
        AppRun app = runAppWith(args, options);
        ASSERT_FALSE(app.timedOut) << app.output << app.errors;
        EXPECT_EQ(app.exitCode, 0) << app.output << app.errors;
        ASSERT_FALSE(address.empty()) << "the program says where its page is\n" << app.errors;
        EXPECT_EQ(app.errors.find("Sharing at ", app.errors.find("Sharing at ") + 1), std::string::npos)
            << "said once\n"
            << app.errors;
    }
    EXPECT_EQ(servers, 2u) << "the server is started, then started again after the passwords are set";
    EXPECT_EQ(ran.size(), requests);
    for (const auto& r : ran)
        EXPECT_EQ(r.failure, "") << r.command << "\nstatus " << r.shell.status << ":\n" << r.shell.output;
}

// The README's way from the zip job's status to its zip, run as shown for zips whose names the
// status's answer writes with backslashes: named after "it's.jpg" and "..\\up.jpg", they are
// fetched as they are for the plain "a b.jpg".
TEST(ReadmeExample, TheZipsPathFromTheStatusFetchesTheZipWhateverItsName) {
    const std::string readme = fixtures::readText(fs::path(PZ_SOURCE_DIR) / "README.md");
    std::string toPath, fetch, status;
    for (const auto& step : sectionSteps(sectionOf(readme, "### The page's requests, from a script"))) {
        if (step.command.starts_with("P=")) toPath = step.command;
        if (contains(step.command, "type=supportfile&guid=me")) fetch = step.command;
        if (step.command.starts_with("curl ") && contains(step.command, "type=status&guid=me")) status = step.command;
    }
    ASSERT_NE(toPath, "") << "the README reads the zip's path from the status";
    ASSERT_NE(fetch, "");
    ASSERT_NE(status, "");

    TestContainer c;
    const fs::path album = c.home() / "Documents" / ".Odd", work = c.outside() / "work";
    fs::create_directories(work);
    fs::create_directories(album);
    const std::pair<const char*, const char*> pictures[] = {
        {"a b.jpg", "a%20b.jpg"}, {"it's.jpg", "it%27s.jpg"}, {"..\\up.jpg", "..%5Cup.jpg"}};
    for (auto [name, encoded] : pictures) ASSERT_TRUE(fixtures::writeQuadrantPicture((album / name).string(), 64, 48));

    std::vector<std::string> fetched;
    const AppRunOptions options = servingOptions([&](const std::string& address) {
        auto local = [&](const std::string& line) {
            return replaced(replaced(line, "127.0.0.1:41491", address), "/tmp/work", work.string());
        };
        for (auto [name, encoded] : pictures) {
            SCOPED_TRACE(name);
            fs::remove(work / "selection.zip");
            const Shell zip = runShell(work, "curl -s -X POST --data-urlencode " +
                                                 shellQuoted(std::string("items0=/.Odd/") + encoded + "?type=file") +
                                                 " " + shellQuoted("http://" + address + "/?type=zip&guid=me"));
            ASSERT_TRUE(contains(zip.output, "'guid':'me'")) << zip.output;
            // Asked again until the job has finished, as the README says.
            Shell asked = runShell(work, local(status));
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (answerValue(asked.output, "isFinished") != "1" && asked.status == 0 &&
                   std::chrono::steady_clock::now() < until)
                asked = runShell(work, local(status));
            ASSERT_EQ(answerValue(asked.output, "isFinished"), "1") << asked.output;
            const Shell got = runShell(work, local(toPath) + "\n" + local(fetch));
            EXPECT_EQ(got.status, 0) << asked.output << "\n" << got.output;
            const std::string bytes = fixtures::readText(work / "selection.zip");
            EXPECT_TRUE(bytes.starts_with("PK") && contains(bytes, name)) << asked.output << "\n" << got.output;
            fetched.push_back(name);
        }
    });
    AppRun app = runAppWith({"--home", c.home().string(), "--no-console", "--listen", "127.0.0.1:0"}, options);
    ASSERT_FALSE(app.timedOut) << app.output << app.errors;
    EXPECT_EQ(app.exitCode, 0) << app.output << app.errors;
    EXPECT_EQ(fetched.size(), std::size(pictures)) << app.errors;
}

// `photozelto --home DIR --reset-lock` as the README shows it: it names what it removes, asks,
// and exits 0 when done or when nothing was stored, 1 when declined.
TEST(ReadmeExample, TheResetLockCommandWorksAsShown) {
    const std::string readme = fixtures::readText(fs::path(PZ_SOURCE_DIR) / "README.md");
    constexpr const char* kShown = "`photozelto --home DIR --reset-lock`";
    ASSERT_TRUE(contains(readme, kShown)) << "the README shows how to reset a forgotten lock";
    const std::string shown(kShown + 1, std::strlen(kShown) - 2);

    TestContainer c;
    auto args = words(replaced(shown, "DIR", c.home().string()));
    ASSERT_EQ(args.front(), "photozelto");
    args.erase(args.begin());
    const struct {
        bool lockSet;
        const char* answer;
        int status;
        const char* says;
        bool lockAfter;
    } cases[] = {
        {true, "n\n", 1, "  - the lock password\n", true},
        {true, "y\n", 0, "  - the lock password\n", false},
        {false, "", 0, "nothing to reset", false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.answer);
        if (tc.lockSet) {
            ASSERT_TRUE(LoginPasswordUtil::saveLocalPassword("forgotten"));
        }
        ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
        AppRunOptions o;
        o.input = tc.answer;
        AppRun r = runAppWith(args, o);
        EXPECT_EQ(r.exitCode, tc.status) << r.output << r.errors;
        EXPECT_TRUE(contains(r.output + r.errors, tc.says)) << r.output << r.errors;
        auto& defaults = platform::UserDefaults::standard();
        defaults.open(defaults.filePath());
        EXPECT_EQ(LoginPasswordUtil::isLocalPasswordSet(), tc.lockAfter);
    }
}

// A folder of a person's own given as the home is refused as the README shows it, naming what else
// it holds, with exit 1, and left as it was.
TEST(ReadmeExample, AHomeThatIsNotTheProgramsIsRefusedAsShown) {
    const std::string readme = fixtures::readText(fs::path(PZ_SOURCE_DIR) / "README.md");
    constexpr const char* kShownHome = "/home/ann/stuff";
    const std::string opening = std::string("`photozelto: cannot use ") + kShownHome + " as the application's folder";
    const size_t at = readme.find(opening);
    ASSERT_NE(at, std::string::npos) << "the README shows the refusal of a home that is not the program's";
    const size_t end = readme.find('`', at + 1);
    ASSERT_NE(end, std::string::npos);
    const std::string shown = readme.substr(at + 1, end - at - 1);

    TestContainer c;
    const fs::path stuff = c.outside() / "stuff";
    fixtures::writeText(stuff / "notes.txt", "notes");
    fs::create_directories(stuff / "Pictures");
    fs::create_directories(stuff / "Documents");
    fs::create_directories(stuff / "tmp");
    const auto before = fixtures::pathsBelow(stuff);
    AppRunOptions o;
    o.script = "quit\n";
    o.photoAccessAnswered = false;  // nothing written there before the program starts
    AppRun r = runAppWith({"--home", stuff.string()}, o);
    EXPECT_EQ(r.exitCode, 1) << r.output << r.errors;
    EXPECT_EQ(r.errors, replaced(shown, kShownHome, stuff.string()) + "\n");
    EXPECT_EQ(fixtures::pathsBelow(stuff), before);
}

// Every command of the README's table is one the console knows: its help lists it, and typed into
// the console it is taken as that command (it may still find nothing to act on here); and every
// command the help lists is in the table.
TEST(ReadmeExample, TheConsoleTableNamesTheConsolesCommands) {
    const std::string readme = fixtures::readText(fs::path(PZ_SOURCE_DIR) / "README.md");
    const auto shown = tableCommandWords(sectionOf(readme, "### The commands"));
    ASSERT_GE(shown.size(), 20u) << "the README has the console's command table";

    // Each typed bare, in the table's order ("quit" last, as it ends the session).
    std::string script = "help\n";
    for (const auto& w : shown)
        if (w != "quit") script += w + "\n";
    script += "quit\n";
    TestContainer c;
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output << r.errors;
    const std::string help = transcriptAfter(r.output, "help");
    std::vector<std::string> listed;
    {
        std::istringstream in(help);
        for (std::string line; std::getline(in, line) && !line.starts_with("On the screen:");) {
            if (!line.starts_with("  ") || line.starts_with("   ")) continue;
            // "  tap N | tap S.R   tap a row": each form between the bars.
            const std::string forms = line.substr(2, line.find("  ", 2) - 2);
            for (size_t start = 0; start < forms.size();) {
                const size_t bar = forms.find(" | ", start);
                const auto form =
                    words(forms.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
                if (!form.empty() && std::find(listed.begin(), listed.end(), form.front()) == listed.end())
                    listed.push_back(form.front());
                start = bar == std::string::npos ? forms.size() : bar + 3;
            }
        }
    }
    ASSERT_FALSE(listed.empty()) << r.output;
    for (const auto& w : shown) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), w), listed.end()) << "help does not list " << w << "\n"
                                                                            << help;
        const std::string answer = transcriptAfter(r.output, w);
        EXPECT_NE(answer, "") << w << " was not read\n" << r.output;
        EXPECT_FALSE(contains(answer, "unknown command")) << answer;
    }
    for (const auto& w : listed)
        EXPECT_NE(std::find(shown.begin(), shown.end(), w), shown.end()) << "the README's table lacks " << w;
}

// What the README tells of the picture viewer's bars and of a movie from an archive is what the
// program shows: the tap that opens a picture shows it, from an album's grid the viewer's bar holds
// the back button and its toolbar the items' tags, from an archive Cancel (the picture opened
// alone); a movie from an archive plays alone and closes at its end.
TEST(ReadmeExample, ItsViewerAndPlayersAreWhatTheProgramShows) {
    const std::string readme = fixtures::readText(fs::path(PZ_SOURCE_DIR) / "README.md");
    // Its sentences run over lines: one blank between words.
    std::string told;
    for (const auto& w : words(sectionOf(readme, "### Pictures") + sectionOf(readme, "### Media players")))
        told += w + " ";

    TestContainer c;
    const fs::path docs = c.home() / "Documents", work = c.outside() / "work";
    fs::create_directories(work);
    fs::create_directories(docs / ".Album");
    for (const char* name : {"a.jpg", "b.jpg"})
        ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Album" / name).string(), 64, 48));
    ASSERT_TRUE(fixtures::writeQuadrantPicture((work / "c.jpg").string(), 64, 48));
    for (const char* name : {"m1.mp4", "m2.mp4"})
        ASSERT_TRUE(fixtures::writeTestVideo((work / name).string(), 64, 48, 2));
    std::vector<std::pair<std::string, std::string>> entries;
    for (const char* name : {"c.jpg", "m1.mp4", "m2.mp4"}) entries.push_back({name, fixtures::readText(work / name)});
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "media.zip").string(), entries));

    AppRun r = runApp({"--home", c.home().string()},
                      "tap Album\nwait idle\ntap a.jpg\nwait idle\ntouch\nback\nback\n"
                      "tap Documents\ntap media.zip\nalert View File\nwait idle\ntap c.jpg\nwait idle\ntouch\n"
                      "tap Cancel\ntap m1.mp4\nwait for \"media.zip-\"\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    const size_t inArchive = r.output.find("> tap c.jpg");
    const struct {
        const char* told;     // in the README
        const char* command;  // what the program wrote after it (the first at or after `from`)
        size_t from;
        const char* shown;
    } claims[] = {
        {"the screen that the opening tap (or a page turn) writes shows the picture once it is read", "tap a.jpg", 0,
         "Picture \"1 of 2 - a.jpg\" 64x48\n"},
        {"the title with the back button to the album (`back`)", "touch", 0, "Nav: <[Album(2)] \"1 of 2 - a.jpg\""},
        {"the toolbar, whose items show their tags (`[Action] #1001`)", "touch", 0, "Toolbar ~ [Action] #1001 ~"},
        {"a picture in an archive opens alone (`1 of 1`)", "tap c.jpg", 0, "Picture \"1 of 1 - c.jpg\""},
        {"or with `[Cancel]` for a picture opened from an archive", "touch", inArchive,
         "Nav: [Cancel] \"1 of 1 - c.jpg\""},
        {"a movie (mp4, mov, m4v, 3gp) opened from an archive plays alone in the full-screen movie player, which "
         "closes at its end",
         "wait for \"media.zip-\"", 0, "Cell [mp4.png] \"m2.mp4\""},
    };
    for (const auto& claim : claims) {
        EXPECT_NE(told.find(claim.told), std::string::npos) << "the README does not say: " << claim.told;
        EXPECT_NE(transcriptAfter(r.output, claim.command, claim.from).find(claim.shown), std::string::npos)
            << claim.shown << "\n"
            << r.output;
    }
    EXPECT_EQ(r.output.find("Label \"m2.mp4\""), std::string::npos) << "the next movie of the archive played\n"
                                                                    << r.output;
}

// What the README tells of the document viewers opened from an archive is what the program shows:
// each closes with Cancel (there is no back button), the PDF viewer's bars show on a touch for a
// while and hide again, the web preview's hide on a touch until the next one, its previous and next
// buttons are disabled for an entry of an archive, and a text opened there is copied into "Text
// files bak" at once.
TEST(ReadmeExample, ItsDocumentViewersAreWhatTheProgramShows) {
    const std::string readme = fixtures::readText(fs::path(PZ_SOURCE_DIR) / "README.md");
    std::string told;
    for (const auto& w : words(readme)) told += w + " ";

    TestContainer c;
    const fs::path docs = c.home() / "Documents", work = c.outside() / "work";
    fs::create_directories(docs);
    fs::create_directories(work);
    ASSERT_TRUE(fixtures::writePdfPages((work / "a.pdf").string(), 3));
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "docs.zip").string(), {{"a.pdf", fixtures::readText(work / "a.pdf")},
                                                                        {"b.bin", std::string("\x01\x02", 2)},
                                                                        {"c.bin", std::string("\x03\x04", 2)},
                                                                        {"note.txt", "a note\n"}}));

    // A bar is there when its line is. That the web preview's bars outlast any time between two
    // touches is its own test's, under the virtual clock: here only the touches are run.
    const std::string script =
        "tap Documents\ntap docs.zip\nalert View File\nwait idle\n"
        "tap a.pdf\nwait idle\ntouch\nwait gone \"Nav: [Cancel]\"\ntouch\nback\ntap Cancel\n"
        "tap b.bin\nwait idle\ntouch\ntouch\ntap Cancel\n"
        "tap note.txt\nwait for \"a note\"\n";
    AppRun r = runApp({"--home", c.home().string()}, script);
    ASSERT_FALSE(r.timedOut) << r.output;
    // `back` is the one command that fails: the viewer has no back button.
    EXPECT_EQ(r.exitCode, 1) << r.output << r.errors;
    EXPECT_NE(r.output.find("error: line 10: there is no back button"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("error: ", r.output.find("error: ") + 1), std::string::npos) << r.output;

    const struct {
        const char* told;     // in the README
        const char* opened;   // the tap that opened the viewer
        const char* command;  // what the program wrote after it: its `nth` use after that tap
        int nth;
        std::vector<const char*> shown, notShown;
    } claims[] = {
        {"The PDF viewer opens with its bars hidden",
         "tap a.pdf",
         "wait idle",
         1,
         {"PDFPage 1 of 3"},
         {"Nav:", "Pages"}},
        {"`touch` shows them (the title with `[Cancel]` and `[Action]`, and the strip of pages)",
         "tap a.pdf",
         "touch",
         1,
         {"Nav: [Cancel] \"1/3-a\" [Action]", "Pages [1] 2 3"},
         {}},
        {"for 5 seconds, then they hide again until the next `touch`",
         "tap a.pdf",
         "wait gone \"Nav: [Cancel]\"",
         1,
         {"PDFPage 1 of 3"},
         {"Nav:", "Pages"}},
        {"each closes with `tap Cancel`, the `[Cancel]` of its navigation bar, while its bars show (`back` finds no "
         "back button there)",
         "tap a.pdf",
         "tap Cancel",
         1,
         {"Nav: [Cancel] \"docs.zip-4\""},
         {"PDFPage"}},
        {"(`tap rewindWeb.png`, `tap forwardWeb.png`; both are disabled for a document opened from an archive",
         "tap b.bin",
         "wait idle",
         1,
         {"Nav: [Cancel] \"b.bin\"", "Toolbar [rewindWeb.png](disabled) ~ [forwardWeb.png](disabled) ~"},
         {}},
        {"The toolbar shows `[rewindWeb.png](disabled) ~ [forwardWeb.png](disabled) ~ [Enlarge.png] ~ "
         "[Decrease.png] ~ [Action]`",
         "tap b.bin",
         "wait idle",
         1,
         {"Toolbar [rewindWeb.png](disabled) ~ [forwardWeb.png](disabled) ~ [Enlarge.png] ~ [Decrease.png] ~ "
          "[Action]\n"},
         {}},
        {"The bars show when it opens; `touch` hides them", "tap b.bin", "touch", 1, {}, {"Nav:", "Toolbar"}},
        {"they stay hidden until the next `touch` brings them back",
         "tap b.bin",
         "touch",
         2,
         {"Nav: [Cancel] \"b.bin\"", "Toolbar [rewindWeb.png]"},
         {}},
        {"each closes with `tap Cancel`", "tap b.bin", "tap Cancel", 1, {"Nav: [Cancel] \"docs.zip-4\""}, {"WebView"}},
    };
    for (const auto& claim : claims) {
        SCOPED_TRACE(std::string(claim.command) + " after " + claim.opened);
        EXPECT_NE(told.find(claim.told), std::string::npos) << "the README does not say: " << claim.told;
        size_t at = r.output.find(std::string("> ") + claim.opened + "\n");
        for (int n = 0; n < claim.nth && at != std::string::npos; ++n)
            at = r.output.find(std::string("> ") + claim.command + "\n", at + 1);
        ASSERT_NE(at, std::string::npos) << r.output;
        // What was written after the command's own line.
        std::string after = transcriptAfter(r.output, claim.command, at);
        after.erase(0, after.find('\n') + 1);
        for (const char* text : claim.shown) EXPECT_NE(after.find(text), std::string::npos) << text << "\n" << after;
        for (const char* text : claim.notShown) EXPECT_EQ(after.find(text), std::string::npos) << text << "\n" << after;
    }
    // The text opened from the archive is in "Text files bak" already, nothing saved.
    EXPECT_NE(told.find("Opening a text from an archive copies it into \"Text files bak\" at once, saved or not"),
              std::string::npos);
    EXPECT_EQ(fixtures::readText(docs / "Text files bak" / "note.txt"), "a note\n") << r.output;
}

// The other make targets and scripts the README and the page for developers name exist; `make bench` is only looked at
// (its recipe names scripts of the tree), never run here.
TEST(ReadmeExample, TheMakeTargetsAndScriptsItNamesExist) {
    const fs::path source(PZ_SOURCE_DIR);
    // The README names the two commands; the page for developers names the rest.
    const std::string readme =
        fixtures::readText(source / "README.md") + fixtures::readText(source / "docs" / "DEVELOPING.md");
    std::vector<std::string> targets;
    for (size_t at = readme.find("`make "); at != std::string::npos; at = readme.find("`make ", at + 1)) {
        const auto form = words(readme.substr(at + 1, readme.find('`', at + 1) - at - 1));
        if (form.size() >= 2 && form[1].find('=') == std::string::npos &&
            std::find(targets.begin(), targets.end(), form[1]) == targets.end())
            targets.push_back(form[1]);
    }
    for (const char* named : {"run", "test", "test-asan", "test-tsan", "bench", "fuzz", "clean"})
        EXPECT_NE(std::find(targets.begin(), targets.end(), named), targets.end()) << "the README names make " << named;
    const std::string makefile = fixtures::readText(source / "Makefile");
    for (const auto& t : targets)
        EXPECT_TRUE(makefile.starts_with(t + ":") || contains(makefile, "\n" + t + ":")) << "no make target " << t;

    // `make bench` runs scripts of the tree and passes BENCH_ARGS on, as the README says.
    const size_t bench = makefile.find("\nbench:");
    ASSERT_NE(bench, std::string::npos);
    const std::string recipe = makefile.substr(bench, makefile.find("\n\n", bench) - bench);
    EXPECT_TRUE(contains(recipe, "$(BENCH_ARGS)")) << recipe;
    size_t scripts = 0;
    for (size_t at = recipe.find("scripts/"); at != std::string::npos; at = recipe.find("scripts/", at + 1)) {
        const std::string script = recipe.substr(at, recipe.find_first_of(" \n", at) - at);
        ++scripts;
        EXPECT_TRUE(fs::is_regular_file(source / script)) << script << " named by make bench";
        Shell parsed = runShell(source, "bash -n " + shellQuoted(script));
        EXPECT_EQ(parsed.status, 0) << script << ": " << parsed.output;
    }
    EXPECT_GE(scripts, 1u) << recipe;
    for (const char* named : {"scripts/setup-deps", "scripts/fresh-root-test", "scripts/setup-fuzz-deps"}) {
        EXPECT_TRUE(contains(readme, named));
        EXPECT_TRUE(fs::is_regular_file(source / named)) << named;
    }
}
