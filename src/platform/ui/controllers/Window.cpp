/*
 * Holds the root screen's view, presented screens, the keyboard, alerts and overlays as subviews,
 * sorted into layers. Touches enter at sendEvent(), which finds the view under a finger and gives
 * the touch either to a view that follows the finger or to the gesture arena. finishTouch()
 * decides whether a lifted finger was a tap, and deliverTap() offers it from the touched view
 * upwards. touches_ records the fingers now down, and viewWillLeave() corrects those records when
 * a view goes away during a touch. Layout keeps the root view and the keyboard fitted to the
 * bounds.
 */
#include "platform/ui/controllers/Window.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/controllers/AlertView.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/KeyboardView.h"
#include "platform/ui/input/GestureArena.h"
#include "platform/ui/input/GestureRecognizer.h"

namespace platform::ui {

std::shared_ptr<Window> Window::create() {
    auto s = Device::screenSize();
    return std::make_shared<Window>(Rect{0, 0, s.width, s.height});
}

void Window::setRootViewController(std::shared_ptr<ViewController> vc) {
    if (root_ == vc) return;
    auto old = root_;
    root_ = std::move(vc);
    if (old) {
        old->notifyDisappear(false);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
    }
    if (root_) {
        root_->view()->setFrame(bounds());
        insertSubview(root_->view(), 0);
        // In a window that is not key, the appear calls wait for makeKeyAndVisible().
        if (isKeyWindow()) root_->notifyAppear(false);
    }
}

void Window::makeKeyAndVisible() {
    setHidden(false);
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Application::shared().setKeyWindow(self);
    if (root_) root_->notifyAppear(false);
    AlertRegistry::shared().showWaitingIn(self);
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::addOverlay(const std::shared_ptr<View>& view) {
    if (!view || view.get() == this) return;
    auto keep = shared_from_this();
    // Clears out overlays that are gone or have left this window, and the view itself if it is
    // listed, so that adding it again brings it to the top: A, B becomes B, A.
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(),
                                   [&](const auto& w) {
                                       auto v = w.lock();
                                       return !v || v->superview().get() != this || v == view;
                                   }),
                    overlays_.end());
    const bool wasUp = view->superview().get() == this;
    // Listed before it is added, so that layerOf() counts it as an overlay in any sorting the add
    // brings about.
    overlays_.push_back(view);
    if (!wasUp) addSubview(view);
    else subviewsDidChangeOrder();
    // A field the overlay hides gives up the keyboard: nothing typed may land behind it.
    if (auto focus = View::currentFirstResponder();
        focus && focus->window().get() == this && !focus->isDescendantOfView(view.get()))
        focus->resignFirstResponder();
}

bool Window::isOverlay(const View& view) const {
    // An overlay moved to another parent may stay listed until the next addOverlay(), so the list
    // alone does not settle it.
    if (view.superview().get() != this) return false;
    return std::any_of(overlays_.begin(), overlays_.end(), [&](const auto& w) { return w.lock().get() == &view; });
}

std::shared_ptr<View> Window::showAlert(const std::shared_ptr<AlertController>& alert) {
    auto view = std::make_shared<AlertView>(alert);
    view->setFrame(bounds());
    addSubview(view);
    return view;
}

namespace {
Value frameValue(const Rect& r) {
    return Value(Value::Dictionary{{"x", r.minX()}, {"y", r.minY()}, {"width", r.width()}, {"height", r.height()}});
}

void announce(const char* name, const Rect& frame, const std::shared_ptr<Window>& window) {
    Value::Dictionary info{{"UIKeyboardFrameEndUserInfoKey", frameValue(frame)},
                           {"UIKeyboardAnimationDurationUserInfoKey", KeyboardView::kAnimationDuration}};
    NotificationCenter::defaultCenter().postNotification(name, window, Value(std::move(info)));
}
}  // namespace

