#include "platform/ui/input/GestureArena.h"

#include <algorithm>

#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

namespace {
bool contains(const std::vector<std::shared_ptr<GestureRecognizer>>& list, const GestureRecognizer* r) {
    return std::any_of(list.begin(), list.end(), [&](const auto& m) { return m.get() == r; });
}

// Taps of different counts with no dependency between them are different gestures, not rivals:
// a double tap's first tap is also a single tap, and both fire (a view that must not act on the
// single tap of a double tap holds it back, or makes it wait for the double tap to fail).
bool bothFire(const GestureRecognizer& a, const GestureRecognizer& b) {
    auto* ta = dynamic_cast<const TapGestureRecognizer*>(&a);
    auto* tb = dynamic_cast<const TapGestureRecognizer*>(&b);
    return ta && tb && ta->numberOfTapsRequired() != tb->numberOfTapsRequired() && !a.waitsFor(b) && !b.waitsFor(a);
}
}  // namespace

void GestureArena::startTouch(const std::vector<std::shared_ptr<GestureRecognizer>>& recognizers) {
    auto keepAlive = shared_from_this();
    // Recognisers of the earlier touch that wait for more (a double tap between its taps) go on
    // when this touch reaches them too; the others cannot see it, so they fail.
    std::vector<std::shared_ptr<GestureRecognizer>> goOn;
    for (auto& m : std::vector(members_))
        if (m->isUndecided() && contains(recognizers, m.get())) goOn.push_back(m);
    for (auto& m : std::vector(members_))
        if (!contains(goOn, m.get()) && m->isUndecided()) m->fail();
    settle();
    for (auto& m : members_)
        if (!contains(goOn, m.get())) m->reset();
    if (goOn.empty()) held_.clear();
    cancelled_ = false;
    // In the order the touch reaches them, those that go on included: a single tap on the second
    // tap of a double tap hears the lift before the double tap does, as on the first tap.
    members_.clear();
    for (auto& r : recognizers) {
        if (!contains(goOn, r.get())) {
            r->reset();
            r->join(keepAlive);
        }
        members_.push_back(r);
    }
}

void GestureArena::fingerDown(int id, Point point) {
    fingers_.insert(id);
    for (auto& m : std::vector(members_)) m->touchBegan(id, point);
}

void GestureArena::fingerMoved(int id, Point point) { fingersMoved({{id, point}}); }

void GestureArena::fingersMoved(const std::vector<std::pair<int, Point>>& moves) {
    if (moves.empty()) return;
    auto keepAlive = shared_from_this();
    for (auto& m : std::vector(members_)) {
        for (size_t i = 0; i + 1 < moves.size(); ++i) m->moveFinger(moves[i].first, moves[i].second);
        m->touchMoved(moves.back().first, moves.back().second);
    }
}

void GestureArena::fingerUp(int id, Point point, bool cancelled) {
    auto keepAlive = shared_from_this();
    if (!fingers_.erase(id)) return;
    for (auto& m : std::vector(members_)) cancelled ? m->touchCancelled(id) : m->touchEnded(id, point);
    settle();
}

void GestureArena::viewWillLeave(const View& leaving) {
    auto inside = [&](const std::shared_ptr<View>& v) {
        return v && (v.get() == &leaving || v->isDescendantOfView(&leaving));
    };
    std::erase_if(held_, [&](const HeldTap& tap) { return inside(tap.view.lock()); });
    std::vector<std::shared_ptr<GestureRecognizer>> cut;
    for (auto& m : members_)
        if (!m->isFinished() && inside(m->view())) cut.push_back(m);
    if (cut.empty()) return;
    auto keepAlive = shared_from_this();
    // Those that wait for another go first: a failure of the one they wait for must not let them
    // recognise on their way out.
    std::stable_partition(cut.begin(), cut.end(), [](const auto& m) { return m->waitsForAnother(); });
    for (auto& m : cut) m->cutShort();
    settle();
}

void GestureArena::tapEnded(HeldTap tap) {
    const bool wait = std::any_of(members_.begin(), members_.end(),
                                  [](const auto& m) { return m->cancelsTouchesInView() && m->isUndecided(); });
    if (wait) held_.push_back(std::move(tap));
    else if (deliverTap_) deliverTap_(tap);
}

void GestureArena::recognized(GestureRecognizer& winner) {
    if (winner.cancelsTouchesInView()) {
        cancelled_ = true;
        held_.clear();
    }
    for (auto& m : std::vector(members_))
        if (m.get() != &winner && !bothFire(winner, *m)) m->giveWay();
}

void GestureArena::failed(GestureRecognizer& loser) {
    for (auto& m : std::vector(members_))
        if (m->isWaiting() && m->waitsFor(loser)) m->retryWaiting();
    settle();
}

void GestureArena::settle() {
    if (settling_) return;
    if (!std::all_of(members_.begin(), members_.end(), [](const auto& m) { return m->isFinished(); })) return;
    auto keepAlive = shared_from_this();
    settling_ = true;
    // Every gesture has failed (or none cancels touches): the taps held back reach their views.
    auto held = std::move(held_);
    held_.clear();
    for (auto& tap : held)
        if (deliverTap_) deliverTap_(tap);
    if (fingers_.empty()) {
        auto done = std::move(members_);
        members_.clear();
        for (auto& m : done) m->reset();
    }
    settling_ = false;
}

}  // namespace platform::ui
