// ViewerSlideShow.h — the picture viewer's slide show: one full-screen page laid over the paging
// view moves from entry to entry with a transition of the kind, direction and duration of the
// settings (read at each step); videos on the way play in the movie player and the show goes on
// when they end. The first step comes kStartDelay after the start, and kStepDelay passes between a
// transition's end and the next one; a step's transition starts once its picture has been read
// (until then the page shows the entry before, never that picture under the next one's name);
// without repeat the show ends at the last entry. It holds the device's idle timer while it runs
// and lets go on every way out (pause, the end of the list, the screen's end).
//
// The show holds no screen: it asks its Screen for the list and the paging view's pages, moves
// the screen's current entry along, and has the screen put its paging view away and back; its
// timers and transitions hold the screen's owner weakly. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "media/ImageScrollView.h"
#include "platform/foundation/RunLoop.h"

class ViewerSlideShow {
public:
    static constexpr double kStartDelay = 1.0;
    static constexpr double kStepDelay = 0.1;
    static constexpr const char* kAnimationKey = "SlidePhoto";

    class Screen {
    public:
        virtual ~Screen() = default;
        // What owns the show: its timers and transitions hold it weakly.
        virtual std::shared_ptr<void> owner() = 0;
        // The number of entries, the entry on screen, and whether entry `index` is a video.
        virtual uint64_t entryCount() const = 0;
        virtual uint64_t currentEntry() const = 0;
        virtual bool isVideoEntry(uint64_t index) const = 0;
        // The show moved on to `index`: it is the screen's current entry (the title and toolbar follow).
        virtual void showEntry(uint64_t index) = 0;
        // The paging view's page that shows `index` (none when none does).
        virtual std::shared_ptr<ImageScrollView> pageShowing(uint64_t index) const = 0;
        // Asks for the picture of `index` on `page`: it is read on the screen's worker.
        virtual void requestPicture(const std::shared_ptr<ImageScrollView>& page, uint64_t index) = 0;
        // The show starts (the bars hide, the paging view is put away, the toolbar shows pause), or
        // ended (the toolbar shows play, the pages are laid anew around the current entry).
        virtual void showStarted() = 0;
        virtual void showEnded() = 0;
        // The view the show's page covers, and what that page asks as a page of the viewer.
        virtual std::shared_ptr<platform::ui::View> showParent() = 0;
        virtual std::weak_ptr<ImageScrollViewProtocol> pageDelegate() = 0;
    };

    explicit ViewerSlideShow(Screen& screen) : screen_(screen) {}
    ~ViewerSlideShow() { end(); }
    ViewerSlideShow(const ViewerSlideShow&) = delete;
    ViewerSlideShow& operator=(const ViewerSlideShow&) = delete;

    // Starts the show at the entry on screen; nothing while it runs or with fewer than two entries.
    void play();
    // Ends the show: the pages come back around the entry it reached. Nothing while it does not run.
    void pause();
    // The show's page ended its transition or its video: the next step comes after kStepDelay, or
    // the show ends at the last entry without repeat.
    void goOn();
    // The screen ends: the timer stops, the hold is given back and the page's transition dropped.
    void end();
    bool isRunning() const { return running_; }
    // The show's page (none while the show does not run).
    const std::shared_ptr<ImageScrollView>& view() const { return view_; }
    bool holdsIdleTimer() const { return holdsIdleTimer_; }
    // The transition type and subtype of the stored kind and direction.
    static std::pair<std::string, std::string> transition(int64_t kind, int64_t direction);

private:
    // One step: the next entry's picture is asked for; once it is in (comeIn), the show's page
    // takes it and the entry, with a transition.
    void step();
    void comeIn();
    void dropIncoming();
    void stopTimer();
    void schedule(double seconds, void (ViewerSlideShow::*next)());
    void addPage();
    void removePage();
    void takeIdleHold();
    void releaseIdleHold();

    Screen& screen_;
    bool running_ = false;
    bool holdsIdleTimer_ = false;
    std::optional<platform::RunLoop::TimerId> timer_;
    std::shared_ptr<ImageScrollView> view_;
    // The page, never on screen, that reads the next entry's picture, and the entry awaited there.
    std::shared_ptr<ImageScrollView> incoming_;
    std::optional<uint64_t> awaited_;
};
