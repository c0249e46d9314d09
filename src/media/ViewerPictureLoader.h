// ViewerPictureLoader.h — the picture viewer's one worker: it reads the pictures its pages ask for
// and, in its idle time, builds the missing screen previews of the listed files, in list order.
//
// A page asks by a request (admit), from any thread. A request for a page that has one pending
// replaces it in place; any other is appended. A run serves one request: the newest for the entry
// on screen, else the newest of all. The page takes the request's entry only while no newer request
// for it was admitted, so a page the slide show moved on meanwhile never takes an older entry back.
// Runs are tasks of a pool of one worker, one queued or running at a time: a run that leaves work
// queues the next before it lets the flag go, so nobody sees the worker idle while it has work.
// A file whose preview cannot be written is tried once, so the worker never spins on it.
// A request for the entry on screen counts the screen in as waiting for its content
// (ContentLoading) for as long as it is pending or being read: the console writes the screen once
// the picture a tap opened is in, as the user sees it a moment later.
//
// The loader holds no screen: it asks its Screen for the entry on screen and the files to preview,
// and holds the screen's owner while a run works. The pool ends with the loader. Thread-safe: the
// pending requests, the run's flag and the pause for tests share one lock.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "media/ImageScrollView.h"
#include "platform/foundation/JobPool.h"
#include "platform/foundation/Mutex.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ContentLoading.h"

class ViewerPictureLoader {
public:
    // A picture a page asks for: the page (not owned), the entry, and a picture already in hand.
    struct Request {
        std::weak_ptr<ImageScrollView> page;
        uint64_t index = kNoImageIndex;
        platform::Image image;
        uint64_t serial = 0;        // tells a request from the one that replaced it
        platform::Size original{};  // the entry's pixel size, with a picture in hand
        // Held by every copy of a request for the entry on screen, so that the screen counts as
        // waiting until the last copy goes: once read (its picture on its way to the main thread),
        // replaced, or dropped with the loader.
        std::shared_ptr<platform::ui::ContentLoading::Wait> onScreen = nullptr;
    };

    // What the loader asks of the screen it reads for. Any thread (the worker asks).
    class Screen {
    public:
        virtual ~Screen() = default;
        // What owns the loader: held weakly while a run waits, strongly while it works (and given
        // back on the main thread).
        virtual std::shared_ptr<void> owner() = 0;
        // The entry on screen: its requests go first.
        virtual uint64_t visibleIndex() const = 0;
        // The listed files whose screen previews the idle worker builds, in list order (none: no
        // previews, as for a photo-library album).
        virtual std::vector<std::string> previewFiles() const = 0;
    };

    ViewerPictureLoader(Screen& screen, std::string name);
    ViewerPictureLoader(const ViewerPictureLoader&) = delete;
    ViewerPictureLoader& operator=(const ViewerPictureLoader&) = delete;

    // Admits a request (none: only wakes the worker, for the previews) and starts a run unless one
    // is queued or running. Any thread.
    void admit(const std::optional<Request>& request);
    // The pending requests' rules (see above), on a list of them.
    static void admitRequest(std::vector<Request>& pending, Request request);
    static size_t chooseRequest(const std::vector<Request>& pending, uint64_t visibleIndex);

    // The pending requests (a copy) and whether a run is queued or running.
    std::vector<Request> pending() const;
    bool isLoading() const;
    // Waits (real time) until the worker has nothing left to do; for tests and teardown.
    void waitUntilIdle() { worker_.waitUntilIdle(); }
    // Drops the queued run (a running one ends its own way).
    void cancelAll() { worker_.cancelAll(); }
    // Tests: called on the worker after it took its copy of the pending requests and before it
    // acts on the one it chose, so that a test can let the main thread move on in between.
    void setPauseForTesting(std::function<void()> pause);

private:
    void queueRun() PZ_REQUIRES(mutex_);
    // One run (on the pool's thread).
    void run();
    void remove(uint64_t serial);
    // The first file to preview that has no preview and was not tried.
    std::optional<std::string> firstFileWithoutPreview();

    Screen& screen_;
    mutable platform::Mutex mutex_;
    std::vector<Request> pending_ PZ_GUARDED_BY(mutex_);
    std::function<void()> pauseForTesting_ PZ_GUARDED_BY(mutex_);
    uint64_t nextSerial_ PZ_GUARDED_BY(mutex_) = 1;
    bool isLoading_ PZ_GUARDED_BY(mutex_) = false;  // a run is queued or running
    std::set<std::string> previewsTried_;           // worker only: files whose preview was attempted
    // Last: its runs end before the state they use goes.
    platform::JobPool worker_;
};
