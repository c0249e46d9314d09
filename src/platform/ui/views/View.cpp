/*
 * Keeps a tree of rectangles in which a superview owns its subviews through shared pointers and
 * each subview points back weakly, so the tree itself makes no ownership cycle. Additions go
 * through insertSubview, which first takes the view from its old superview; the last subview is
 * the front one. A size change flows down at once through setFrame and resizeSubviews, while
 * layoutIfNeeded later runs the layouts it marked. Walks up superview_ answer the window,
 * visibility and coordinate questions. One process-wide weak slot holds the keyboard focus.
 */
#include "platform/ui/views/View.h"

#include <algorithm>

#include "platform/ui/controllers/Window.h"
#include "platform/ui/input/GestureRecognizer.h"

namespace platform::ui {

View::~View() {
    for (auto& sub : subviews_) sub->superview_.reset();
}

void View::setFrame(const Rect& frame) {
    // The old size is saved before frame_ is overwritten, since resizeSubviews works from the
    // difference. A pure move needs nothing more: subview frames are relative to this view.
    Size old = frame_.size;
    frame_ = frame;
    if (old != frame.size) {
        if (autoresizesSubviews_) resizeSubviews(old);
        needsLayout_ = true;
    }
}

void View::setCenter(Point c) {
    Rect f = frame_;
    f.origin = {c.x - f.size.width / 2, c.y - f.size.height / 2};
    setFrame(f);
}

namespace {
// Spreads `delta` over the flexible parts of one axis in proportion to their current lengths
// (equally when they are all zero), as the platform's autoresizing does.
void distribute(double delta, bool flexLead, bool flexSize, bool flexTrail, double lead, double size, double trail,
                double& newLead, double& newSize) {
    newLead = lead;
    newSize = size;
    double total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
    int count = int(flexLead) + int(flexSize) + int(flexTrail);
    if (count == 0) return;
    auto share = [&](bool flex, double len) {
        if (!flex) return 0.0;
        // With delta 30, a flexible lead of 10 and a flexible size of 20, the lead becomes 20 and
        // the size 40. The trailing part only counts towards the total; its new length follows
        // from the other two. The equal split also avoids dividing by a zero total.
        return total > 0 ? delta * len / total : delta / count;
    };
    newLead = lead + share(flexLead, lead);
    newSize = std::max(0.0, size + share(flexSize, size));
}
}  // namespace

void View::resizeSubviews(Size oldSize) {
    double dw = frame_.size.width - oldSize.width;
    double dh = frame_.size.height - oldSize.height;
    for (auto& sub : subviews_) {
        uint32_t m = sub->autoresizingMask_;
        if (m == AutoresizingNone) continue;
        Rect f = sub->frame_;
        Rect nf = f;
        // The trailing margin is measured against the old size, because the subview's frame still
        // belongs to it, while frame_ already holds the new one.
        distribute(dw, m & FlexibleLeftMargin, m & FlexibleWidth, m & FlexibleRightMargin, f.minX(), f.width(),
                   oldSize.width - f.maxX(), nf.origin.x, nf.size.width);
        distribute(dh, m & FlexibleTopMargin, m & FlexibleHeight, m & FlexibleBottomMargin, f.minY(), f.height(),
                   oldSize.height - f.maxY(), nf.origin.y, nf.size.height);
        sub->setFrame(nf);
    }
}

namespace {
// A view taken from under a finger ends that finger's gestures on it, as a touch screen does (a
// row's cell re-used for another row must not take a long press meant for the first).
void leaveTouches(View& view) {
    if (!view.superview()) return;
    if (auto w = view.window()) w->viewWillLeave(view);
}
}  // namespace

void View::detachFromParent() {
    if (auto parent = superview_.lock()) {
        auto& v = parent->subviews_;
        // This can drop the last owning reference to the view, so callers hold one of their own
        // until they are done with it.
        v.erase(std::remove_if(v.begin(), v.end(), [this](const auto& s) { return s.get() == this; }), v.end());
    }
    superview_.reset();
}

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, subviews_.size() + 1); }

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
    if (!view || view.get() == this) return;
    auto keep = view;  // the view may be held only by its old superview
    // Moving a view within the same superview keeps its touches. For a real move this must run
    // before detaching, as window() is found through the superview links.
    if (view->superview().get() != this) leaveTouches(*view);
    view->detachFromParent();
    // Clamped only after detaching, which may have shortened this very list: with three subviews,
    // re-adding the first asks for index 4 and lands at 2, the front.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = weak_from_this();
    view->didMoveToSuperview();
    subviewsDidChangeOrder();
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // A sibling that is not a subview here gives index 0, the back.
    insertSubview(view, it == subviews_.end() ? 0 : static_cast<size_t>(it - subviews_.begin()));
}

void View::removeFromSuperview() {
    auto keep = shared_from_this();
    // What leaves the screen gives up the keyboard focus (and its keyboard) first.
    if (auto focus = currentFirstResponder(); focus && (focus.get() == this || focus->isDescendantOfView(this)))
        focus->resignFirstResponder();
    leaveTouches(*this);
    detachFromParent();
    didMoveToSuperview();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    // Moves one element and keeps the order of the rest: bringing B forward turns A, B, C into A,
    // C, B.
    std::rotate(it, it + 1, subviews_.end());
    subviewsDidChangeOrder();
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) return;
    std::rotate(subviews_.begin(), it, it + 1);
    subviewsDidChangeOrder();
}

