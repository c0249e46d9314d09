// AppRunner.h — end-to-end tests: runs the built photozelto program as its own process, with a
// console script, and captures what it writes. The program's path comes from the build
// (PZ_APP_EXECUTABLE); tests/CMakeLists.txt makes the test programs that use this depend on it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HttpTestClient.h"

struct AppRun {
    int exitCode = -1;      // the exit status; 128 + N when killed by signal N
    std::string output;     // standard output: the banner and the console's transcript
    std::string errors;     // standard error: log lines and option errors
    bool timedOut = false;  // killed after the time limit
    // The program's peak resident size in bytes, as the system counted it for the whole run; with
    // AppRunOptions::residentLimitBytes, the largest sum seen of its own and its helper processes'
    // peaks (a person's pictures are decoded in helpers) when that is more.
    uint64_t peakResidentBytes = 0;
    // Killed for passing AppRunOptions::residentLimitBytes (or helpersResidentLimitBytes).
    bool residentLimitPassed = false;
    // With AppRunOptions::helpersResidentLimitBytes, the largest sum seen at one look of the
    // resident sizes of the program's helper processes as they were then (not of their peaks).
    uint64_t peakHelpersResidentBytes = 0;
    // With AppRunOptions::helperResidentLimitBytes, the largest peak resident size of one helper
    // process seen (what one decode made its helper hold at its most).
    uint64_t peakHelperResidentBytes = 0;
    // The seconds from AppRunOptions::signal sent to the program's end (its output closed and its
    // exit seen); none when no signal was sent.
    std::optional<double> secondsFromSignalToEnd;
};

// Runs the program with `args` (e.g. {"--home", dir}); when `script` is given it is written to a
// temporary file passed as --script, so the session ends at its end. Standard input is empty.
// Unless `args` has "--listen" (or runs --import-photos or --reset-lock, which serve nothing), the
// share server listens on a free loopback port. The time limit is
// that of an ordinary build; a sanitizer build scales it (TestTime.h).
AppRun runApp(const std::vector<std::string>& args, const std::optional<std::string>& script = std::nullopt,
              double timeoutSeconds = 60);

// A later step of a run, after AppRunOptions::whileRunning: once standard output holds `whenShown`
// among what it wrote since the step before ran, `run` runs as whileRunning does (with what
// standard output and the log hold by then), and then `input` is written to standard input.
struct AppRunStep {
    std::string whenShown;
    std::function<void(const std::string& output, const std::string& log)> run;
    std::string input;
};

struct AppRunOptions {
    std::optional<std::string> script;  // as for runApp
    std::string input;                  // standard input, then its end
    std::string signalWhen;             // once standard output holds this text...
    std::string signalWhenLogged;       // ...or standard error (the log) holds this one...
    int signal = 0;                     // ...this signal is sent to the program, once
    // When given, the signal also waits until standard output holds this text (a question the
    // program puts up in answer to what `whileRunning` started, say).
    std::string signalAfter;
    // ...and until the log holds this one (the work that `whileRunning` asked for has begun).
    std::string signalAfterLogged;
    // Once standard output holds `signalWhen` (or the log `signalWhenLogged`), run before the
    // signal is sent, while the program runs (another program started beside it, say), with what
    // standard output and the log hold by then (an address the screen shows or the log names, say).
    std::function<void(const std::string& output, const std::string& log)> whileRunning;
    // More standard input after `input`, then its end, once standard output holds `signalWhen` (or
    // the log `signalWhenLogged`) and `whileRunning` has run: until then the program waits for it.
    std::string inputOnceSeen;
    // Steps that follow, in order (standard input stays open until the last has written its input).
    std::vector<AppRunStep> thenSteps;
    // Called once the program has started, with its process id: what the system says of it while
    // it runs (/proc) is read by the steps.
    std::function<void(int pid)> started;
    double timeoutSeconds = 60;
    // When not 0, the program is killed as soon as its peak resident size (its own and its helper
    // processes' together) passes this many bytes
    // (watched while it runs, from /proc): a test of a memory bound ends there, rather than letting
    // a program that breaks it take the memory of the machine the other tests share.
    uint64_t residentLimitBytes = 0;
    // When not 0, the resident sizes of the program's helper processes (its decode helpers) are
    // summed at each look, as they are at that moment, and the program is killed as soon as the sum
    // passes this many bytes: what the helpers hold at once, whichever of them holds it.
    uint64_t helpersResidentLimitBytes = 0;
    // When not 0, the peak resident size of each of the program's helper processes (which the system
    // keeps, so that no look misses a peak) is watched, and the program is killed as soon as one
    // passes this many bytes: what one helper holds, whatever the others do.
    uint64_t helperResidentLimitBytes = 0;
    // The program is started as the leader of a process group of its own, and `signal` goes to the
    // whole group, as a terminal sends Ctrl-C to its foreground group.
    bool signalGroup = false;
    // With a script and --home, the device already knows the user's answer to the photo-library
    // question (granted), as on any launch but the very first; false leaves it unasked, so the
    // program asks it at start.
    bool photoAccessAnswered = true;
};
AppRun runAppWith(const std::vector<std::string>& args, const AppRunOptions& options);

// A bound of `bytes` on the program's resident size in an ordinary build, in this build's terms:
// AddressSanitizer pads every allocation and holds freed memory back for a while, and its program
// holds some 400 MB before it shows anything, so under it the bound is three times `bytes` and
// half a gigabyte more.
uint64_t residentBoundOfThisBuild(uint64_t bytes);

// What the console wrote for `command`: from its echo (the first at or after `from`) up to the
// next command's echo; "" when the command was not echoed.
std::string transcriptAfter(const std::string& output, const std::string& command, size_t from = 0);

// The texts of the alerts the console showed for `command` (its first echo at or after `from`),
// each as quoted on the line after the alert's title.
std::vector<std::string> alertTextsAfter(const std::string& output, const std::string& command, size_t from = 0);

// The statuses the sharing page answers a browser that gave no password, for each of `targets`,
// served by the program run without its console on the container at `home` (ended with SIGTERM
// once they are answered).
std::vector<int> statusesServedToAStranger(const std::string& home, const std::vector<std::string>& targets);
// The same, the whole answers: GET requests for `targets`, in order, on one connection.
std::vector<HttpReply> repliesServedToAStranger(const std::string& home, const std::vector<std::string>& targets);
// A request of the page's, as a browser sends it.
struct PageRequest {
    std::string method;
    std::string target;
    std::string body;  // a form, for a POST
};
// The same for any `requests`, in order on one connection.
std::vector<HttpReply> answersToAStranger(const std::string& home, const std::vector<PageRequest>& requests);

// The lines of a debug log that begin with `head` ("Class:operation"), and of those the ones that
// say they ran on the main thread (platform::threadPlaceText).
struct LoggedPlaces {
    size_t all = 0, onMain = 0;
};
LoggedPlaces placesLogged(const std::string& log, const std::string& head);

// The port of the sharing address the program showed ("http://127.0.0.1:PORT" on the Sharing tab);
// 0 when it showed none.
uint16_t shownSharingPort(const std::string& output);