void Window::showKeyboard(const std::shared_ptr<View>& owner, std::shared_ptr<View> accessory,
                          std::shared_ptr<View> inputView) {
    if (!owner) return;
    auto keep = std::static_pointer_cast<Window>(shared_from_this());
    // The old state is read before the setters below overwrite it; the last line compares against
    // it.
    const bool wasUp = keyboard_ && keyboard_->superview().get() == this;
    const double oldHeight = wasUp ? keyboard_->height() : 0;
    const bool sameOwner = wasUp && keyboard_->owner() == owner;
    if (!keyboard_) keyboard_ = std::make_shared<KeyboardView>();
    keyboard_->setOwner(owner);
    keyboard_->setAccessory(std::move(accessory));
    keyboard_->setInputView(std::move(inputView));
    // Taken after the owner, accessory and input view are set, so the frame and the comparison use
    // the new arrangement.
    const double h = keyboard_->height();
    const Rect frame{0, bounds().height() - h, bounds().width(), h};
    keyboard_->setFrame(frame);
    if (!wasUp) addSubview(keyboard_);
    // Moving between fields at an unchanged height still announces, because the owner differs; the
    // same owner at the same height is silent. In a window 480 high, a change from 216 to 260
    // announces a frame with y 220 and height 260.
    if (!wasUp || !sameOwner || h != oldHeight) announce(KeyboardView::kWillShowNotification, frame, keep);
}

void Window::hideKeyboard(const View* owner) {
    if (!keyboard_ || keyboard_->superview().get() != this) return;
    // A null owner hides the keyboard whoever has it. Otherwise a call for field A does nothing
    // once field B has taken the keyboard over.
    if (owner && keyboard_->owner().get() != owner) return;
    auto keep = std::static_pointer_cast<Window>(shared_from_this());
    // The end frame lies just below the window with its height kept: in a window 480 high, y is
    // 480.
    const Rect frame{0, bounds().height(), bounds().width(), keyboard_->height()};
    // Listeners run while the keyboard is still in the window, so keyboard() returns it to them.
    announce(KeyboardView::kWillHideNotification, frame, keep);
    keyboard_->setAccessory(nullptr);
    keyboard_->setInputView(nullptr);
    keyboard_->setOwner({});
    keyboard_->removeFromSuperview();
}

std::shared_ptr<KeyboardView> Window::keyboard() const {
    // The object is kept for reuse after hiding, so its superview tells whether it is up.
    return keyboard_ && keyboard_->superview().get() == this ? keyboard_ : nullptr;
}

bool Window::isUnderKeyboard(const View& view) const {
    auto k = keyboard();
    if (!k || view.window().get() != this || view.bounds().isEmpty()) return false;
    const Point topLeft = view.convertToWindow({view.bounds().minX(), view.bounds().minY()});
    const Rect f = k->frame();
    // The whole view must lie within the keyboard. With the keyboard from 264 to 480, a bar from
    // 436 to 480 is under it, while one from 250 to 294 is not.
    return topLeft.x >= f.minX() && topLeft.y >= f.minY() && topLeft.x + view.bounds().width() <= f.maxX() &&
           topLeft.y + view.bounds().height() <= f.maxY();
}

// Gives the sorting key, higher being nearer the front: 0 for ordinary views, 0.5 for the
// keyboard, 1 for alerts. Overlays take even numbers from 2 up, and alerts that come from one take
// the odd number above it. The second overlay is thus at 4 and its alerts at 5, below a third
// overlay at 6.
double Window::layerOf(const View& view) const {
    auto overlayIndex = [&](const View* v) -> int {
        for (size_t i = 0; i < overlays_.size(); ++i) {
            auto o = overlays_[i].lock();
            if (o && o->superview().get() == this && v && v->isDescendantOfView(o.get())) return int(i);
        }
        return -1;
    };
    if (int i = overlayIndex(&view); i >= 0) return 2 + 2 * i;
    if (&view == keyboard_.get()) return 0.5;
    if (auto alertView = dynamic_cast<const AlertView*>(&view)) {
        const auto& source = alertView->alert()->sourceView();
        if (int i = overlayIndex(source.get()); i >= 0) return 2 + 2 * i + 1;
        return 1;
    }
    return 0;
}

void Window::subviewsDidChangeOrder() {
    // The sort is stable, so views in one layer keep the order they had among themselves.
    stableSortSubviews([this](const View& v) { return layerOf(v); });
}

