#include "platform/console/Console.h"
#include "platform/foundation/Ascii.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/auth/LocalAuthentication.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Pasteboard.h"
#include "platform/graphics/Image.h"
#include "platform/ui/controllers/Application.h"
#include "platform/console/ConsoleCommand.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/BarItemView.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/PickerView.h"
#include "platform/ui/views/SegmentedControl.h"
#include "platform/ui/views/Slider.h"
#include "platform/ui/views/Switch.h"
#include "platform/ui/views/TextField.h"
#include "platform/web/WebView.h"
#include "platform/ui/views/TextMetrics.h"
#include "platform/ui/views/TextView.h"

namespace fs = std::filesystem;

namespace platform::ui {

namespace {

// A grid tile the finger can reach whose screen line names `name` (Tile "name" ...): a
// photo-library tile shows its picture only, and the screen names it by its file name.
std::shared_ptr<platform::ui::View> tileShowing(const platform::ui::Driver& driver, const std::string& name) {
    const std::string shown = "Tile \"" + name + "\"";
    return driver.findReachableView([&](platform::ui::View& v) {
        if (v.className() != "Tile") return false;
        const std::string line = v.describeSelf();
        return line.compare(0, shown.size(), shown) == 0 && (line.size() == shown.size() || line[shown.size()] == ' ');
    });
}
// The longest `wait`, so that a typo does not park the console for days.
constexpr double kMaxWaitSeconds = 3600;
// How long `wait for`, `wait gone` and `wait idle` wait when no deadline is given: long enough for
// any job of a loaded machine, so that it fails only what is really stuck.
constexpr double kWaitDeadlineSeconds = 30;
// How often a waiting console looks for its event (and the virtual clock's step meanwhile).
constexpr double kWaitStepSeconds = 0.02;
constexpr const char* kWaitForms = "wait SECONDS, wait for TEXT, wait gone TEXT or wait idle";
// How long a command's effects may take to land before the screen is written anyway.
constexpr double kSettleSeconds = 5;
// The application that hands files over, as the delegate's Open-in hook sees it.
constexpr const char* kOpenInSource = "console";

bool allDigits(std::string_view s) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int64_t toNumber(std::string_view s) { return std::strtoll(std::string(s).c_str(), nullptr, 10); }

std::string trimmedLeft(const std::string& line, size_t* indent) {
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos) i = line.size();
    *indent = i;
    return line.substr(i);
}

std::string lower(std::string s) {
    return platform::Ascii::lowered(s);
}

// "30 s", "0.5 s".
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

std::string tooLong() {
    return "error: a line over " + std::to_string(Console::kMaxLineBytes) + " bytes was dropped\n";
}

std::string buttonList(const AlertController& a) {
    std::string out;
    for (int64_t i = 0; i < a.numberOfButtons(); ++i) out += (i ? " [" : "[") + a.buttonTitleAtIndex(i) + "]";
    return out;
}
}  // namespace

ConsoleOptions ConsoleOptions::forInput(int fd) {
    ConsoleOptions o;
    bool terminal = ::isatty(fd) == 1;
    o.echo = !terminal;
    o.prompt = terminal;
    o.liveRedraw = terminal;
    o.endWhenIdle = !terminal;
    return o;
}

Console::Output Console::writerTo(int fd) {
    return [fd](std::string_view text) {
        while (!text.empty()) {
            ssize_t n = ::write(fd, text.data(), text.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // the reader has gone: nothing more to show
            text.remove_prefix(static_cast<size_t>(n));
        }
    };
}

std::shared_ptr<Console> Console::create(int inputFd, Output output, ConsoleOptions options,
                                         std::shared_ptr<Window> window) {
    return std::shared_ptr<Console>(new Console(inputFd, std::move(output), options, std::move(window)));
}

Console::Console(int inputFd, Output output, ConsoleOptions options, std::shared_ptr<Window> window)
    : fd_(inputFd), output_(std::move(output)), options_(options), driver_(std::move(window)) {}

Console::~Console() { stop(); }

std::string Console::helpText() {
    constexpr size_t kColumn = 27;
    std::string out =
        "Commands (N is a row's number as shown, S.R a section and row; words with blanks go in \"quotes\"):\n";
    for (const auto& command : commands())
        for (const auto& [form, what] : command.forms) {
            std::string line = "  " + form;
            line.resize(std::max(line.size() + 1, kColumn), ' ');
            // A long explanation goes on in the column of its first line.
            size_t start = 0;
            for (size_t nl; (nl = what.find('\n', start)) != std::string::npos; start = nl + 1) {
                out += line + what.substr(start, nl - start) + "\n";
                line.assign(kColumn, ' ');
            }
            out += line + what.substr(start) + "\n";
        }
    out +=
        "On the screen:\n"
        "  1) 2) ...                the rows you can tap; with several sections they read 1.1) 1.2) 2.1) ...,\n"
        "                           and tap N still counts the rows across all sections (1.1 1.2 2.1 are 1 2 3)\n"
        "  *                        the selected row, tab ([*Photos*]) or segment\n"
        "  >                        the row opens another screen\n"
        "  (i)                      the row has a detail button (detail N taps it)\n"
        "  \u2713                        the row is checked: the current choice\n"
        "  <[Title]                 the back button (back); [Title] a bar item or button (tap Title)\n"
        "  ~ _                      flexible and fixed spaces between toolbar items\n"
        "  #N                       the view's tag (tap #N, type #N TEXT)\n"
        "  [Text]                   an empty field with that placeholder; \"\u2022\u2022\u2022\" a password, never shown\n"
        "  (editing)                the field whose text a plain `type TEXT` replaces, or the text view\n"
        "                           that has the keyboard\n"
        "  12 | text\u2038             a text view's visible lines, numbered, with the caret \u2038 and a selection\n"
        "     | kkk  cc             in \u00ab \u00bb; under a line, the first letter of the colouring of each\n"
        "                           character (k keyword, c comment, q quote, a attribute, o other)\n"
        "Typing replaces a field's whole text. An alert's fields are filled with alert BUTTON TEXT...\n"
        "(or with type TEXT while it is up). Lines starting with # are comments.\n";
    return out;
}

void Console::start() {
    if (running_) return;
    running_ = true;
    ended_ = false;
    std::weak_ptr<Console> weak = weak_from_this();
    LocalAuthentication::setAsker([weak](const std::string& reason, std::function<void(bool)> answer) {
        if (auto self = weak.lock()) self->askTouchID(reason, std::move(answer));
        else answer(false);
    });
    settle();
    writeScreen();
    if (options_.liveRedraw)
        redrawTimer_ = RunLoop::main().addTimer(options_.redrawInterval, true, [weak] {
            if (auto self = weak.lock()) self->checkRedraw();
        });
    attach();
    writePrompt();
}

void Console::stop() {
    if (!running_) return;
    running_ = false;
    detach();
    if (redrawTimer_) RunLoop::main().cancelTimer(*redrawTimer_);
    if (waitTimer_) RunLoop::main().cancelTimer(*waitTimer_);
    redrawTimer_.reset();
    waitTimer_.reset();
    wait_.reset();
    LocalAuthentication::setAsker(nullptr);
    // Nobody is left to answer: the question is refused, so the asker is not left hanging.
    if (touchID_) {
        auto answer = std::move(touchID_->answer);
        touchID_.reset();
        answer(false);
    }
}

void Console::end() {
    if (ended_) return;
    ended_ = true;
    stop();
    if (onEnd_) onEnd_();
}

void Console::attach() {
    if (source_ || !running_ || eof_) return;
    std::weak_ptr<Console> weak = weak_from_this();
    source_ = RunLoop::main().addSource(fd_, [weak] {
        if (auto self = weak.lock()) self->onReadable();
    });
}

void Console::detach() {
    if (source_) RunLoop::main().removeSource(*source_);
    source_.reset();
}

void Console::onReadable() {
    // One read per readiness: the loop said the descriptor is readable, so this does not block.
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
        input_.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        eof_ = true;
        detach();
    }
    // A line over the limit is dropped whole: its tail, read later, is no command either.
    if (discarding_) {
        size_t nl = input_.find('\n');
        input_.erase(0, nl == std::string::npos ? std::string::npos : nl + 1);
        if (nl != std::string::npos) discarding_ = false;
    }
    if (input_.size() > kMaxLineBytes && input_.find('\n') == std::string::npos) {
        input_.clear();
        discarding_ = !eof_;
        output_(tooLong());
    }
    processInput();
}

