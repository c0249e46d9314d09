// Console.h — the stand-in for the touch screen: shows the key window's screen as text and takes
// short commands (tap a row or button, type, answer the alert, back, tabs, switches, sliders,
// segments, pickers, gestures, background/foreground, Open-in, quit) from a terminal, a file or a
// pipe, and waits for what a script needs to see: a time, a text on the screen or its going, or
// the application idle. A thin client of the Driver: every command is one Driver call (so it
// reaches only what a finger could) or one Application life-cycle call; the Driver finds what a
// command names. The commands are one table (commands(): names, help, arguments, reach, handler),
// from which `help` is written; the handlers live in files by family. A transcript never shows
// what is typed into a secure field. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Driver.h"

namespace platform::ui {

struct ConsoleCommand;
class TextView;

struct ConsoleOptions {
    // Write each command read before its result ("> tap 3"): a script's lines are not on screen.
    bool echo = false;
    // Write "> " while waiting for a command (a terminal).
    bool prompt = false;
    // Redraw when the run loop has changed the screen between commands. Off for scripts, whose
    // transcript then depends only on their commands (`wait` redraws at its end).
    bool liveRedraw = false;
    double redrawInterval = 0.1;
    // At the end of the input, the session ends only once the application is idle (as after
    // `wait idle`), so that the program's end does not cut short what a script's last commands
    // started; `quit` ends at once.
    bool endWhenIdle = false;
    // Errors name the line of the input they come from ("error: line 3: ..."): a script's lines
    // are not on screen, and its author looks for the one that failed.
    bool numberLines = false;

    // A terminal prompts and redraws live; a file or a pipe is a script, echoed, with its errors
    // numbered by line, whose end waits for the application to be idle.
    static ConsoleOptions forInput(int fd);
};

class Console : public std::enable_shared_from_this<Console> {
public:
    using Output = std::function<void(std::string_view)>;

    // Reads commands from `inputFd` (not closed here) and writes to `output`; drives `window`, or
    // the application's key window when none is given.
    static std::shared_ptr<Console> create(int inputFd, Output output, ConsoleOptions options = {},
                                           std::shared_ptr<Window> window = nullptr);
    // An output that writes everything to `fd`.
    static Output writerTo(int fd);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Called once when the session ends: end of input or `quit`.
    void setOnEnd(std::function<void()> onEnd) { onEnd_ = std::move(onEnd); }
    // Drives another window from now on (null: the key window).
    void setWindow(std::shared_ptr<Window> window) { driver_ = Driver(std::move(window)); }
    Driver& driver() { return driver_; }

    // Writes the first screen and starts reading; answers the Touch ID stand-in's questions while
    // running.
    void start();
    // Stops reading (a pending Touch ID question is refused); onEnd is not called.
    void stop();
    bool isRunning() const { return running_; }
    // The input lines whose command failed (an unknown command, nothing to tap, a refused action,
    // a wait past its deadline, a line too long), in order; blank lines and comments never fail.
    const std::vector<size_t>& failedLines() const { return failedLines_; }

    // Runs one command line as if it had been read and writes its result; false for a blank line,
    // an unknown command or one that could not be done.
    bool execute(const std::string& line);
    // The line as a transcript echoes it: the text meant for a secure field (or for a field that
    // cannot be found, which might be one) shown as dots. Only texts that fill fields are masked:
    // an `alert` with no alert up, or none with a secure field, reads as typed.
    std::string echoOf(const std::string& line) const;
    // The screen as shown: the driver's dump with the numbers to tap, then a Touch ID question.
    std::string screenText() const;
    static std::string helpText();
    // The longest command line run; a longer one is reported and dropped whole.
    static constexpr size_t kMaxLineBytes = 64 * 1024;

    struct Result {
        bool ok = true;
        bool redraw = true;
        std::string message;  // one line written before the screen (an error when !ok)
    };
    // What must not stand between the user and the screen for a command to act. A refused command
    // says what is in the way (the alert and its buttons, the Touch ID question, the background).
    enum class Reach {
        Anywhere,       // the console's own commands and the application's life cycle
        Foreground,     // refused while the application is in the background
        Screen,         // a touch: refused in the background, under an alert or a Touch ID question
        ScreenOrAlert,  // the same, except that an alert that is up takes it (typing into its fields)
    };
    // One command: the words that call it, the forms `help` shows with what each does, what is
    // wrong with its arguments ("" when nothing; checked first, then its reach), and the handler.
    struct Command {
        std::vector<std::string> names;
        std::vector<std::pair<std::string, std::string>> forms;
        std::string (*checkArguments)(const ConsoleCommand&);
        Reach reach;
        Result (Console::*run)(const ConsoleCommand&);
    };
    static const std::vector<Command>& commands();

private:
    Console(int inputFd, Output output, ConsoleOptions options, std::shared_ptr<Window> window);

    // The command named, checked and guarded as its table entry says (ConsoleCommands.cpp).
    Result run(const ConsoleCommand& cmd);
    // Why a touch cannot reach the screen now (the background, an alert, a Touch ID question);
    // "" if it can.
    std::string blockedBy() const;
    std::string refusal(Reach reach) const;
    static std::string buttonList(const AlertController& alert);
    // The button of `alert` that the words of an `alert` command begin with, and how many words
    // name it: the first (a number, or a title), or the first ones together when they name a
    // button of several words typed without quotes, the longest such title. None: no button.
    struct NamedButton {
        int64_t index = 0;
        size_t words = 1;
    };
    static std::optional<NamedButton> alertButtonNamed(const AlertController& alert, const ConsoleCommand& cmd);