std::shared_ptr<View> Window::coveringView() const {
    const Rect b = bounds();
    const auto& subs = subviews();
    // Goes from front to back, so the result is the frontmost view that is fully opaque and fills
    // the window. A dimming view at half alpha does not count.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        const auto& v = *it;
        if (v->isHidden() || v->alpha() < 1 || v->backgroundColor().alpha < 1) continue;
        const Rect f = v->frame();
        if (f.minX() <= b.minX() && f.minY() <= b.minY() && f.maxX() >= b.maxX() && f.maxY() >= b.maxY()) return v;
    }
    return nullptr;
}

std::vector<std::shared_ptr<View>> Window::visibleSubviews() const {
    const auto& subs = subviews();
    auto cover = coveringView();
    // Starts at the covering view itself and drops what lies behind it; with no cover the search
    // begins at the back.
    auto start = cover ? std::find(subs.begin(), subs.end(), cover) : subs.begin();
    std::vector<std::shared_ptr<View>> out;
    for (auto it = start; it != subs.end(); ++it)
        if (!(*it)->isHidden() && (*it)->alpha() >= 0.01) out.push_back(*it);
    return out;
}

void Window::layoutSubviews() {
    if (root_ && root_->isViewLoaded()) root_->view()->setFrame(bounds());
    // The keyboard's place depends on the window's height, so it is put back against the bottom
    // edge.
    if (auto k = keyboard()) k->setFrame({0, bounds().height() - k->height(), bounds().width(), k->height()});
}

void Window::sendEvent(Event& event) {
    auto keep = shared_from_this();
    // Layout comes before the hit test, so touches meet views at their current frames.
    layoutIfNeeded();
    if (!arena_) {
        // The window owns the arena, so a strong reference in this callback would keep both alive
        // for good. The weak one also covers a tap handed back after the window is gone.
        arena_ = std::make_shared<GestureArena>([weak = platform::weakSelf(this)](const GestureArena::HeldTap& tap) {
            if (auto w = weak.lock()) w->deliverTap(tap.view.lock(), tap.point, tap.tapCount);
        });
    }
    auto arena = arena_;
    // The fingers of the event that moved, handed to the gestures together once the event is read.
    std::vector<std::pair<int, Point>> moves;
    auto flushMoves = [&] {
        // The exchange empties the list as it is handed over, so no move is sent twice.
        if (!moves.empty()) arena->fingersMoved(std::exchange(moves, {}));
    };
    for (auto& touch : event.touches) {
        // Keeps the arena's order true to the event: if fingers 1 and 2 move and finger 1 then
        // lifts, both moves arrive together before the lift.
        if (touch.phase != TouchPhase::Moved) flushMoves();
        if (touch.phase == TouchPhase::Began) {
            // The same finger going down again without having lifted: the first touch is over.
            if (touches_.count(touch.id)) {
                // Cancelled rather than ended, so the lost touch does not count as a tap.
                Touch old{TouchPhase::Cancelled, touch.tapCount, touch.location, {}, touch.id};
                finishTouch(old);
            }
            // A view already set in the touch is kept, and the hit test is skipped.
            if (touch.view.expired()) touch.view = hitTest(touch.location);
            TrackedTouch tracked;
            tracked.view = touch.view;
            tracked.last = touch.location;
            // A follower is sought for the first finger alone, from the touched view upwards; the
            // first view to accept stops the search. Later fingers go to the arena.
            if (touches_.empty()) {
                mostFingers_ = 0;
                // A view that follows the finger (a slider's thumb) keeps the whole touch to itself:
                // no gesture of its superviews sees it.
                for (auto v = touch.view.lock(); v; v = v->superview())
                    if (v->touchBegan(v->convertFromWindow(touch.location))) {
                        tracked.follower = v;
                        break;
                    }
            }
            touches_[touch.id] = tracked;
            mostFingers_ = std::max(mostFingers_, touches_.size());
            if (!tracked.follower.lock()) {
                // The gestures are chosen by the view under the arena's first finger; fingers that
                // join later share that set.
                if (arena->fingersDown() == 0) arena->startTouch(recognizersFor(touch.view.lock()));
                arena->fingerDown(touch.id, touch.location);
            }
            continue;
        }
        auto it = touches_.find(touch.id);
        if (it == touches_.end()) continue;  // a finger the window never saw go down
        if (touch.view.expired()) touch.view = it->second.view;
        it->second.last = touch.location;
        if (touch.phase == TouchPhase::Moved) {
            it->second.moved = true;
            if (auto follower = it->second.follower.lock())
                follower->touchMoved(follower->convertFromWindow(touch.location));
            else moves.emplace_back(touch.id, touch.location);
            continue;
        }
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Cancelled) finishTouch(touch);
    }
    flushMoves();
}

