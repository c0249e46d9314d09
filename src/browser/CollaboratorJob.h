// CollaboratorJob.h — what the collaborators of a browser screen (FileActions, BrowserHandOffs,
// BrowserSearch, BrowserRename) ask of the screen first: the listed folder, the selection, and the
// screen's job in which their long work runs; and that job as their bodies see it. A collaborator
// holds no screen and no job of its own: the screen runs its bodies as its current job, so a
// replaced job's steps are dropped and the user's Cancel reaches them.
//
// Main thread only, except the job's operations (called on the screen's worker).
#pragma once
#include <functional>
#include <string>
#include <vector>

class CollaboratorJob {
public:
    virtual ~CollaboratorJob() = default;
    virtual bool isCancelled() const = 0;
    // Runs `step` on the main thread and waits for it, only while the screen listens to the job;
    // answers whether it ran.
    virtual bool onMain(const std::function<void()>& step) = 0;
    // Queues `step` on the main thread without waiting, under the same rule.
    virtual void postToMain(std::function<void()> step) = 0;
    // For the rest of the job: the idle timer held; the listed folder's watcher paused.
    virtual void holdIdleTimer() = 0;
    virtual void pauseWatcher() = 0;
    // For the rest of the job: the idle timer held, the cache clearing kept waiting, and the
    // listed folder's watcher paused.
    virtual void holdForFileChanges() = 0;
};

class CollaboratorScreen {
public:
    virtual ~CollaboratorScreen() = default;
    // The full path of the listed folder; the items selected.
    virtual std::string listedFolder() const = 0;
    virtual std::vector<std::string> selection() const = 0;
    // Runs `body` as the screen's current job named `name`, under its busy overlay.
    virtual void runJob(const std::string& name, std::function<void(CollaboratorJob&)> body) = 0;
};