void View::stableSortSubviews(const std::function<double(const View&)>& rank) {
    // Does not call subviewsDidChangeOrder, so an override of that hook can sort without calling
    // itself again.
    std::stable_sort(subviews_.begin(), subviews_.end(),
                     [&](const auto& a, const auto& b) { return rank(*a) < rank(*b); });
}

bool View::isDescendantOfView(const View* view) const {
    if (!view) return false;
    for (const View* v = this; v;) {
        if (v == view) return true;
        auto parent = v->superview_.lock();
        v = parent.get();
    }
    return false;
}

std::shared_ptr<View> View::viewWithTag(int64_t tag) {
    if (tag_ == tag) return shared_from_this();
    for (auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

std::shared_ptr<Window> View::window() const {
    std::shared_ptr<const View> v = shared_from_this();
    while (v) {
        if (auto w = std::dynamic_pointer_cast<const Window>(v)) return std::const_pointer_cast<Window>(w);
        v = v->superview_.lock();
    }
    return nullptr;
}

std::shared_ptr<View> View::hitTest(Point point) {
    // A point outside this view rules out its subviews too, even one that reaches beyond these
    // bounds.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01 || !pointInside(point)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& sub = *it;
        // From this view's coordinates to the subview's: for a subview at (10, 20) scrolled by (0,
        // 100), the point (15, 30) becomes (5, 110).
        Point p{point.x - sub->frame_.origin.x + sub->boundsOrigin_.x,
                point.y - sub->frame_.origin.y + sub->boundsOrigin_.y};
        if (auto hit = sub->hitTest(p)) return hit;
    }
    return shared_from_this();
}

Point View::convertToWindow(Point p) const {
    const View* v = this;
    std::shared_ptr<View> hold;
    while (v) {
        // Stops before adding the window's own origin; without a window the walk ends above the
        // topmost view.
        if (dynamic_cast<const Window*>(v)) break;
        p = {p.x - v->boundsOrigin_.x + v->frame_.origin.x, p.y - v->boundsOrigin_.y + v->frame_.origin.y};
        hold = v->superview_.lock();
        v = hold.get();
    }
    return p;
}

Point View::convertFromWindow(Point p) const {
    // The conversion is a pure shift, so converting the zero point gives the whole offset to
    // subtract.
    Point zero = convertToWindow({0, 0});
    return {p.x - zero.x, p.y - zero.y};
}

bool View::isVisibleOnScreen() const {
    std::shared_ptr<const View> v = shared_from_this();
    while (v) {
        if (v->hidden_ || v->alpha_ < 0.01) return false;
        v = v->superview_.lock();
    }
    return true;
}

namespace {
std::weak_ptr<View>& firstResponderSlot() {
    // Being weak, the slot does not keep a view alive: once the holder is destroyed, nobody has
    // the focus.
    static std::weak_ptr<View> slot;  // main thread only, like every view
    return slot;
}
}  // namespace

bool View::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    if (isFirstResponder()) return true;
    if (auto current = firstResponderSlot().lock())
        if (!current->resignFirstResponder()) return false;
    firstResponderSlot() = weak_from_this();
    return true;
}

bool View::resignFirstResponder() {
    // Resigning a view that lacks the focus leaves the real holder alone.
    if (isFirstResponder()) firstResponderSlot().reset();
    return true;
}

bool View::isFirstResponder() const { return firstResponderSlot().lock().get() == this; }

std::shared_ptr<View> View::currentFirstResponder() { return firstResponderSlot().lock(); }

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer || std::find(gestures_.begin(), gestures_.end(), recognizer) != gestures_.end()) return;
    gestures_.push_back(recognizer);
    recognizer->attach(weak_from_this());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto it = std::find(gestures_.begin(), gestures_.end(), recognizer);
    if (it == gestures_.end()) return;
    (*it)->attach({});
    gestures_.erase(it);
}

void View::layoutIfNeeded() {
    if (needsLayout_ || laysOutEveryPass()) {
        // Cleared before the layout runs, so a mark set during it survives for the next pass.
        // Subviews come after, so those resized by this layout are laid out in the same pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    auto subs = subviews_;  // layout may add or remove subviews
    for (auto& sub : subs) sub->layoutIfNeeded();
}

Size View::sizeThatFits(Size) const { return frame_.size; }

void View::sizeToFit() {
    Size s = sizeThatFits({frame_.width(), frame_.height()});
    setFrame({frame_.origin, s});
}

std::string View::describeSelf() const { return {}; }

void View::describe(std::string& out, int indent) const {
    if (hidden_ || alpha_ < 0.01) return;
    std::string line = describeSelf();
    if (!line.empty()) {
        out.append(static_cast<size_t>(indent) * 2, ' ');
        out += line;
        out += '\n';
        // Only a printed line adds a level; the subviews of a view without one take its place at
        // the same depth.
        ++indent;
    }
    describeSubviews(out, indent);
}

void View::describeSubviews(std::string& out, int indent) const {
    for (auto& sub : subviews_) sub->describe(out, indent);
}

std::string View::description() const {
    std::string out;
    describe(out, 0);
    return out;
}

}  // namespace platform::ui