void Window::finishTouch(const Touch& touch) {
    auto it = touches_.find(touch.id);
    if (it == touches_.end()) return;
    // Copied and erased before any view is called, so the finger already counts as up if such a
    // call comes back into the window.
    const TrackedTouch tracked = it->second;
    touches_.erase(it);
    auto view = tracked.view.lock();
    const bool cancelled = touch.phase == TouchPhase::Cancelled;
    if (auto follower = tracked.follower.lock()) {
        follower->touchEnded(follower->convertFromWindow(touch.location));
        // A follower that moved was dragged, not tapped.
        if (cancelled || tracked.moved) return;
        // A follower's touch was kept from the arena, so its tap goes straight to the view without
        // waiting for gestures.
        if (view && view->pointInside(view->convertFromWindow(touch.location)))
            deliverTap(view, touch.location, touch.tapCount);
        return;
    }
    auto arena = arena_;
    if (!arena) return;
    arena->fingerUp(touch.id, touch.location, cancelled);
    // Only a lone finger lifted inside the view it went down in is a tap, and only when no gesture
    // that cancels touches took the touch.
    if (cancelled || tracked.viewLeft || mostFingers_ > 1 || arena->cancelsTouches()) return;
    if (!view || !view->pointInside(view->convertFromWindow(touch.location))) return;
    // The arena gets the tap first; it reaches deliverTap() through the callback set in
    // sendEvent().
    arena->tapEnded({view, touch.location, touch.tapCount});
}

void Window::viewWillLeave(const View& leaving) {
    // With no fingers down the arena can still be busy, so both are checked before leaving early.
    if (touches_.empty() && (!arena_ || arena_->isIdle())) return;
    auto keep = shared_from_this();
    auto inside = [&](const View* v) { return v && (v == &leaving || v->isDescendantOfView(&leaving)); };
    std::vector<int> lost;  // fingers whose following view leaves: their touch is over
    for (auto& [id, tracked] : touches_) {
        // The ids are collected first because finishTouch() erases from touches_, which must not
        // happen inside this loop. A finger without a departing follower stays tracked, so its
        // gestures go on, but viewLeft rules out a tap.
        if (auto follower = tracked.follower.lock(); follower && inside(follower.get())) lost.push_back(id);
        else if (auto view = tracked.view.lock(); view && inside(view.get())) tracked.viewLeft = true;
    }
    for (int id : lost) finishTouch(Touch{TouchPhase::Cancelled, 1, touches_[id].last, {}, id});
    if (auto arena = arena_) arena->viewWillLeave(leaving);
}

std::vector<std::shared_ptr<GestureRecognizer>> Window::recognizersFor(const std::shared_ptr<View>& view) const {
    std::vector<std::shared_ptr<GestureRecognizer>> out;
    // Collected from the touched view outwards, so the innermost view's gestures come first.
    for (auto v = view; v; v = v->superview())
        for (auto& g : v->gestureRecognizers())
            if (g->isEnabled()) out.push_back(g);
    return out;
}

void Window::deliverTap(const std::shared_ptr<View>& view, Point location, int tapCount) {
    // The second tap of a double tap has a count of 2 and is not delivered to views.
    if (tapCount != 1) return;
    // Each view is asked with the point in its own coordinates, and the first to accept ends the
    // walk, so a superview gets the tap when the views inside it decline.
    for (auto v = view; v; v = v->superview())
        if (v->tapAt(v->convertFromWindow(location))) break;
}

}  // namespace platform::ui
