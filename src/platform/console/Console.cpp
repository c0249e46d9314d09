// Console.cpp — the console's session: reading command lines, running each with its screen
// written after it, live redraws, and its start and end.
#include "platform/console/Console.h"

#include <unistd.h>

#include <cerrno>

#include "platform/auth/LocalAuthentication.h"
#include "platform/console/ConsoleCommand.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ContentLoading.h"

namespace platform::ui {

namespace {
// How long a command's effects may take to land before the screen is written anyway: its
// transitions, and (a shorter while) its other main-thread work and timers about to fire.
constexpr double kSettleSeconds = 5;
constexpr double kSettleMainSeconds = 2;
// A timer due within this is waited for (a double tap's interval, a short delay before a change).
constexpr double kSettleSoonSeconds = 0.5;

std::string tooLong() { return "a line over " + std::to_string(Console::kMaxLineBytes) + " bytes was dropped"; }
}  // namespace

ConsoleOptions ConsoleOptions::forInput(int fd) {
    ConsoleOptions o;
    bool terminal = ::isatty(fd) == 1;
    o.echo = !terminal;
    o.prompt = terminal;
    o.liveRedraw = terminal;
    o.endWhenIdle = !terminal;
    o.numberLines = !terminal;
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
        fail(tooLong(), ++linesRead_);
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
        if (!rest.empty()) {
            lineNumber_ = ++linesRead_;
            execute(rest);
            lineNumber_ = 0;
        }
        if (running_ && !wait_) {
            if (options_.prompt) output_("\n");  // Ctrl-D leaves the cursor after the prompt
            endAtEndOfInput();
        }
        return;
    }
    std::string line = input_.substr(0, nl);
    input_.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lineNumber_ = ++linesRead_;
    if (line.size() > kMaxLineBytes) fail(tooLong(), lineNumber_);
    else execute(line);
    lineNumber_ = 0;
    if (!running_ || wait_) return;
    if (eof_ || input_.find('\n') != std::string::npos) scheduleInput();
    else writePrompt();
}

bool Console::execute(const std::string& line) {
    std::string error;
    auto cmd = ConsoleCommand::parse(line, &error);
    if (options_.echo && line.find_first_not_of(" \t") != std::string::npos) output_("> " + echoOf(line) + "\n");
    if (!cmd) {
        if (!error.empty()) fail(error, lineNumber_);
        return false;
    }
    // The console's own input waits while a command runs: a command may run the loop itself.
    executing_ = true;
    detach();
    Result r = run(*cmd);
    if (r.ok && r.redraw) settle();
    executing_ = false;
    if (!r.ok) {
        fail(r.message, lineNumber_);
    } else if (!r.message.empty()) {
        output_(r.message.back() == '\n' ? r.message : r.message + "\n");
    }
    if (r.ok && r.redraw) writeScreen();
    if (!wait_) attach();
    return r.ok;
}

void Console::fail(const std::string& message, size_t line) {
    if (line > 0) failedLines_.push_back(line);
    std::string text = "error: ";
    if (line > 0 && options_.numberLines) text += "line " + std::to_string(line) + ": ";
    text += message.empty() ? std::string("the command could not be done") : message;
    if (text.back() != '\n') text += '\n';
    output_(text);
}

void Console::settle() {
    auto& loop = RunLoop::main();
    loop.pump();
    // What a touch started on the main thread lands before the screen is written, so that it
    // shows what the user would see: the work it queued, its transitions, a timer about to fire
    // (a single tap is told once no second tap came) and the content a screen it opened reads on
    // a worker. Other background jobs go on meanwhile, and `wait` waits for them.
    if (!RunLoop::isVirtualClock())
        loop.runUntil(
            [&loop] {
                if (loop.hasWorkReady() || Animation::pendingCount() > 0 || LocalAuthentication::pendingReplies() > 0 ||
                    ContentLoading::pendingCount() > 0)
                    return false;
                const auto due = loop.nextOneShotDue();
                return !due || *due > RunLoop::now() + kSettleSoonSeconds;
            },
            kSettleMainSeconds);
    // Under the virtual clock transitions end only when a test moves the clock on.
    loop.runUntil(
        [] {
            return LocalAuthentication::pendingReplies() == 0 && ContentLoading::pendingCount() == 0 &&
                   (RunLoop::isVirtualClock() || Animation::pendingCount() == 0);
        },
        kSettleSeconds);
    loop.pump();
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

}  // namespace platform::ui