void Console::scheduleInput() {
    if (scheduled_) return;
    scheduled_ = true;
    std::weak_ptr<Console> weak = weak_from_this();
    // One command per turn: what the last command queued on the main loop runs first.
    RunLoop::main().post([weak] {
        if (auto self = weak.lock()) self->processInput();
    });
}

void Console::processInput() {
    scheduled_ = false;
    if (!running_ || executing_ || wait_) return;
    size_t nl = input_.find('\n');
    if (nl == std::string::npos) {
        if (!eof_) return;
        std::string rest = std::move(input_);
        input_.clear();
        if (!rest.empty()) execute(rest);
        if (running_ && !wait_) {
            if (options_.prompt) output_("\n");  // Ctrl-D leaves the cursor after the prompt
            endAtEndOfInput();
        }
        return;
    }
    std::string line = input_.substr(0, nl);
    input_.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLineBytes) output_(tooLong());
    else execute(line);
    if (!running_ || wait_) return;
    if (eof_ || input_.find('\n') != std::string::npos) scheduleInput();
    else writePrompt();
}

bool Console::execute(const std::string& line) {
    std::string error;
    auto cmd = ConsoleCommand::parse(line, &error);
    if (options_.echo && line.find_first_not_of(" \t") != std::string::npos) output_("> " + echoOf(line) + "\n");
    if (!cmd) {
        if (!error.empty()) output_("error: " + error + "\n");
        return false;
    }
    // The console's own input waits while a command runs: a command may run the loop itself.
    executing_ = true;
    detach();
    Result r = run(*cmd);
    if (r.ok && r.redraw) settle();
    executing_ = false;
    if (!r.message.empty()) {
        std::string text = (r.ok ? "" : "error: ") + r.message;
        if (text.back() != '\n') text += '\n';
        output_(text);
    }
    if (r.ok && r.redraw) writeScreen();
    if (!wait_) attach();
    return r.ok;
}

void Console::settle() {
    auto& loop = RunLoop::main();
    loop.pump();
    // Under the virtual clock transitions end only when a test moves the clock on.
    loop.runUntil([] { return LocalAuthentication::pendingReplies() == 0 &&
                              (RunLoop::isVirtualClock() || Animation::pendingCount() == 0); },
                  kSettleSeconds);
    loop.pump();
}

std::string Console::screenText() const {
    std::string dump = driver_.dumpScreen();
    // The rows of the top screen's table get the numbers that `tap` takes. Its cell lines are found
    // in the dump in index-path order, after the table's own line.
    if (auto t = driver_.table()) {
        std::vector<std::pair<IndexPath, std::string>> rows;
        auto cells = t->visibleCells();
        auto paths = t->indexPathsForVisibleRows();
        for (size_t i = 0; i < cells.size() && i < paths.size(); ++i)
            if (!cells[i]->isHidden() && cells[i]->alpha() >= 0.01) rows.emplace_back(paths[i], cells[i]->describeSelf());
        const bool sections = t->numberOfSections() > 1;
        const std::string tableLine = t->describeSelf();
        std::string out;
        bool inTable = false;
        size_t next = 0, pos = 0;
        while (pos < dump.size()) {
            size_t end = dump.find('\n', pos);
            if (end == std::string::npos) end = dump.size();
            std::string line = dump.substr(pos, end - pos);
            pos = end + 1;
            size_t indent;
            std::string text = trimmedLeft(line, &indent);
            if (!inTable && text == tableLine) {
                inTable = true;
            } else if (inTable && next < rows.size() && text == rows[next].second) {
                const IndexPath& ip = rows[next++].first;
                std::string label = sections ? std::to_string(ip.section + 1) + "." + std::to_string(ip.row + 1)
                                             : std::to_string(ip.row + 1);
                line = line.substr(0, indent) + label + ") " + text;
            }
            out += line + "\n";
        }
        dump = std::move(out);
    }
    if (touchID_) dump += "TouchID " + quotedText(touchID_->reason) + " (y/n)\n";
    return dump;
}

void Console::writeScreen() {
    lastScreen_ = screenText();
    output_(lastScreen_.empty() ? "(nothing on screen)\n\n" : lastScreen_ + "\n");
}

void Console::writePrompt() {
    if (options_.prompt && running_) output_("> ");
}

void Console::checkRedraw() {
    if (!running_ || executing_ || wait_) return;
    if (screenText() == lastScreen_) return;
    if (options_.prompt) output_("\n");
    writeScreen();
    writePrompt();
}

void Console::startWait(std::function<bool()> done, double seconds, std::function<std::string()> failure,
                        bool endsSession) {
    wait_ = PendingWait{std::move(done), RunLoop::now() + seconds, std::move(failure), endsSession};
    detach();
    std::weak_ptr<Console> weak = weak_from_this();
    waitTimer_ = RunLoop::main().addTimer(wait_->done ? kWaitStepSeconds : seconds, bool(wait_->done), [weak] {
        if (auto self = weak.lock()) self->pollWait();
    });
}

void Console::pollWait() {
    if (!wait_) return;
    // A wait for the time alone ends when its one timer fires.
    if (!wait_->done || wait_->done()) return endWait(true);
    if (RunLoop::now() >= wait_->deadline) endWait(false);
}

void Console::endWait(bool reached) {
    if (waitTimer_) RunLoop::main().cancelTimer(*waitTimer_);
    waitTimer_.reset();
    if (!wait_) return;
    const PendingWait ended = std::move(*wait_);
    wait_.reset();
    if (!reached) output_("error: " + ended.failure() + "\n");
    if (ended.endsSession) return end();
    if (reached) {
        settle();
        writeScreen();
    }
    attach();
    if (eof_ || input_.find('\n') != std::string::npos) scheduleInput();
    else writePrompt();
}

