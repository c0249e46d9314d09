#include "platform/console/Console.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/auth/LocalAuthentication.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Animation.h"
#include "platform/ui/controllers/Application.h"
#include "platform/console/ConsoleCommand.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/TextField.h"

namespace fs = std::filesystem;

namespace platform::ui {

namespace {
// The longest command line kept; anything longer is dropped with an error.
constexpr size_t kMaxLineBytes = 64 * 1024;
// The longest `wait`, so that a typo does not park the console for days.
constexpr double kMaxWaitSeconds = 3600;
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
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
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
    return "Commands (N is a row's number as shown, S.R a section and row; words with blanks go in \"quotes\"):\n"
           "  tap N | tap S.R          tap a row\n"
           "  tap TITLE | tap #TAG     tap a bar item or button by title or tag (else a row by its text)\n"
           "  type TEXT                type into the field being edited\n"
           "  type FIELD TEXT          type into the field with that placeholder (or #TAG)\n"
           "  alert BUTTON [TEXT...]   answer the alert or sheet on top: button by number (1 is the first)\n"
           "                           or title; the TEXTs fill its fields first\n"
           "  back                     tap the back button\n"
           "  tab N | tab TITLE        select a tab\n"
           "  background | foreground  leave the application, and return to it\n"
           "  open PATH                hand a file over to the application (Open-in; brings it to the front)\n"
           "  wait SECONDS             let the application run, then show the screen\n"
           "  y | n                    answer the Touch ID question\n"
           "  screen                   show the screen again\n"
           "  help                     this list\n"
           "  quit                     end the session\n"
           "Lines starting with # are comments.\n";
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
    waiting_ = false;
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
    if (input_.size() > kMaxLineBytes && input_.find('\n') == std::string::npos) {
        input_.clear();
        output_("error: the line is too long\n");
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
    if (!running_ || executing_ || waiting_) return;
    size_t nl = input_.find('\n');
    if (nl == std::string::npos) {
        if (!eof_) return;
        std::string rest = std::move(input_);
        input_.clear();
        if (!rest.empty()) execute(rest);
        if (running_ && !waiting_) {
            if (options_.prompt) output_("\n");  // Ctrl-D leaves the cursor after the prompt
            end();
        }
        return;
    }
    std::string line = input_.substr(0, nl);
    input_.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    execute(line);
    if (!running_ || waiting_) return;
    if (eof_ || input_.find('\n') != std::string::npos) scheduleInput();
    else writePrompt();
}

bool Console::execute(const std::string& line) {
    std::string error;
    auto cmd = ConsoleCommand::parse(line, &error);
    if (options_.echo && line.find_first_not_of(" \t") != std::string::npos) output_("> " + line + "\n");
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
    if (!waiting_) attach();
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
    if (touchID_) dump += "TouchID \"" + touchID_->reason + "\" (y/n)\n";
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
    if (!running_ || executing_ || waiting_) return;
    if (screenText() == lastScreen_) return;
    if (options_.prompt) output_("\n");
    writeScreen();
    writePrompt();
}

void Console::endWait() {
    waitTimer_.reset();
    if (!waiting_) return;
    waiting_ = false;
    settle();
    writeScreen();
    attach();
    if (eof_ || input_.find('\n') != std::string::npos) scheduleInput();
    else writePrompt();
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

Console::Result Console::run(const ConsoleCommand& cmd) {
    const std::string& c = cmd.name;
    auto fail = [](std::string message) { return Result{false, false, std::move(message)}; };
    auto noArgs = [&]() -> std::optional<Result> {
        if (cmd.args.empty()) return std::nullopt;
        return fail(c + " takes no arguments");
    };
    auto touch = [&](bool done, std::string failure) { return done ? Result{} : fail(std::move(failure)); };

    if (c == "help" || c == "?") return Result{true, false, helpText()};
    if (c == "screen") return noArgs().value_or(Result{});
    if (c == "quit" || c == "exit") {
        end();
        return Result{true, false, {}};
    }
    if (c == "tap") return tap(cmd);
    if (c == "type") return type(cmd);
    if (c == "alert") return alert(cmd);
    if (c == "tab") return tab(cmd);
    if (c == "open") return openIn(cmd);
    if (c == "wait") return wait(cmd);
    if (c == "y" || c == "yes" || c == "n" || c == "no") {
        if (auto r = noArgs()) return *r;
        return answerTouchID(c[0] == 'y');
    }
    if (c == "back") {
        if (auto r = noArgs()) return *r;
        if (auto why = blockedBy(); !why.empty()) return fail(why);
        return touch(driver_.back(), "there is no back button");
    }
    if (c == "background" || c == "foreground") {
        if (auto r = noArgs()) return *r;
        auto& app = Application::shared();
        bool inBackground = app.applicationState() == ApplicationState::Background;
        if (c == "background") {
            if (inBackground) return fail("the application is already in the background");
            app.enterBackground();
        } else {
            if (!inBackground) return fail("the application is not in the background");
            app.enterForeground();
        }
        return Result{};
    }
    return fail("unknown command \"" + c + "\" (help lists the commands)");
}

Console::Result Console::tap(const ConsoleCommand& cmd) {
    if (cmd.args.empty()) return {false, false, "tap what? tap N, tap S.R, tap TITLE or tap #TAG"};
    if (auto why = blockedBy(); !why.empty()) return {false, false, why};
    const std::string target = cmd.joinedArgs();

    // A row: "3" counts through all sections, "2.1" is section 2, row 1.
    size_t dot = target.find('.');
    std::string_view first = std::string_view(target).substr(0, dot);
    std::string_view second = dot == std::string::npos ? std::string_view() : std::string_view(target).substr(dot + 1);
    if (allDigits(first) && (dot == std::string::npos || allDigits(second))) {
        auto t = driver_.table();
        if (!t) return {false, false, "there are no rows on the screen"};
        std::optional<IndexPath> ip;
        if (dot != std::string::npos) {
            int64_t s = toNumber(first) - 1, r = toNumber(second) - 1;
            if (s >= 0 && s < t->numberOfSections() && r >= 0 && r < t->numberOfRowsInSection(s)) ip = IndexPath{s, r};
        } else {
            int64_t n = toNumber(first) - 1;
            for (int64_t s = 0; n >= 0 && s < t->numberOfSections() && !ip; ++s) {
                int64_t rows = t->numberOfRowsInSection(s);
                if (n < rows) ip = IndexPath{s, n};
                else n -= rows;
            }
        }
        if (!ip) return {false, false, "there is no row " + target};
        if (!driver_.tapRow(ip->section, ip->row)) return {false, false, "row " + target + " did not take the tap"};
        return {};
    }
    if (target.size() > 1 && target[0] == '#' &&
        (allDigits(target.substr(1)) || (target[1] == '-' && allDigits(target.substr(2))))) {
        int64_t tag = std::strtoll(target.c_str() + 1, nullptr, 10);
        if (driver_.tapBarItemWithTag(tag) || driver_.tapButtonWithTag(tag)) return {};
        return {false, false, "nothing tagged " + target + " takes a tap"};
    }
    if (driver_.tapBarItem(target) || driver_.tapButton(target) || driver_.tapRowWithText(target)) return {};
    return {false, false, "nothing titled \"" + target + "\" takes a tap"};
}

Console::Result Console::type(const ConsoleCommand& cmd) {
    if (cmd.args.empty()) return {false, false, "type what? type TEXT or type FIELD TEXT"};
    // An alert's own fields take text while it is up; the screen behind it does not.
    const std::string why = blockedBy();
    const bool alertUp = driver_.topAlert() != nullptr;
    if (!why.empty() && !alertUp) return {false, false, why};
    if (cmd.args.size() == 1) {
        auto field = driver_.fieldForTyping();
        if (!field) {
            if (alertUp) return {false, false, why};
            return {false, false, "which field? type FIELD TEXT (FIELD: its placeholder or #TAG)"};
        }
        if (!driver_.typeIntoField(field, cmd.args[0])) return {false, false, "the field did not take the text"};
        return {};
    }
    const std::string& field = cmd.args[0];
    const std::string text = cmd.joinedArgs(1);
    if (field.size() > 1 && field[0] == '#' && (allDigits(field.substr(1)) || (field[1] == '-' && allDigits(field.substr(2))))) {
        if (driver_.typeIntoTag(std::strtoll(field.c_str() + 1, nullptr, 10), text)) return {};
        return {false, false, "there is no field " + field};
    }
    if (driver_.typeInto(field, text)) return {};
    return {false, false, "there is no field \"" + field + "\""};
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
    for (size_t i = 0; i < texts; ++i) driver_.typeIntoAlert(i, cmd.args[i + 1]);
    if (!driver_.answerAlert(*index)) return {false, false, "the alert did not take the answer"};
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
    if (cmd.args.size() != 1) return {false, false, "wait SECONDS"};
    char* end = nullptr;
    const std::string& arg = cmd.args[0];
    double seconds = std::strtod(arg.c_str(), &end);
    if (end == arg.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > kMaxWaitSeconds)
        return {false, false, "wait takes seconds from 0 to " + std::to_string(int(kMaxWaitSeconds))};
    if (RunLoop::isVirtualClock()) {
        driver_.advance(seconds);
        return {};
    }
    // On the real clock the loop keeps running while the console's input rests until the timer.
    waiting_ = true;
    detach();
    std::weak_ptr<Console> weak = weak_from_this();
    waitTimer_ = RunLoop::main().addTimer(seconds, false, [weak] {
        if (auto self = weak.lock()) self->endWait();
    });
    return {true, false, {}};
}

Console::Result Console::answerTouchID(bool approved) {
    if (!touchID_) return {false, false, "there is no Touch ID question"};
    auto answer = std::move(touchID_->answer);
    touchID_.reset();
    answer(approved);
    return {};
}

}  // namespace platform::ui
