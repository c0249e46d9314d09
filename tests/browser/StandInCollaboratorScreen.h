// StandInCollaboratorScreen.h — a browser screen as one of its collaborators sees it, for testing
// the collaborator alone: a listed folder and a selection the test sets, and jobs run in place on
// the test's thread (their steps at once), with the holds they asked for counted and a cancel the
// test places where it wants. Main thread only.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "browser/CollaboratorJob.h"

struct StandInCollaboratorJob : CollaboratorJob {
    bool cancelled = false;
    int holds = 0, idleHolds = 0, watcherPauses = 0, posted = 0;
    bool isCancelled() const override { return cancelled; }
    bool onMain(const std::function<void()>& step) override {
        step();
        return true;
    }
    void postToMain(std::function<void()> step) override {
        ++posted;
        step();
    }
    void holdIdleTimer() override { ++idleHolds; }
    void pauseWatcher() override { ++watcherPauses; }
    void holdForFileChanges() override { ++holds; }
};

// `Interface` is the collaborator's Screen; the test's stand-in derives from this and answers the
// rest.
template <class Interface>
struct StandInCollaboratorScreen : Interface {
    std::string folder;
    std::vector<std::string> selected;
    std::vector<std::string> jobs;  // the names of the jobs run, in order
    StandInCollaboratorJob job;

    std::string listedFolder() const override { return folder; }
    std::vector<std::string> selection() const override { return selected; }
    void runJob(const std::string& name, std::function<void(CollaboratorJob&)> body) override {
        jobs.push_back(name);
        body(job);
    }
};
