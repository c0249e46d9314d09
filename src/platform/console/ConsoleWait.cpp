// ConsoleWait.cpp — waiting for what a script needs to see: a time, a text on the screen or its
// going, or the application idle; and the end of a script's input, which waits for its jobs. On
// the real clock the console's input rests meanwhile while the loop runs on; under the virtual
// clock the wait moves the clock itself.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/auth/LocalAuthentication.h"
#include "platform/console/Console.h"
#include "platform/console/ConsoleCommand.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/HandOverWaits.h"
#include "platform/ui/views/DumpText.h"

namespace platform::ui {

namespace {
// The longest `wait`, so that a typo does not park the console for days.
constexpr double kMaxWaitSeconds = 3600;
// How long `wait for`, `wait gone` and `wait idle` wait when no deadline is given: long enough for
// any job of a loaded machine, so that it fails only what is really stuck.
constexpr double kWaitDeadlineSeconds = 30;
// How often a waiting console looks for its event (and the virtual clock's step meanwhile).
constexpr double kWaitStepSeconds = 0.02;
constexpr const char* kWaitForms = "wait SECONDS, wait for TEXT, wait gone TEXT or wait idle";

// "4 background job(s) running: FileProperty (3), search": how many, and what they are (the
// sorted names of their threads, each once with how many share it).
std::string runningJobsText(const std::vector<std::string>& names) {
    std::string out = std::to_string(names.size()) + " background job(s) running";
    for (size_t i = 0; i < names.size();) {
        size_t same = i;
        while (same < names.size() && names[same] == names[i]) ++same;
        out += (i == 0 ? ": " : ", ") + names[i];
        if (same - i > 1) out += " (" + std::to_string(same - i) + ")";
        i = same;
    }
    return out;
}

// "30 s", "0.5 s".
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}
}  // namespace

Console::Result Console::wait(const ConsoleCommand& cmd) {
    if (!cmd.args.empty()) {
        const std::string form = Ascii::lowered(cmd.args[0]);
        if (form == "for" || form == "gone" || form == "idle") return waitUntil(cmd, form);
    }
    if (cmd.args.size() != 1) return {false, false, kWaitForms};
    auto seconds = ConsoleCommand::numberOf(cmd.args[0]);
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
        if (auto s = ConsoleCommand::numberOf(words.back())) {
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
    // Asked from the wait's own timer, inside a turn of the main loop: it runs nothing of the loop
    // itself (a loop that always has work would nest one wait inside another without end), and
    // the loop's next turns run what is ready before the next look.
    const auto& loop = RunLoop::main();
    auto busy = [why](std::string what) {
        if (why) *why = std::move(what);
        return false;
    };
    // A job hands its results to the main loop before it ends: once none runs, what they handed
    // over is queued, and a loop with nothing ready has run it all.
    if (const auto jobs = Thread::runningNames(); !jobs.empty()) return busy(runningJobsText(jobs));
    if (Animation::pendingCount() > 0) return busy("an animation is running");
    if (Animation::runningTransitionCount() > 0) return busy("a transition is running");
    if (ContentLoading::pendingCount() > 0) return busy("a screen's content is on its way");
    if (LocalAuthentication::pendingReplies() > 0) return busy("a Touch ID reply is on its way");
    if (HandOverWaits::pendingCount() > 0) return busy("a handed-over file waits until the screen is free");
    if (loop.hasWorkReady() || Thread::runningCount() > 0) return busy("the main loop still had work");
    return true;
}

void Console::startWait(std::function<bool()> done, double seconds, std::function<std::string()> failure,
                        bool endsSession) {
    wait_ = PendingWait{std::move(done), RunLoop::now() + seconds, std::move(failure), endsSession, lineNumber_};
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
    // The end of input's wait is no command of the script: its error is not counted.
    if (!reached && ended.endsSession) output_("error: " + ended.failure() + "\n");
    else if (!reached) fail(ended.failure(), ended.line);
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

}  // namespace platform::ui
