// GestureRecognizer.h — a gesture attached to a view, recognised from the touches the window
// delivers (or fired directly by code); each delivery sets the state and location and runs the
// actions.
//
// How touches become gestures: when the first finger goes down, the window hands the touch
// sequence to the enabled recognisers of the view it hits and of that view's superviews (see
// Window::sendEvent for the views that keep it to themselves). Each recogniser follows the fingers
// on its own and either fails or recognises:
//   - a discrete gesture (tap, swipe) recognises once: its actions run with state Ended;
//   - a continuous one (long press, pinch, pan) runs them with Began, Changed as the fingers move,
//     and Ended when they lift (Cancelled when it is cut short).
// A failure runs no actions. Only one gesture of a sequence recognises: the first to do so makes
// the others fail, and when it cancels touches in view (the default) the view does not get the tap
// either. A gesture that must wait for another to fail (requireGestureRecognizerToFail: a single
// tap waiting for a double tap) recognises when that one fails and fails when that one recognises.
// Times (the long press's duration, the wait between the taps of a double tap, the swipe's
// stroke) run on the run loop's clock, so tests move the virtual clock instead of sleeping.
// Main thread only.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Geometry.h"

namespace platform::ui {

class GestureArena;
class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    void addTarget(Action action);
    size_t actionCount() const { return actions_.size(); }
    std::shared_ptr<View> view() const { return view_.lock(); }
    bool isEnabled() const { return enabled_; }
    // Switching a recogniser off while it follows touches cancels it (or makes it fail).
    void setEnabled(bool on);
    GestureState state() const { return state_; }
    // Where the gesture happened, in its view's coordinates (the fingers' centre for several).
    Point locationInView() const { return location_; }
    // The number of fingers the recogniser follows now.
    size_t numberOfTouches() const { return fingers_.size(); }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }

    // This recogniser recognises only once `other` has failed, and fails when `other` recognises
    // (a single tap that must not fire as the first half of a double tap).
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
    // Asked just before the recogniser would begin (or recognise); false makes it fail. A scroll
    // view's pan uses it to leave strokes along an axis it cannot scroll to others.
    void setShouldBegin(std::function<bool(GestureRecognizer&)> shouldBegin) { shouldBegin_ = std::move(shouldBegin); }

    // Delivers the gesture in `state` at `location` at once, without touches (tests of what a
    // gesture's action does); nothing when disabled or not on a view. Answers whether the actions
    // ran.
    bool fire(GestureState state, Point location);
    virtual std::string kind() const = 0;

    // Called by View when the recognizer is added to or removed from it.
    void attach(std::weak_ptr<View> view);

    // ---- Touch delivery (the window's gesture arena calls these; ids tell fingers apart and
    // points are in window coordinates) ----
    void touchBegan(int id, Point point);
    void touchMoved(int id, Point point);
    // Notes a finger's new place without judging it yet (the other fingers of the same event
    // follow with touchMoved).
    void moveFinger(int id, Point point);
    void touchEnded(int id, Point point);
    void touchCancelled(int id);
    // Joins a touch sequence of `arena`; reset() leaves it ready for the next sequence.
    void join(const std::shared_ptr<GestureArena>& arena);
    void reset();
    // Done with this sequence: recognised and ended, or failed.
    bool isFinished() const { return finished_; }
    // Recognised in this sequence (began or ended as recognised).
    bool hasRecognized() const { return recognized_; }
    // Takes part in a sequence and has not decided yet (still possible, or waiting for another).
    bool isUndecided() const { return engaged_ && !finished_ && !recognized_; }
    bool isWaiting() const { return waiting_.has_value(); }
    bool hasPendingTimer() const { return timer_.has_value(); }
    // The arena: another recogniser recognised, so this one fails (a started one is cancelled),
    // without telling the arena again.
    void giveWay();
    // The arena: a recogniser this one waited for has failed; recognises now if nothing else
    // holds it back.
    void retryWaiting();
    // Whether it waits on `other` (requireGestureRecognizerToFail), or on any other.
    bool waitsFor(const GestureRecognizer& other) const;
    bool waitsForAnother() const { return !required_.empty(); }
    // The arena: its view is leaving the window under the fingers. A started gesture is cancelled,
    // an undecided one fails; either way it sees nothing more of this sequence.
    void cutShort();

protected:
    // What the subclasses recognise from. `finger(id)` is where a finger began and is now.
    struct Finger {
        Point start;
        Point current;
    };
    virtual void fingerBegan(int id) { (void)id; }
    virtual void fingerMoved(int id) { (void)id; }
    virtual void fingerEnded(int id) { (void)id; }
    // A finger was cancelled: a started gesture is cancelled, a possible one fails.
    virtual void fingerCancelled() { state_ == GestureState::Possible ? fail() : cancel(); }
    // Clears the subclass's own state for the next sequence.
    virtual void resetGesture() {}
    const std::map<int, Finger>& fingers() const { return fingers_; }
    // The fingers' centre, in window coordinates.
    Point centroid() const;
    // The transitions: begin/change/end for continuous gestures, recognize (Ended) for discrete
    // ones, fail when the touches are not this gesture, cancel to cut a started one short.
    void begin(Point windowPoint);
    void change(Point windowPoint);
    void end(Point windowPoint);
    void recognize(Point windowPoint) { end(windowPoint); }
    void fail();
    void cancel();
    // One timer on the run loop's clock at a time; reset and fail stop it.
    void startTimer(double seconds, std::function<void()> fn);
    void stopTimer();
    bool started() const { return state_ == GestureState::Began || state_ == GestureState::Changed; }

    // The distance a finger may wander and still count as held still (a tap, a long press).
    static constexpr double kAllowableMovement = 10;

private:
    friend class GestureArena;  // makes the recognisers of an earlier touch fail

    // Recognition: began (continuous) or ended from possible (discrete).
    void tryRecognize(GestureState to, Point windowPoint);
    void deliver(GestureState to, Point windowPoint);

    std::vector<Action> actions_;
    std::weak_ptr<View> view_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    GestureState state_ = GestureState::Possible;
    Point location_{};
    std::vector<std::weak_ptr<GestureRecognizer>> required_;
    std::function<bool(GestureRecognizer&)> shouldBegin_;
    std::map<int, Finger> fingers_;
    std::weak_ptr<GestureArena> arena_;
    bool engaged_ = false;
    bool finished_ = false;
    bool recognized_ = false;
    std::optional<std::pair<GestureState, Point>> waiting_;
    std::optional<RunLoop::TimerId> timer_;
};

}  // namespace platform::ui