    // Navigation (ConsoleNavigation.cpp): rows, buttons, links, alerts, back and tabs.
    Result tap(const ConsoleCommand& cmd);
    Result detail(const ConsoleCommand& cmd);
    Result link(const ConsoleCommand& cmd);
    Result alert(const ConsoleCommand& cmd);
    Result back(const ConsoleCommand& cmd);
    Result tab(const ConsoleCommand& cmd);

    // Touch (ConsoleTouch.cpp): the screen, gestures and controls.
    Result touch(const ConsoleCommand& cmd);
    Result doubleTap(const ConsoleCommand& cmd);
    Result hold(const ConsoleCommand& cmd);
    Result swipe(const ConsoleCommand& cmd);
    Result pan(const ConsoleCommand& cmd);
    Result scroll(const ConsoleCommand& cmd);
    Result pinch(const ConsoleCommand& cmd);
    Result switchControl(const ConsoleCommand& cmd);
    Result slide(const ConsoleCommand& cmd);
    Result segment(const ConsoleCommand& cmd);
    Result pick(const ConsoleCommand& cmd);

    // Text (ConsoleText.cpp): fields, text views and the keyboard.
    Result type(const ConsoleCommand& cmd);
    Result select(const ConsoleCommand& cmd);
    Result deleteText(const ConsoleCommand& cmd);
    Result undoRedo(const ConsoleCommand& cmd);
    Result pressReturn(const ConsoleCommand& cmd);
    // The text view the editing commands act on, or why there is none.
    std::shared_ptr<TextView> editedTextView(std::string* why) const;

    // The screen and the help (ConsoleScreen.cpp).
    Result screen(const ConsoleCommand& cmd);
    Result help(const ConsoleCommand& cmd);

    // Session (ConsoleSession.cpp): the application's life cycle, what other applications hand
    // over, Touch ID answers and the end.
    Result lifeCycle(const ConsoleCommand& cmd);
    Result openIn(const ConsoleCommand& cmd);
    Result pasteboard(const ConsoleCommand& cmd);
    Result touchID(const ConsoleCommand& cmd);
    Result quit(const ConsoleCommand& cmd);
    void askTouchID(const std::string& reason, std::function<void(bool)> answer);

    // Waiting (ConsoleWait.cpp).
    Result wait(const ConsoleCommand& cmd);
    // `wait for TEXT`, `wait gone TEXT` and `wait idle`: runs the application until the event, or
    // fails once the deadline has passed.
    Result waitUntil(const ConsoleCommand& cmd, const std::string& form);
    // Whether the application has nothing left to do by itself: no background job running, no
    // animation or Touch ID reply pending, and nothing ready on the main loop. It runs nothing:
    // what is ready runs on the loop's own turns, before the next look. Otherwise `why` says what
    // is still going on.
    bool isIdle(std::string* why = nullptr);
    // Waits on the real clock: input rests, and the event is looked for a few dozen times a second.
    void startWait(std::function<bool()> done, double seconds, std::function<std::string()> failure,
                   bool endsSession = false);
    // Ends a `wait` on the real clock: the screen when it was reached, else its error.
    void endWait(bool reached);
    void pollWait();
    // Under the virtual clock: moves it on in small steps until `done` holds; false when `seconds`
    // passed first.
    bool runVirtualClockUntil(const std::function<bool()>& done, double seconds);
    // The end of the input: ends the session, once the application is idle when the options ask.
    void endAtEndOfInput();

    // The session's input and output (Console.cpp).
    void attach();
    void detach();
    void onReadable();
    void processInput();
    void scheduleInput();
    // Lets what the command started land: tasks, transitions, Touch ID replies.
    void settle();
    void writeScreen();
    void writePrompt();
    // Writes the error of the command read from input line `line` (0: not from the input) and
    // counts the line as failed.
    void fail(const std::string& message, size_t line);
    void checkRedraw();
    void end();

    int fd_;
    Output output_;
    ConsoleOptions options_;
    Driver driver_;
    std::function<void()> onEnd_;
    std::optional<RunLoop::SourceId> source_;
    std::optional<RunLoop::TimerId> redrawTimer_;
    std::optional<RunLoop::TimerId> waitTimer_;
    // A `wait` on the real clock: the loop runs on while the console's input rests.
    struct PendingWait {
        std::function<bool()> done;            // none: the time itself is what is awaited
        double deadline = 0;                   // on RunLoop::now()'s clock
        std::function<std::string()> failure;  // the error when the deadline comes first
        bool endsSession = false;              // the end of input's wait: the session ends after it, without a screen
        size_t line = 0;                       // the input line of the `wait`
    };
    std::optional<PendingWait> wait_;
    std::string input_;
    std::string lastScreen_;
    size_t linesRead_ = 0;   // the input's lines taken so far
    size_t lineNumber_ = 0;  // the input line being run (0: a command not read from the input)
    std::vector<size_t> failedLines_;
    bool running_ = false;
    bool eof_ = false;
    bool executing_ = false;
    bool scheduled_ = false;
    bool ended_ = false;
    bool discarding_ = false;  // dropping the rest of a line that grew over the limit
    struct Question {
        std::string reason;
        std::function<void(bool)> answer;
    };
    std::optional<Question> touchID_;
};

}  // namespace platform::ui