bool Console::runVirtualClockUntil(const std::function<bool()>& done, double seconds) {
    // While jobs run, each step also gives them as long on the real clock, so that neither timers
    // nor jobs are left behind.
    auto& loop = RunLoop::main();
    for (double waited = 0;;) {
        loop.pump();
        if (done()) return true;
        if (waited >= seconds) return false;
        if (Thread::runningCount() > 0 && loop.runUntil(done, kWaitStepSeconds)) return true;
        const double step = std::min(kWaitStepSeconds, seconds - waited);
        loop.advance(step);
        waited += step;
    }
}

void Console::endAtEndOfInput() {
    if (!options_.endWhenIdle) return end();
    auto idle = [this] { return isIdle(); };
    auto failure = [this] {
        std::string why;
        isIdle(&why);
        return "the session ends with the application still busy after " + secondsText(kWaitDeadlineSeconds) + ": " +
               why;
    };
    if (RunLoop::isVirtualClock()) {
        if (!runVirtualClockUntil(idle, kWaitDeadlineSeconds)) output_("error: " + failure() + "\n");
        return end();
    }
    if (idle()) return end();
    startWait(idle, kWaitDeadlineSeconds, failure, true);
}

void Console::askTouchID(const std::string& reason, std::function<void(bool)> answer) {
    if (!running_) return answer(false);
    // A newer question replaces one left unanswered, as the sensor shows one prompt at a time.
    if (touchID_) {
        auto old = std::move(touchID_->answer);
        touchID_.reset();
        old(false);
    }
    touchID_ = Question{reason, std::move(answer)};
    PZ_LOG("Console", __func__, "reason={}", reason);
    if (options_.liveRedraw) checkRedraw();
}

std::string Console::blockedBy() const {
    if (Application::shared().applicationState() == ApplicationState::Background)
        return "the application is in the background (foreground returns to it)";
    if (auto a = driver_.topAlert()) return "answer the alert first (alert BUTTON): " + buttonList(*a);
    if (touchID_) return "answer Touch ID first (y or n)";
    return {};
}

const std::vector<Console::Command>& Console::commands() {
    static const std::vector<Command> table = {
        {{"tap"},
         {{"tap N | tap S.R", "tap a row"},
          {"tap TITLE | tap #TAG", "tap a bar item or button by title or tag (else a row by its text, or a grid tile by its name)"}},
         &Console::tap},
        {{"touch"}, {{"touch", "tap the middle of the screen (a picture: its bars come and go)"}}, &Console::touch},
        {{"doubletap"}, {{"doubletap [#TAG]", "two quick taps on the middle of the screen (or on #TAG): zooms a picture"}},
         &Console::doubleTap},
        {{"link"}, {{"link N", "follow link N of the web page shown (the links are numbered under its text)"}},
         &Console::link},
        {{"detail"}, {{"detail N | detail S.R", "tap the row's detail button (i)"}}, &Console::detail},
        {{"hold"},
         {{"hold N | hold S.R | hold TEXT", "hold a finger on a row, a button titled TEXT or what shows TEXT (a long\n"
                                             "press)"},
          {"hold TARGET SECONDS", "the same for SECONDS (else just long enough); TARGET may be #TAG"}},
         &Console::hold},
        {{"swipe"},
         {{"swipe N | swipe S.R | swipe TEXT", "swipe a row to show its Delete button (then tap Delete)"},
          {"swipe [TARGET] WAY", "a quick stroke across it (or the screen); WAY: left, right, up or\n"
                                 "down; swipe N right hides the row's Delete button again"}},
         &Console::swipe},
        {{"type"},
         {{"type TEXT", "replace the text of the field being edited (or of the only field); in a text\n"
                        "view being edited, type TEXT at the caret (\\n is Return)"},
          {"type FIELD TEXT", "the same in the field with that placeholder (or #TAG)"}},
         &Console::type},
        {{"select"},
         {{"select L:C [L:C]", "put the caret of the text view at line L, column C (or select up to the\n"
                               "second place); select all selects everything"}},
         &Console::select},
        {{"delete"}, {{"delete [N]", "press the delete key (N times) in the text view"}}, &Console::deleteText},
        {{"undo", "redo"}, {{"undo | redo", "undo or redo the typing in the text view"}}, &Console::undoRedo},
        {{"alert"},
         {{"alert BUTTON [TEXT...]", "answer the alert or sheet on top: button by number (1 is the first)\n"
                                     "or title; the TEXTs fill its fields first"}},
         &Console::alert},
        {{"switch"},
         {{"switch [TARGET] [on|off]", "flip a switch, or set it on or off; TARGET is its row (N, S.R or its\n"
                                       "text) or #TAG, and may be left out when the screen has one switch"}},
         &Console::switchControl},
        {{"slide"}, {{"slide [TARGET] VALUE", "drag a slider's thumb to VALUE"}}, &Console::slide},
        {{"segment"}, {{"segment [TARGET] SEGMENT", "tap a segment by its title or number (1 is the first)"}}, &Console::segment},
        {{"pick"}, {{"pick ROW [WHEEL]", "turn the picker's wheel (1 is the first) to a row by its text or number"}},
         &Console::pick},
        {{"return"}, {{"return", "press Return on the keyboard (in the field being edited)"}}, &Console::pressReturn},
        {{"pan"}, {{"pan [TARGET] DX DY", "drag slowly from its centre by DX, DY points (scrolls a list)"}}, &Console::pan},
        {{"pinch"}, {{"pinch [TARGET] SCALE", "two fingers apart (SCALE > 1) or together (< 1): zooms"}}, &Console::pinch},
        {{"back"}, {{"back", "tap the back button"}}, &Console::back},
        {{"tab"}, {{"tab N | tab TITLE", "select a tab"}}, &Console::tab},
        {{"background", "foreground"}, {{"background | foreground", "leave the application, and return to it"}},
         &Console::lifeCycle},
        {{"open"}, {{"open PATH", "hand a file over to the application (Open-in; brings it to the front)"}},
         &Console::openIn},
        {{"pasteboard"},
         {{"pasteboard text TEXT | pasteboard picture FILE",
           "put text, or a picture file's bytes, on the device pasteboard (as another\n"
           "application copies them); pasteboard clear empties it, pasteboard shows it"}},
         &Console::pasteboard},
        {{"wait"},
         {{"wait SECONDS", "let the application run, then show the screen"},
          {"wait for TEXT [SECONDS]", "let it run until the screen shows TEXT (as the screen is written), then\n"
                                      "show it; an error if SECONDS (30 if left out) pass first"},
          {"wait gone TEXT [SECONDS]", "the same until the screen no longer shows TEXT"},
          {"wait idle [SECONDS]", "the same until no background job runs and nothing is left to do at once"}},
         &Console::wait},
        {{"y", "yes", "n", "no"}, {{"y | n", "answer the Touch ID question"}}, &Console::touchID},
        {{"screen"}, {{"screen", "show the screen again"}}, &Console::screen},
        {{"help", "?"}, {{"help", "this list"}}, &Console::help},
        {{"quit", "exit"}, {{"quit", "end the session"}}, &Console::quit},
    };
    return table;
}

Console::Result Console::run(const ConsoleCommand& cmd) {
    for (const auto& command : commands())
        for (const auto& name : command.names)
            if (name == cmd.name) return (this->*command.run)(cmd);
    return {false, false, "unknown command " + quotedText(cmd.word) + " (help lists the commands)"};
}

