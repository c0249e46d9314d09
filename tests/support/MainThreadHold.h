// MainThreadHold.h — whether a launched program's main thread held its loop over a span of a test,
// judged by what a loaded machine does not stretch. A loop that answers goes to sleep between its
// turns (the console's own waits wake it every few milliseconds, and each turn costs little); a loop
// held by work runs on without once going to sleep. So the measure is the longest busy stretch: the
// most processor time the main thread spent in a row without going to sleep. Other work on the
// machine only spreads such a stretch over more time on the clock; the processor time it takes, and
// the naps of a loop that answers, stay what they are. (The main thread's processor time over the
// span does grow with the load: the longer the work of the jobs takes on the clock, the more often
// the waiting loop wakes.)
//
// The counts come from the system (the thread's /proc entries: its processor time and its
// voluntary switches, which it makes each time it goes to sleep), read every few milliseconds by a
// watcher thread of the test's own that start() begins and stop() ends (the destructor too). A
// stretch is a run of looks between which the thread never went to sleep; a look that finds it
// went to sleep ends the stretch, the time since the look before counted to none (so the measure
// never makes a stretch out of the naps of a loop that answers, however seldom the watcher gets to
// look on a loaded machine). Also kept, for the failure messages: the main thread's share of the
// program's processor time over the span.
//
// Main thread of the test only (start, stop and the answers); the watcher reads nothing else, and
// what it writes is read once it has ended.
#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class MainThreadHold {
public:
    MainThreadHold() = default;
    ~MainThreadHold() { stop(); }
    MainThreadHold(const MainThreadHold&) = delete;
    MainThreadHold& operator=(const MainThreadHold&) = delete;

    // Begins to watch the main thread of process `pid` (its id is the process's); a span begun
    // already is stopped first.
    void start(int pid);
    // Ends the span (a last look first); nothing when none runs.
    void stop();

    // The answers end the span first (a test that failed before its stop() still reads them whole).
    // Whether every look at the thread could read it (false: the program was gone, or /proc could
    // not be read; the answers below then mean nothing).
    bool readable() {
        stop();
        return readable_;
    }
    // The longest busy stretch of the span, in seconds of the main thread's processor time.
    double longestBusySeconds() {
        stop();
        return longestBusy_;
    }
    // The main thread's, and the whole program's, processor time over the span, in seconds.
    double mainSeconds() {
        stop();
        return mainSeconds_;
    }
    double programSeconds() {
        stop();
        return programSeconds_;
    }
    // "longest busy stretch of the main thread 0.012 s; the main thread 0.3 s of the program's 4.1 s
    // of processor time (7%), in 212 looks".
    std::string describe();

private:
    struct Look {
        bool ok = false;
        double mainCpu = 0;  // seconds, exact (the scheduler's own count)
        unsigned long long sleeps = 0;
        double mainTicks = 0;     // seconds, at the clock tick (as the program's own is counted)
        double programTicks = 0;  // seconds, every thread of the program
    };
    static Look look(int pid);
    void watch(int pid);
    void add(const Look& before, const Look& now);

    std::thread watcher_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;  // guarded by mutex_

    // Written by the watcher while it runs; read once it has been joined.
    bool readable_ = true;
    double running_ = 0;  // the stretch under way
    double longestBusy_ = 0;
    double mainSeconds_ = 0;
    double programSeconds_ = 0;
    double mainTickSeconds_ = 0;
    unsigned long looks_ = 0;
};
