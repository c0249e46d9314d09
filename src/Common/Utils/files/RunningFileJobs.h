// RunningFileJobs.h — the process-wide count of running file jobs (zip, upload, extraction, copy)
// and the cache clearing that must not delete their scratch folders under them.
//
// Every long file job holds a Scope for its whole run (photo-library save and export, thumbnail
// making of a folder, the launch clean-up, and every such job added later), since any of them may
// work in the temporary, staging or cache folders. The cache clearing asks tryBeginClearing():
// refused while any job runs; once granted, a job that starts waits in its Scope until
// endClearing(), so the clearing never deletes a new job's files either. Take a Scope on the
// job's own thread, never on the main thread, which must not wait for a clearing. Thread-safe; a
// Scope may be released on any thread.
#pragma once
#include <cstdint>
#include <memory>

class RunningFileJobs {
public:
    RunningFileJobs() = delete;

    // One running job: counted from construction to destruction.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        friend class RunningFileJobs;
        struct Counted {};
        explicit Scope(Counted) {}
    };

    // A Scope taken at once, or none while a clearing is under way: for work that the main thread
    // may wait for (an operation queue's), which must not wait for a clearing in turn.
    static std::unique_ptr<Scope> tryScope();

    // Jobs running now.
    static uint64_t count();
    // Whether a clearing is under way.
    static bool isClearing();
    // Starts a clearing when no job runs and none is under way; false otherwise.
    static bool tryBeginClearing();
    // Ends the clearing and lets waiting jobs start.
    static void endClearing();
};
