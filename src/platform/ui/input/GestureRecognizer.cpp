/*
 * Turns the finger events the arena passes on into a gesture's states and runs the actions for
 * them. Touches update fingers_ and reach the subclass through its hooks; the gesture then asks to
 * begin or end, and tryRecognize refuses, parks the request in waiting_ or claims the gesture. The
 * outcome goes back to the arena, which makes rivals give way, retries those waiting or resets its
 * members. Those calls can re-enter this object, so flags are set before them. A recogniser must
 * be reset and then joined to an arena before touches count.
 */
#include "platform/ui/input/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/input/GestureArena.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

GestureRecognizer::GestureRecognizer(Action action) {
    if (action) actions_.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() { stopTimer(); }

void GestureRecognizer::addTarget(Action action) {
    if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // enabled_ is already false here, but deliver does not test it, so a gesture under way still
    // tells its actions Cancelled.
    if (!on) cutShort();
}

void GestureRecognizer::attach(std::weak_ptr<View> view) {
    view_ = std::move(view);
    // Taken off its view in the middle of a touch: it is out of the gesture.
    if (view_.expired()) cutShort();
}

void GestureRecognizer::cutShort() {
    if (engaged_ && !finished_) started() ? cancel() : fail();
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    // Waiting for itself could not be resolved, and a repeated requirement adds nothing.
    if (!other || other.get() == this || waitsFor(*other)) return;
    required_.push_back(other);
}

bool GestureRecognizer::waitsFor(const GestureRecognizer& other) const {
    return std::any_of(required_.begin(), required_.end(), [&](const auto& w) { return w.lock().get() == &other; });
}

// Runs the actions directly, without the arena or the finished_ and recognized_ flags; a final
// state falls back to Possible afterwards.
bool GestureRecognizer::fire(GestureState state, Point location) {
    if (!enabled_ || view_.expired()) return false;
    auto keep = shared_from_this();  // an action may remove the recognizer from its view
    state_ = state;
    location_ = location;
    auto actions = actions_;
    for (auto& a : actions) a(*this);
    if (state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed)
        state_ = GestureState::Possible;
    return true;
}

// ---- Touch delivery ----

void GestureRecognizer::join(const std::shared_ptr<GestureArena>& arena) {
    arena_ = arena;
    engaged_ = true;
}

void GestureRecognizer::reset() {
    stopTimer();
    fingers_.clear();
    arena_.reset();
    engaged_ = finished_ = recognized_ = false;
    waiting_.reset();
    state_ = GestureState::Possible;
    resetGesture();
}

void GestureRecognizer::touchBegan(int id, Point point) {
    // A finger that lands while the gesture waits is not recorded, so its later moves and lift are
    // ignored too.
    if (!engaged_ || finished_ || waiting_) return;
    fingers_[id] = {point, point};
    fingerBegan(id);
}

void GestureRecognizer::touchMoved(int id, Point point) {
    auto it = fingers_.find(id);
    if (it == fingers_.end()) return;
    it->second.current = point;
    if (!finished_ && !waiting_) fingerMoved(id);
}

// Stores the place without judging it: when two fingers move together, the first comes here and
// the second through touchMoved, whose hook then sees both new places.
void GestureRecognizer::moveFinger(int id, Point point) {
    if (auto it = fingers_.find(id); it != fingers_.end()) it->second.current = point;
}

void GestureRecognizer::touchEnded(int id, Point point) {
    auto it = fingers_.find(id);
    if (it == fingers_.end()) return;
    it->second.current = point;
    auto keep = shared_from_this();
    // The lifting finger is still among fingers() while the subclass hears of it.
    if (!finished_ && !waiting_) fingerEnded(id);
    fingers_.erase(id);
    // Nothing more will come for a gesture left undecided without a timer of its own.
    if (fingers_.empty() && engaged_ && !finished_ && !waiting_) {
        if (started()) end(point);
        else if (!timer_ && !recognized_) fail();
    }
}

void GestureRecognizer::touchCancelled(int id) {
    if (!fingers_.erase(id)) return;
    if (!finished_ && !waiting_) fingerCancelled();
}

Point GestureRecognizer::centroid() const {
    if (fingers_.empty()) return {};
    Point sum{};
    for (auto& [id, f] : fingers_) sum = {sum.x + f.current.x, sum.y + f.current.y};
    // Fingers at (10, 20) and (30, 40) give (20, 30).
    return {sum.x / double(fingers_.size()), sum.y / double(fingers_.size())};
}

// ---- Transitions ----

void GestureRecognizer::begin(Point windowPoint) {
    if (state_ != GestureState::Possible || finished_ || recognized_) return;
    tryRecognize(GestureState::Began, windowPoint);
}

void GestureRecognizer::change(Point windowPoint) {
    if (started()) deliver(GestureState::Changed, windowPoint);
}

void GestureRecognizer::end(Point windowPoint) {
    if (started()) deliver(GestureState::Ended, windowPoint);
    else if (state_ == GestureState::Possible && !finished_ && !recognized_)
        tryRecognize(GestureState::Ended, windowPoint);
}

// Runs no action; finished_ is set before the arena hears, because recognisers waiting for this
// one check it again at once.
void GestureRecognizer::fail() {
    if (finished_ || recognized_) return;
    auto keep = shared_from_this();
    stopTimer();
    waiting_.reset();
    finished_ = true;
    state_ = GestureState::Failed;
    if (auto arena = arena_.lock()) arena->failed(*this);
}

void GestureRecognizer::cancel() {
    if (!started()) {
        fail();
        return;
    }
    stopTimer();
    deliver(GestureState::Cancelled, centroid());
}

// Called by the arena for a winner's rivals, so unlike fail it does not report back, which would
// retry those waiting for this one.
void GestureRecognizer::giveWay() {
    if (finished_) return;
    stopTimer();
    waiting_.reset();
    if (started()) {
        deliver(GestureState::Cancelled, centroid());
        return;
    }
    if (recognized_) return;
    finished_ = true;
    state_ = GestureState::Failed;
}

void GestureRecognizer::retryWaiting() {
    if (!waiting_ || finished_) return;
    auto [to, point] = *waiting_;
    // Cleared first, since tryRecognize may park the request again behind another undecided
    // recogniser.
    waiting_.reset();
    tryRecognize(to, point);
}

void GestureRecognizer::tryRecognize(GestureState to, Point windowPoint) {
    auto keep = shared_from_this();
    if (auto v = view()) location_ = v->convertFromWindow(windowPoint);
    if (shouldBegin_ && !shouldBegin_(*this)) {
        fail();
        return;
    }
    for (auto& w : required_) {
        auto other = w.lock();
        if (!other) continue;
        if (other->hasRecognized()) {
            fail();
            return;
        }
        if (other->isUndecided()) {
            // A single tap that requires a double tap to fail parks Ended and its point here until
            // the arena calls retryWaiting.
            waiting_ = {to, windowPoint};
            return;
        }
    }
    recognized_ = true;
    // Rivals give way before this gesture's own actions run, so a cancelled rival's actions hear
    // of it first.
    if (auto arena = arena_.lock()) arena->recognized(*this);
    deliver(to, windowPoint);
}

void GestureRecognizer::deliver(GestureState to, Point windowPoint) {
    auto keep = shared_from_this();
    auto v = view();
    if (v) location_ = v->convertFromWindow(windowPoint);
    state_ = to;
    const bool last = to == GestureState::Ended || to == GestureState::Cancelled;
    if (last) {
        finished_ = true;
        stopTimer();
    }
    if (v) {
        auto actions = actions_;
        for (auto& a : actions) a(*this);
    }
    // Settling comes after the actions because it may reset this recogniser, state and location
    // source included.
    if (last)
        if (auto arena = arena_.lock()) arena->settle();
}

// ---- Timer ----

void GestureRecognizer::startTimer(double seconds, std::function<void()> fn) {
    stopTimer();
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = RunLoop::main().addTimer(seconds, false, [weak, fn = std::move(fn)] {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before fn runs, so fn can start a new timer without cancelling the one that just
        // fired.
        self->timer_.reset();
        fn();
    });
}

void GestureRecognizer::stopTimer() {
    if (!timer_) return;
    RunLoop::main().cancelTimer(*timer_);
    timer_.reset();
}

}  // namespace platform::ui
