// GestureArena.h — the window's referee between the gesture recognisers of one touch sequence:
// hands them the fingers, lets the first that recognises win (the others fail, except taps of
// another tap count that do not depend on it: those fire too), resolves those
// waiting for another to fail, and holds back the view's own tap while a gesture that would cancel
// it is still undecided (a double tap's first tap). A sequence may span several touches: a double
// tap's recognisers stay in it between the taps. Main thread only; owned by the Window.
#pragma once
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform::ui {

class GestureRecognizer;
class View;

class GestureArena : public std::enable_shared_from_this<GestureArena> {
public:
    // A tap the window holds back: the view the finger went down in, where it lifted (window
    // coordinates), and the tap count.
    struct HeldTap {
        std::weak_ptr<View> view;
        Point point;
        int tapCount = 1;
    };
    using TapSink = std::function<void(const HeldTap&)>;

    explicit GestureArena(TapSink deliverTap) : deliverTap_(std::move(deliverTap)) {}

    // The first finger of a touch: `recognizers` are those the touch may drive (nearest view first).
    // Recognisers of an earlier touch that are not among them fail; those that are (a double tap
    // waiting for its second tap) go on.
    void startTouch(const std::vector<std::shared_ptr<GestureRecognizer>>& recognizers);
    void fingerDown(int id, Point point);
    void fingerMoved(int id, Point point);
    // The fingers of one touch event that moved together (a pinch's two): the recognisers see
    // every new place before they judge the move.
    void fingersMoved(const std::vector<std::pair<int, Point>>& moves);
    void fingerUp(int id, Point point, bool cancelled);
    // `leaving` is being taken out of the window: the recognisers of its views are cut short (see
    // GestureRecognizer::cutShort) and the taps held back for its views are dropped; the others go on.
    void viewWillLeave(const View& leaving);

    // Whether a recogniser that cancels touches in view has recognised since the current touch began.
    bool cancelsTouches() const { return cancelled_; }
    // The view's own tap at the end of a touch: delivered at once unless a recogniser that would
    // cancel it is undecided; then it waits, and is delivered when they have all failed, or dropped
    // when one recognises.
    void tapEnded(HeldTap tap);
    bool isIdle() const { return members_.empty() && fingers_.empty(); }
    // Fingers of the sequence that are down now.
    size_t fingersDown() const { return fingers_.size(); }

    // From the recognisers: one recognised (the others give way), one failed (those waiting for
    // it may go on), or one finished.
    void recognized(GestureRecognizer& winner);
    void failed(GestureRecognizer& loser);
    void settle();

private:
    std::vector<std::shared_ptr<GestureRecognizer>> members_;
    std::vector<HeldTap> held_;
    TapSink deliverTap_;
    std::set<int> fingers_;
    bool cancelled_ = false;
    bool settling_ = false;
};

}  // namespace platform::ui