Console::Result Console::help(const ConsoleCommand&) { return {true, false, helpText()}; }

Console::Result Console::screen(const ConsoleCommand& cmd) {
    if (!cmd.args.empty()) return {false, false, cmd.word + " takes no arguments"};
    return {};
}

Console::Result Console::quit(const ConsoleCommand&) {
    end();
    return {true, false, {}};
}

namespace {
// A word as a command line takes it back: quoted when it has blanks, quotes or escapes.
std::string asWord(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\"\\\n\r") == std::string::npos) return word;
    return quotedText(word);
}

// A masked text: one dot per character, as a password field shows it ("" stays "").
std::string dots(const std::string& text) {
    if (text.empty()) return "\"\"";
    std::string out;
    for (size_t i = 0; i < TextMetrics::characterCount(text); ++i) out += "\u2022";
    return out;
}

bool isTag(const std::string& word) {
    return word.size() > 1 && word[0] == '#' &&
           (allDigits(word.substr(1)) || (word[1] == '-' && allDigits(word.substr(2))));
}
}  // namespace

namespace {
// Whether plain typing goes to the text view: it has the keyboard, or it is the editable text view
// of a screen without a field to type into (typing then taps it first, as a finger would).
bool typesIntoTextView(TextView* text, TextField* field) {
    if (!text || !text->isEditable() || (field && field->isFirstResponder())) return false;
    return text->isFirstResponder() || !field;
}
}  // namespace

std::string Console::echoOf(const std::string& line) const {
    auto cmd = ConsoleCommand::parse(line);
    if (!cmd) return line;
    // Only a field known not to be secure shows its text.
    auto plain = [](View* v) {
        auto f = dynamic_cast<TextField*>(v);
        return f && !f->isSecureTextEntry();
    };
    if (cmd->name == "type" && !driver_.topAlert()) {
        // A text view never hides what is typed into it.
        auto f = driver_.fieldForTyping();
        auto t = driver_.textViewForTyping();
        if (typesIntoTextView(t.get(), f.get())) return line;
    }
    if (cmd->name == "type" && cmd->args.size() == 1) {
        auto f = driver_.fieldForTyping();
        if (!f && !driver_.topAlert() && driver_.searchBarForTyping()) return line;  // a search bar shows its text
        return plain(f.get()) ? line : cmd->word + " " + dots(cmd->args[0]);
    }
    if (cmd->name == "type" && cmd->args.size() > 1) {
        const std::string& name = cmd->args[0];
        auto f = driver_.findReachableView([&](View& v) {
            auto field = dynamic_cast<TextField*>(&v);
            return field && (isTag(name) ? v.tag() == std::strtoll(name.c_str() + 1, nullptr, 10) : field->placeholder() == name);
        });
        return plain(f.get()) ? line : cmd->word + " " + asWord(name) + " " + dots(cmd->joinedArgs(1));
    }
    if (cmd->name == "alert" && cmd->args.size() > 1) {
        auto a = driver_.topAlert();
        std::string out = cmd->word + " " + asWord(cmd->args[0]);
        for (size_t i = 1; i < cmd->args.size(); ++i) {
            auto f = a ? a->textFieldAtIndex(i - 1) : nullptr;
            out += " " + (plain(f.get()) ? asWord(cmd->args[i]) : dots(cmd->args[i]));
        }
        return out;
    }
    return line;
}

std::optional<IndexPath> Console::rowOf(const std::string& target) const {
    auto t = driver_.table();
    if (!t) return std::nullopt;
    // "3" counts through all sections, "2.1" is section 2, row 1.
    size_t dot = target.find('.');
    std::string_view first = std::string_view(target).substr(0, dot);
    std::string_view second = dot == std::string::npos ? std::string_view() : std::string_view(target).substr(dot + 1);
    if (allDigits(first) && (dot == std::string::npos || allDigits(second))) {
        if (dot != std::string::npos) {
            int64_t s = toNumber(first) - 1, r = toNumber(second) - 1;
            if (s >= 0 && s < t->numberOfSections() && r >= 0 && r < t->numberOfRowsInSection(s)) return IndexPath{s, r};
            return std::nullopt;
        }
        int64_t n = toNumber(first) - 1;
        for (int64_t s = 0; n >= 0 && s < t->numberOfSections(); ++s) {
            int64_t rows = t->numberOfRowsInSection(s);
            if (n < rows) return IndexPath{s, n};
            n -= rows;
        }
        return std::nullopt;
    }
    for (auto& ip : t->indexPathsForVisibleRows())
        if (auto cell = t->cellForRowAtIndexPath(ip); cell && cell->textLabel()->text() == target) return ip;
    return std::nullopt;
}

namespace {
bool isRowNumber(const std::string& target) {
    size_t dot = target.find('.');
    return allDigits(std::string_view(target).substr(0, dot)) &&
           (dot == std::string::npos || allDigits(std::string_view(target).substr(dot + 1)));
}
}  // namespace

bool Console::tapScreenMiddle(int count) {
    auto vc = driver_.topViewController();
    auto w = driver_.window();
    if (!vc || !w || !vc->isViewLoaded()) return false;
    auto view = vc->view();
    const Rect b = view->bounds();
    const Point p = view->convertToWindow({b.midX(), b.midY()});
    auto hit = w->hitTest(p);
    if (!hit || !(hit == view || hit->isDescendantOfView(view.get()))) return false;
    for (int i = 1; i <= count; ++i) {
        Event down{{Touch{TouchPhase::Began, i, p, {}}}};
        w->sendEvent(down);
        Event up{{Touch{TouchPhase::Ended, i, p, down.touches[0].view}}};
        w->sendEvent(up);
    }
    return true;
}

Console::Result Console::doubleTap(const ConsoleCommand& cmd) {
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    if (cmd.args.empty()) {
        if (!tapScreenMiddle(2)) return {false, false, "nothing in the middle of the screen takes a tap"};
        return {};
    }
    if (cmd.args.size() != 1 || !isTag(cmd.args[0])) return {false, false, "doubletap, or doubletap #TAG"};
    const int64_t tag = std::strtoll(cmd.args[0].c_str() + 1, nullptr, 10);
    auto view = driver_.findReachableView([&](View& v) { return v.tag() == tag; });
    if (!view || !driver_.tapView(view, 2)) return {false, false, "nothing tagged " + cmd.args[0] + " takes a tap"};
    return {};
}

Console::Result Console::touch(const ConsoleCommand& cmd) {
    if (!cmd.args.empty()) return {false, false, cmd.word + " takes no arguments (it taps the middle of the screen)"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    if (!tapScreenMiddle(1)) return {false, false, "nothing in the middle of the screen takes a tap"};
    return {};
}

Console::Result Console::link(const ConsoleCommand& cmd) {
    if (cmd.args.size() != 1) return {false, false, "link N: the number of the link shown under the page"};
    char* end = nullptr;
    const unsigned long number = std::strtoul(cmd.args[0].c_str(), &end, 10);
    if (!end || *end != '\0' || cmd.args[0].empty()) return {false, false, "link N: N is a number"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    std::string why;
    if (!tapWebLink(driver_, number, &why)) return {false, false, why};
    return {};
}

Console::Result Console::tap(const ConsoleCommand& cmd) {
    if (cmd.args.empty()) return {false, false, "tap what? tap N, tap S.R, tap TITLE or tap #TAG"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    const std::string target = cmd.joinedArgs();
    if (isRowNumber(target)) {
        if (!driver_.table()) return {false, false, "there are no rows on the screen"};
        auto ip = rowOf(target);
        if (!ip) return {false, false, "there is no row " + target};
        if (!driver_.tapRow(ip->section, ip->row)) return {false, false, "row " + target + " did not take the tap"};
        return {};
    }
    if (isTag(target)) {
        int64_t tag = std::strtoll(target.c_str() + 1, nullptr, 10);
        if (driver_.tapBarItemWithTag(tag) || driver_.tapButtonWithTag(tag)) return {};
        return {false, false, "nothing tagged " + target + " takes a tap"};
    }
    if (driver_.tapBarItem(target) || driver_.tapButton(target) || driver_.tapRowWithText(target)) return {};
    if (target == "Cancel" && driver_.tapSearchBarCancel()) return {};  // the search bar's own button
    // A tile of a grid, by the name under it: the finger lands on the tile's picture.
    for (auto& v : driver_.findViews([&](View& v) {
             auto label = dynamic_cast<Label*>(&v);
             return label && label->text() == target && label->superview() &&
                    label->superview()->className() == "Tile";
         }))
        if (auto tile = v->superview(); tile && driver_.tapView(tile)) return {};
    // A tile that shows a picture only (a photo-library item), by the name the screen shows for it.
    if (auto tile = tileShowing(driver_, target); tile && driver_.tapView(tile)) return {};
    return {false, false, "nothing titled " + quotedText(target) + " takes a tap"};
}

Console::Result Console::detail(const ConsoleCommand& cmd) {
    if (cmd.args.empty()) return {false, false, "detail N or detail S.R"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    const std::string target = cmd.joinedArgs();
    auto ip = rowOf(target);
    if (!ip) return {false, false, "there is no row " + target};
    if (!driver_.tapAccessory(ip->section, ip->row)) return {false, false, "row " + target + " has no detail button"};
    return {};
}

Console::Result Console::type(const ConsoleCommand& cmd) {
    if (cmd.args.empty()) return {false, false, "type what? type TEXT or type FIELD TEXT"};
    // An alert's own fields take text while it is up; the screen behind it does not.
    const std::string why = blockedBy();
    const bool alertUp = driver_.topAlert() != nullptr;
    if (!why.empty() && !alertUp) return {false, false, why};
    // The text view that has the keyboard takes everything typed, blanks included.
    if (!alertUp) {
        auto field = driver_.fieldForTyping();
        auto text = driver_.textViewForTyping();
        if (typesIntoTextView(text.get(), field.get())) {
            if (!driver_.typeIntoTextView(text, cmd.joinedArgs())) return {false, false, "the text view did not take the text"};
            return {};
        }
    }
    if (cmd.args.size() == 1) {
        auto field = driver_.fieldForTyping();
        if (!field && !alertUp) {
            if (auto bar = driver_.searchBarForTyping()) {
                if (driver_.typeIntoSearchBar(bar, cmd.args[0])) return {};
                return {false, false, "the search bar did not take the text"};
            }
        }
        if (!field) {
            if (alertUp) return {false, false, why};
            return {false, false, "which field? type FIELD TEXT (FIELD: its placeholder or #TAG)"};
        }
        if (!driver_.typeIntoField(field, cmd.args[0])) return {false, false, "the field did not take the text"};
        return {};
    }
    const std::string& field = cmd.args[0];
    const std::string text = cmd.joinedArgs(1);
    if (isTag(field)) {
        if (driver_.typeIntoTag(std::strtoll(field.c_str() + 1, nullptr, 10), text)) return {};
        return {false, false, "there is no field " + field};
    }
    if (driver_.typeInto(field, text)) return {};
    return {false, false, "there is no field " + quotedText(field)};
}

Console::Result Console::alert(const ConsoleCommand& cmd) {
    if (Application::shared().applicationState() == ApplicationState::Background)
        return {false, false, "the application is in the background (foreground returns to it)"};
    auto a = driver_.topAlert();
    if (!a) return {false, false, "there is no alert"};
    if (cmd.args.empty()) return {false, false, "alert BUTTON [TEXT...]; the buttons are " + buttonList(*a)};
    const size_t texts = cmd.args.size() - 1;
    if (texts > a->textFields().size())
        return {false, false, "the alert has " + std::to_string(a->textFields().size()) + " field(s)"};
    const std::string& button = cmd.args[0];
    std::optional<int64_t> index;
    if (allDigits(button)) {
        int64_t i = toNumber(button) - 1;
        if (i >= 0 && i < a->numberOfButtons()) index = i;
    } else {
        index = a->indexOfButton(button);
    }
    if (!index) return {false, false, "there is no button " + button + "; the buttons are " + buttonList(*a)};
    for (size_t i = 0; i < texts; ++i)
        if (!driver_.typeIntoAlert(i, cmd.args[i + 1])) return {false, false, "the alert's field did not take the text"};
    if (!driver_.answerAlert(*index)) return {false, false, "the alert did not take the answer"};
    return {};
}

std::shared_ptr<TextView> Console::editedTextView(std::string* why) const {
    if (auto b = blockedBy(); !b.empty()) {
        *why = b;
        return nullptr;
    }
    auto view = driver_.textViewForTyping();
    if (!view) *why = "there is no text view to edit here";
    return view;
}

namespace {
// "L:C" (both from 1) as a place in the text view; none when it is no such place.
std::optional<uint64_t> placeOf(TextView& view, const std::string& word) {
    const size_t colon = word.find(':');
    if (colon == std::string::npos || !allDigits(word.substr(0, colon)) || !allDigits(word.substr(colon + 1)))
        return std::nullopt;
    const int64_t line = toNumber(word.substr(0, colon)) - 1, column = toNumber(word.substr(colon + 1)) - 1;
    if (line < 0 || column < 0 || size_t(line) >= view.lineCount()) return std::nullopt;
    const uint64_t start = view.lineStart(size_t(line));
    const uint64_t end = size_t(line) + 1 < view.lineCount() ? view.lineStart(size_t(line) + 1) - 1 : view.length();
    // Columns count characters: a character outside the basic plane takes two units.
    uint64_t at = start;
    const auto& t = view.string();
    for (int64_t c = 0; c < column; ++c) {
        if (at >= end) return std::nullopt;
        at += (at + 1 < end && t[at] >= 0xD800 && t[at] <= 0xDBFF) ? 2 : 1;
    }
    return at;
}
}  // namespace

Console::Result Console::select(const ConsoleCommand& cmd) {
    std::string why;
    auto view = editedTextView(&why);
    if (!view) return {false, false, why};
    if (cmd.args.size() == 1 && lower(cmd.args[0]) == "all") {
        if (!driver_.selectText(view, {0, view->length()})) return {false, false, "the text view took no selection"};
        return {};
    }
    if (cmd.args.empty() || cmd.args.size() > 2) return {false, false, "select L:C [L:C] or select all"};
    auto from = placeOf(*view, cmd.args[0]);
    auto to = cmd.args.size() == 2 ? placeOf(*view, cmd.args[1]) : from;
    if (!from || !to) return {false, false, "there is no such place in the text (L:C counts lines and columns from 1)"};
    const uint64_t a = std::min(*from, *to), b = std::max(*from, *to);
    if (!driver_.selectText(view, {a, b - a})) return {false, false, "the text view took no selection"};
    return {};
}

Console::Result Console::deleteText(const ConsoleCommand& cmd) {
    std::string why;
    auto view = editedTextView(&why);
    if (!view) return {false, false, why};
    int count = 1;
    if (cmd.args.size() > 1 || (cmd.args.size() == 1 && !allDigits(cmd.args[0])))
        return {false, false, "delete [N]"};
    if (cmd.args.size() == 1) count = static_cast<int>(std::min<int64_t>(toNumber(cmd.args[0]), 100000));
    if (!view->isFirstResponder() || !view->isEditable()) return {false, false, "the text view is not being edited"};
    if (!driver_.deleteBackward(view, count)) return {false, false, "there is nothing to delete before the caret"};
    return {};
}

Console::Result Console::undoRedo(const ConsoleCommand& cmd) {
    if (!cmd.args.empty()) return {false, false, cmd.word + " takes no arguments"};
    std::string why;
    auto view = editedTextView(&why);
    if (!view) return {false, false, why};
    if (!view->isFirstResponder()) return {false, false, "the text view is not being edited"};
    const bool ok = cmd.name == "undo" ? driver_.undoTyping(view) : driver_.redoTyping(view);
    if (!ok) return {false, false, "there is nothing to " + cmd.name};
    return {};
}

Console::Found<View> Console::gestureTarget(const std::string& target) const {
    std::shared_ptr<View> view;
    if (target.empty()) {
        if (auto vc = driver_.topViewController()) view = vc->view();
    } else if (isTag(target)) {
        const int64_t tag = std::strtoll(target.c_str() + 1, nullptr, 10);
        view = driver_.findReachableView([&](View& v) { return v.tag() == tag; });
    } else if (auto ip = rowOf(target)) {
        auto t = driver_.table();
        t->scrollToRowAtIndexPath(*ip, ScrollPosition::None, false);
        view = t->cellForRowAtIndexPath(*ip);
    } else {
        view = driver_.findReachableView([&](View& v) {
            if (auto b = dynamic_cast<Button*>(&v)) return b->currentTitle() == target;
            auto item = dynamic_cast<BarItemView*>(&v);
            return item && item->item()->title() == target;
        });
    }
    const std::string named = target.empty() ? "the screen" : isTag(target) ? target : quotedText(target);
    if (!view) return {nullptr, "there is nothing at " + named};
    if (!driver_.isReachable(*view)) return {nullptr, "a finger cannot reach " + named};
    return {view, {}};
}

namespace {
std::optional<double> numberOf(const std::string& word) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (word.empty() || end == word.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}
}  // namespace

Console::Result Console::hold(const ConsoleCommand& cmd) {
    if (cmd.args.empty()) return {false, false, "hold what? hold N, hold S.R or hold TEXT"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    std::vector<std::string> args = cmd.args;
    double seconds = 0;  // just long enough for the long presses under the finger
    if (args.size() > 1)
        if (auto v = numberOf(args.back())) {
            if (*v <= 0 || *v > 60) return {false, false, "hold for 0 to 60 seconds"};
            seconds = *v;
            args.pop_back();
        }
    const std::string target = ConsoleCommand{cmd.name, cmd.word, args}.joinedArgs();
    if (auto ip = rowOf(target)) {
        if (driver_.longPressRow(ip->section, ip->row, seconds)) return {};
        return {false, false,
                "row " + target + " took no long press (it has none, or the list changed under the finger)"};
    }
    if (isRowNumber(target)) return {false, false, "there is no row " + target};
    if (isTag(target)) {
        auto [view, error] = gestureTarget(target);
        if (!view) return {false, false, error};
        if (driver_.longPress(view, seconds)) return {};
        return {false, false, target + " does not answer a long press"};
    }
    // A button with that title (a key of a keyboard's bar, swiped into view when it lies beyond).
    if (driver_.longPressButton(target, seconds)) return {};
    // Anything else that shows the text (a label; for a tile of a grid, the name under it: the
    // finger lands on the tile's picture).
    for (auto& v : driver_.findViews([&](View& v) {
             auto label = dynamic_cast<Label*>(&v);
             return label && label->text() == target;
         })) {
        auto parent = v->superview();
        if (driver_.longPress(parent && parent->className() == "Tile" ? parent : v, seconds)) return {};
    }
    if (auto tile = tileShowing(driver_, target); tile && driver_.longPress(tile, seconds)) return {};
    return {false, false, "nothing showing " + quotedText(target) + " answers a long press"};
}

Console::Result Console::pinch(const ConsoleCommand& cmd) {
    if (cmd.args.empty()) return {false, false, "pinch SCALE or pinch TARGET SCALE"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    auto scale = numberOf(cmd.args.back());
    if (!scale || *scale <= 0.05 || *scale > 20) return {false, false, "pinch to what scale? " + cmd.args.back() + " (0.05 to 20)"};
    auto [view, error] = gestureTarget(ConsoleCommand{cmd.name, cmd.word, {cmd.args.begin(), cmd.args.end() - 1}}.joinedArgs());
    if (!view) return {false, false, error};
    if (!driver_.pinch(view, *scale)) return {false, false, "the fingers did not both land there"};
    return {};
}

Console::Result Console::swipe(const ConsoleCommand& cmd) {
    if (cmd.args.empty()) return {false, false, "swipe what? swipe N, swipe S.R or swipe TEXT"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    const std::string way = lower(cmd.args.back());
    std::optional<SwipeDirection> direction;
    if (way == "left") direction = SwipeLeft;
    else if (way == "right") direction = SwipeRight;
    else if (way == "up") direction = SwipeUp;
    else if (way == "down") direction = SwipeDown;
    if (!direction) {
        // A row alone: swiped to its Delete button.
        const std::string target = cmd.joinedArgs();
        auto ip = rowOf(target);
        if (!ip) return {false, false, "there is no row " + target};
        if (!driver_.swipeRow(ip->section, ip->row)) return {false, false, "row " + target + " cannot be deleted by a swipe"};
        return {};
    }
    auto [view, error] = gestureTarget(ConsoleCommand{cmd.name, cmd.word, {cmd.args.begin(), cmd.args.end() - 1}}.joinedArgs());
    if (!view) return {false, false, error};
    if (!driver_.swipe(view, *direction)) return {false, false, "the finger did not land there"};
    return {};
}

Console::Result Console::pan(const ConsoleCommand& cmd) {
    if (cmd.args.size() < 2) return {false, false, "pan DX DY or pan TARGET DX DY"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    auto dx = numberOf(cmd.args[cmd.args.size() - 2]), dy = numberOf(cmd.args.back());
    if (!dx || !dy || std::abs(*dx) > 10000 || std::abs(*dy) > 10000) return {false, false, "pan by how many points? DX DY"};
    auto [view, error] = gestureTarget(ConsoleCommand{cmd.name, cmd.word, {cmd.args.begin(), cmd.args.end() - 2}}.joinedArgs());
    if (!view) return {false, false, error};
    if (!driver_.pan(view, {*dx, *dy})) return {false, false, "the finger did not land there"};
    return {};
}

Console::Result Console::back(const ConsoleCommand& cmd) {
    if (!cmd.args.empty()) return {false, false, cmd.word + " takes no arguments"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    if (!driver_.back()) return {false, false, "there is no back button"};
    return {};
}

Console::Result Console::tab(const ConsoleCommand& cmd) {
    if (cmd.args.empty()) return {false, false, "tab N or tab TITLE"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    const auto titles = driver_.tabTitles();
    if (titles.empty()) return {false, false, "there is no tab bar"};
    const std::string target = cmd.joinedArgs();
    std::optional<int64_t> index;
    if (allDigits(target)) {
        int64_t i = toNumber(target) - 1;
        if (i >= 0 && i < int64_t(titles.size())) index = i;
    } else {
        for (size_t i = 0; i < titles.size() && !index; ++i)
            if (lower(titles[i]) == lower(target)) index = int64_t(i);
    }
    if (!index) return {false, false, "there is no tab " + target};
    if (!driver_.tapTab(*index)) return {false, false, "tab " + target + " did not take the tap"};
    return {};
}

template <class T>
Console::Found<T> Console::control(const std::string& target, const char* kind) const {
    auto isT = [](View& v) { return dynamic_cast<T*>(&v) != nullptr; };
    std::vector<std::shared_ptr<T>> found;
    auto keep = [&](const std::vector<std::shared_ptr<View>>& views) {
        for (auto& v : views)
            if (driver_.isReachable(*v)) found.push_back(std::static_pointer_cast<T>(v));
    };
    if (target.empty()) {
        keep(driver_.findViews(isT));
        if (found.size() == 1) return {found.front(), {}};
        return {nullptr, found.empty() ? std::string("there is no ") + kind + " on the screen"
                                       : std::string("which ") + kind + "? name its row or #TAG"};
    }
    if (isTag(target)) {
        const int64_t tag = std::strtoll(target.c_str() + 1, nullptr, 10);
        keep(driver_.findViews([&](View& v) { return isT(v) && v.tag() == tag; }));
    } else if (auto ip = rowOf(target)) {
        auto t = driver_.table();
        t->scrollToRowAtIndexPath(*ip, ScrollPosition::None, false);
        if (auto cell = t->cellForRowAtIndexPath(*ip))
            keep(driver_.findViews([&](View& v) { return isT(v) && v.isDescendantOfView(cell.get()); }));
    }
    if (found.empty()) return {nullptr, std::string("there is no ") + kind + " at " + target};
    return {found.front(), {}};
}

Console::Result Console::switchControl(const ConsoleCommand& cmd) {
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    std::vector<std::string> args = cmd.args;
    std::optional<bool> on;
    if (!args.empty() && (lower(args.back()) == "on" || lower(args.back()) == "off")) {
        on = lower(args.back()) == "on";
        args.pop_back();
    }
    ConsoleCommand rest{cmd.name, cmd.word, args};
    auto [sw, error] = control<Switch>(rest.joinedArgs(), "switch");
    if (!sw) return {false, false, error};
    if (!driver_.setSwitch(sw, on)) return {false, false, "the switch did not take the tap"};
    return {};
}

Console::Result Console::slide(const ConsoleCommand& cmd) {
    if (cmd.args.empty()) return {false, false, "slide VALUE or slide TARGET VALUE"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    char* end = nullptr;
    const std::string& arg = cmd.args.back();
    double value = std::strtod(arg.c_str(), &end);
    if (end == arg.c_str() || *end != '\0' || !std::isfinite(value)) return {false, false, "slide to what value? " + arg};
    auto [slider, error] = control<Slider>(ConsoleCommand{cmd.name, cmd.word, {cmd.args.begin(), cmd.args.end() - 1}}.joinedArgs(), "slider");
    if (!slider) return {false, false, error};
    if (!driver_.slide(slider, value)) return {false, false, "the slider did not take the drag"};
    return {};
}

Console::Result Console::segment(const ConsoleCommand& cmd) {
    if (cmd.args.empty()) return {false, false, "segment SEGMENT or segment TARGET SEGMENT"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    const std::string& which = cmd.args.back();
    auto [control, error] = this->control<SegmentedControl>(
        ConsoleCommand{cmd.name, cmd.word, {cmd.args.begin(), cmd.args.end() - 1}}.joinedArgs(), "segmented control");
    if (!control) return {false, false, error};
    std::optional<size_t> index;
    const auto& items = control->items();
    for (size_t i = 0; i < items.size() && !index; ++i)
        if (items[i] == which) index = i;
    if (!index && allDigits(which) && toNumber(which) >= 1 && size_t(toNumber(which)) <= items.size())
        index = size_t(toNumber(which) - 1);
    if (!index) return {false, false, "there is no segment " + which};
    if (!driver_.tapSegment(control, *index)) return {false, false, "the segment did not take the tap"};
    return {};
}

Console::Result Console::pick(const ConsoleCommand& cmd) {
    if (cmd.args.empty() || cmd.args.size() > 2) return {false, false, "pick ROW or pick ROW WHEEL"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    auto [picker, error] = control<PickerView>("", "picker");
    if (!picker) return {false, false, error};
    int64_t component = 0;
    if (cmd.args.size() == 2) {
        if (!allDigits(cmd.args[1]) || toNumber(cmd.args[1]) < 1 || toNumber(cmd.args[1]) > picker->numberOfComponents())
            return {false, false, "there is no wheel " + cmd.args[1]};
        component = toNumber(cmd.args[1]) - 1;
    }
    const std::string& which = cmd.args[0];
    std::optional<int64_t> row;
    for (int64_t r = 0; r < picker->numberOfRowsInComponent(component) && !row; ++r)
        if (picker->titleForRow(r, component) == which) row = r;
    if (!row && allDigits(which) && toNumber(which) >= 1 && toNumber(which) <= picker->numberOfRowsInComponent(component))
        row = toNumber(which) - 1;
    if (!row) return {false, false, "the wheel has no row " + which};
    if (!driver_.pick(picker, component, *row)) return {false, false, "the picker did not take the drag"};
    return {};
}

Console::Result Console::lifeCycle(const ConsoleCommand& cmd) {
    if (!cmd.args.empty()) return {false, false, cmd.word + " takes no arguments"};
    auto& app = Application::shared();
    const bool inBackground = app.applicationState() == ApplicationState::Background;
    if (cmd.name == "background") {
        if (inBackground) return {false, false, "the application is already in the background"};
        app.enterBackground();
    } else {
        if (!inBackground) return {false, false, "the application is not in the background"};
        app.enterForeground();
    }
    return {};
}

Console::Result Console::pressReturn(const ConsoleCommand& cmd) {
    if (!cmd.args.empty()) return {false, false, "return takes no arguments"};
    const std::string why = blockedBy();
    if (!why.empty()) return {false, false, why};
    auto field = driver_.fieldForTyping();
    if (!field || !field->isFirstResponder()) return {false, false, "no field is being edited"};
    field->pressReturn();
    return {};
}

Console::Result Console::pasteboard(const ConsoleCommand& cmd) {
    auto& board = Pasteboard::general();
    const std::string what = cmd.args.empty() ? std::string() : cmd.args[0];
    if (what.empty()) {
        std::string text = board.string() ? "text " + quotedText(*board.string()) : "no text";
        text += ", " + std::to_string(board.images().size() + (board.image().isNull() ? 0 : 1)) + " picture(s)";
        return {true, false, "pasteboard: " + text};
    }
    if (what == "clear") {
        board.clear();
        return {true, false, "pasteboard: empty"};
    }
    if (what == "text" && cmd.args.size() > 1) {
        board.setImages({});
        board.setImage(platform::Image());
        board.setString(cmd.joinedArgs(1));
        return {true, false, "pasteboard: text " + quotedText(cmd.joinedArgs(1))};
    }
    if (what == "picture" && cmd.args.size() > 1) {
        const fs::path source = cmd.joinedArgs(1);
        std::ifstream in(source, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        if (!in.good() && !in.eof()) return {false, false, "cannot read " + source.string()};
        if (bytes.empty() || platform::Image::withData(bytes).isNull())
            return {false, false, source.string() + " is not a picture"};
        board.setString("");
        board.setImage(platform::Image());
        board.setImages({Pasteboard::Item{platform::Image(), std::move(bytes)}});
        return {true, false, "pasteboard: the picture " + source.filename().string()};
    }
    return {false, false, "pasteboard text TEXT | pasteboard picture FILE | pasteboard clear"};
}

Console::Result Console::openIn(const ConsoleCommand& cmd) {
    if (cmd.args.empty()) return {false, false, "open PATH"};
    if (!Container::isOpen()) return {false, false, "the application has no Documents folder"};
    const fs::path source = cmd.joinedArgs();
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return {false, false, "there is no file " + source.string()};
    // The platform copies a handed-over file into Documents/Inbox under a name not yet taken.
    const fs::path inbox = Container::documents() / "Inbox";
    fs::create_directories(inbox, ec);
    const std::string stem = source.stem().string(), ext = source.extension().string();
    fs::path dest;
    bool copied = false;
    for (int n = 0; n < 1000 && !copied; ++n) {
        dest = inbox / (n == 0 ? source.filename().string() : stem + "-" + std::to_string(n) + ext);
        if (fs::exists(fs::symlink_status(dest, ec))) continue;
        copied = fs::copy_file(source, dest, fs::copy_options::none, ec);
        if (ec && ec != std::errc::file_exists) return {false, false, "cannot copy " + source.string() + ": " + ec.message()};
    }
    if (!copied) return {false, false, "Documents/Inbox has no free name for " + source.filename().string()};
    const std::string url = URL::fileURLWithPath(dest.string()).absoluteString();
    // Handing a file over brings the application to the front first, as the platform does.
    auto& app = Application::shared();
    if (app.applicationState() == ApplicationState::Background) app.enterForeground();
    bool accepted = app.handleOpenURL(url, kOpenInSource);
    PZ_LOG("Console", __func__, "url={} accepted={}", url, accepted);
    return {true, true, "Open-in: Documents/Inbox/" + dest.filename().string() + (accepted ? " accepted" : " refused")};
}

Console::Result Console::wait(const ConsoleCommand& cmd) {
    if (!cmd.args.empty()) {
        const std::string form = lower(cmd.args[0]);
        if (form == "for" || form == "gone" || form == "idle") return waitUntil(cmd, form);
    }
    if (cmd.args.size() != 1) return {false, false, kWaitForms};
    auto seconds = numberOf(cmd.args[0]);
    if (!seconds || *seconds < 0 || *seconds > kMaxWaitSeconds)
        return {false, false, "wait takes seconds from 0 to " + std::to_string(int(kMaxWaitSeconds))};
    if (RunLoop::isVirtualClock()) {
        driver_.advance(*seconds);
        return {};
    }
    // On the real clock the loop keeps running while the console's input rests until the timer.
    startWait(nullptr, *seconds, nullptr);
    return {true, false, {}};
}

Console::Result Console::waitUntil(const ConsoleCommand& cmd, const std::string& form) {
    std::vector<std::string> words(cmd.args.begin() + 1, cmd.args.end());
    const bool idle = form == "idle";
    // A last word that reads as a number is the deadline (a text ending in a number is quoted).
    double seconds = kWaitDeadlineSeconds;
    if (words.size() > (idle ? 0u : 1u)) {
        if (auto s = numberOf(words.back())) {
            if (*s <= 0 || *s > kMaxWaitSeconds)
                return {false, false,
                        "wait up to how long? from 0 to " + std::to_string(int(kMaxWaitSeconds)) + " seconds"};
            seconds = *s;
            words.pop_back();
        }
    }
    const std::string text = ConsoleCommand{cmd.name, cmd.word, words}.joinedArgs();
    std::function<bool()> done;
    std::function<std::string()> failure;
    if (idle) {
        if (!words.empty()) return {false, false, "wait idle [SECONDS]"};
        done = [this] { return isIdle(); };
        failure = [this, seconds] {
            std::string why;
            isIdle(&why);
            return "the application was still busy after " + secondsText(seconds) + ": " + why;
        };
    } else {
        if (text.empty()) return {false, false, "wait " + form + " what? wait " + form + " TEXT [SECONDS]"};
        const bool gone = form == "gone";
        done = [this, text, gone] { return (screenText().find(text) == std::string::npos) == gone; };
        failure = [text, gone, seconds] {
            return (gone ? "the screen still showed " : "the screen did not show ") + quotedText(text) +
                   (gone ? " after " : " within ") + secondsText(seconds);
        };
    }

    if (RunLoop::isVirtualClock()) {
        if (runVirtualClockUntil(done, seconds)) return {};
        return {false, false, failure()};
    }
    if (done()) return {};
    startWait(std::move(done), seconds, std::move(failure));
    return {true, false, {}};
}

bool Console::isIdle(std::string* why) {
    auto& loop = RunLoop::main();
    loop.pump();
    auto busy = [why](std::string what) {
        if (why) *why = std::move(what);
        return false;
    };
    // A job hands its results to the main loop before it ends: once none runs, what they handed
    // over is queued, and a turn that finds nothing ready has run it all.
    if (const size_t jobs = Thread::runningCount()) return busy(std::to_string(jobs) + " background job(s) running");
    if (Animation::pendingCount() > 0) return busy("an animation is running");
    if (LocalAuthentication::pendingReplies() > 0) return busy("a Touch ID reply is on its way");
    if (loop.pump() > 0 || Thread::runningCount() > 0) return busy("the main loop still had work");
    return true;
}

Console::Result Console::touchID(const ConsoleCommand& cmd) {
    if (!cmd.args.empty()) return {false, false, cmd.word + " takes no arguments"};
    if (!touchID_) return {false, false, "there is no Touch ID question"};
    auto answer = std::move(touchID_->answer);
    touchID_.reset();
    answer(cmd.name[0] == 'y');
    return {};
}

}  // namespace platform::ui
