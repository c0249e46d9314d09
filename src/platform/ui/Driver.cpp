/*
 * Plays a user's finger on a window: it finds views by a predicate, checks that a touch would land
 * on them, and sends touch events that the window delivers. Searches go through findViews(), front
 * to back. Taps on rows, buttons, bar items and tabs end in tapView(), while swipes, pans,
 * sliders, pickers and scrolling end in drag(). Gestures that take time advance the main run
 * loop's clock while the finger is down, so timers fire in the middle of them. A target that
 * cannot be touched gives false, and whyCovered() can then put into words what lies over it.
 */
#include "platform/ui/Driver.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Ascii.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/controllers/AlertView.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/controllers/BarItemView.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/TabBarController.h"
#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/views/Button.h"
#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/PickerView.h"
#include "platform/ui/views/ScrollView.h"
#include "platform/ui/views/SearchBar.h"
#include "platform/ui/views/SegmentedControl.h"
#include "platform/ui/views/Slider.h"
#include "platform/ui/views/Switch.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/TextField.h"
#include "platform/ui/views/TextView.h"

namespace platform::ui {

Driver::Driver(std::shared_ptr<Window> window) : window_(std::move(window)) {}

// Without a window of its own the driver asks for the key window on each call, so it follows a
// change of key window. The result can be null, which callers check.
std::shared_ptr<Window> Driver::window() const { return window_ ? window_ : Application::shared().keyWindow(); }

namespace {
// Descends through the selected tab and the top of stacks to the content screen.
std::shared_ptr<ViewController> contentOf(std::shared_ptr<ViewController> vc) {
    // Each turn goes one container deeper, so a stack inside a tab is followed too. A container
    // with nothing selected, or an empty stack, is itself the answer.
    while (vc) {
        if (auto tab = std::dynamic_pointer_cast<TabBarController>(vc)) {
            if (!tab->selectedViewController()) break;
            vc = tab->selectedViewController();
        } else if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) {
            if (!nav->topViewController()) break;
            vc = nav->topViewController();
        } else {
            break;
        }
    }
    return vc;
}

std::shared_ptr<ViewController> topPresented(std::shared_ptr<ViewController> vc) {
    while (vc && vc->presentedViewController()) vc = vc->presentedViewController();
    return vc;
}

void collect(const std::shared_ptr<View>& v, const std::function<bool(View&)>& pred,
             std::vector<std::shared_ptr<View>>& out) {
    // A hidden or almost transparent view cuts off its whole subtree. Alpha is judged view by
    // view, not multiplied down the tree: 0.05 inside 0.05 still counts as visible.
    if (!v || v->isHidden() || v->alpha() < 0.01) return;
    // A parent goes in before its subviews, so the first match in a branch is the outermost one.
    if (pred(*v)) out.push_back(v);
    for (auto& sub : v->subviews()) collect(sub, pred, out);
}

// Whether a bar item answers to `title`: its title, its custom button's title or its picture.
bool itemTitled(const BarButtonItem& item, const std::string& title) {
    if (item.title() == title) return true;
    if (auto b = std::dynamic_pointer_cast<Button>(item.customView())) {
        // A picture button is named by its picture, as the screen shows it.
        if (b->currentTitle().empty()) return !b->image().name.empty() && b->image().name == title;
        return b->currentTitle() == title;
    }
    // Reached when the item has no custom button. The check for an empty name keeps an item
    // without a picture from matching an empty `title` here.
    return !item.image().name.empty() && item.image().name == title;
}
}  // namespace

std::vector<std::shared_ptr<View>> Driver::findViews(const std::function<bool(View&)>& pred) const {
    std::vector<std::shared_ptr<View>> out;
    auto w = window();
    if (!w) return out;
    // Layout runs before the search, so that the predicate sees current frames and subviews.
    w->layoutIfNeeded();
    auto visible = w->visibleSubviews();
    // From last to first: later subviews lie on top, so matches in the frontmost one lead the list
    // and findView() returns them first.
    for (auto it = visible.rbegin(); it != visible.rend(); ++it) collect(*it, pred, out);
    return out;
}

std::shared_ptr<View> Driver::findView(const std::function<bool(View&)>& pred) const {
    auto found = findViews(pred);
    return found.empty() ? nullptr : found.front();
}

bool Driver::isReachable(const View& view) const {
    auto w = window();
    if (!w || view.window() != w || !view.isVisibleOnScreen()) return false;
    w->layoutIfNeeded();
    const Rect b = view.bounds();
    if (b.width() <= 0 || b.height() <= 0) return false;
    // The centre alone decides: a view with a covered corner is reachable, one with a covered
    // centre is not. A hit on a descendant counts, since the finger still lands inside the view.
    auto hit = w->hitTest(view.convertToWindow({b.midX(), b.midY()}));
    return hit && (hit.get() == &view || hit->isDescendantOfView(&view));
}

bool Driver::isShown(const View& view) const {
    // Looked up by identity among the views the search visits, so a hidden ancestor rules the view
    // out as well.
    if (findViews([&view](View& v) { return &v == &view; }).empty()) return false;
    // An alert on top takes the keyboard for its own fields: what lies behind it is not typed into.
    auto alert = findReachableView([](View& v) { return dynamic_cast<AlertView*>(&v) != nullptr; });
    return !alert || view.isDescendantOfView(alert.get());
}

std::shared_ptr<View> Driver::findReachableView(const std::function<bool(View&)>& pred) const {
    // Unlike findView(), which returns the first match even when it is covered, this goes on to
    // the next match until one can be touched.
    for (auto& v : findViews(pred))
        if (isReachable(*v)) return v;
    return nullptr;
}

std::shared_ptr<ViewController> Driver::topViewController() const {
    auto w = window();
    if (!w) return nullptr;
    w->layoutIfNeeded();
    auto visible = w->visibleSubviews();
    // The frontmost subview that has a view controller decides. The root and its chain of
    // presentations are the fallback when none has one.
    for (auto it = visible.rbegin(); it != visible.rend(); ++it)
        if (auto vc = (*it)->viewController()) return contentOf(vc);
    return contentOf(topPresented(w->rootViewController()));
}

std::shared_ptr<TableView> Driver::table() const {
    // The predicate has already tested the type, so the static cast needs no check of its own;
    // null stays null.
    return std::static_pointer_cast<TableView>(
        findView([](View& v) { return dynamic_cast<TableView*>(&v) != nullptr; }));
}

bool Driver::tapView(const std::shared_ptr<View>& view, int tapCount) {
    auto w = window();
    if (!view || !w || !isReachable(*view)) return false;
    Rect b = view->bounds();
    Point p = view->convertToWindow({b.midX(), b.midY()});
    // Touch i carries tap count i: for a `tapCount` of 2 the window gets Began 1, Ended 1, Began
    // 2, Ended 2, all at the point worked out before the first.
    for (int i = 1; i <= tapCount; ++i) {
        Event down{{Touch{TouchPhase::Began, i, p, {}}}};
        w->sendEvent(down);
        // The Began touch goes out without a view, and the one it holds after delivery is handed
        // to the Ended touch. Both halves of the tap thus belong to the same view, even if the
        // touch changed what lies at that point.
        auto hit = down.touches[0].view.lock();
        Event up{{Touch{TouchPhase::Ended, i, p, hit}}};
        w->sendEvent(up);
    }
    return true;
}

bool Driver::tapAt(const std::shared_ptr<View>& view, Point point) {
    auto w = window();
    if (!view || !w || !isReachable(*view)) return false;
    const Point p = view->convertToWindow(point);
    auto target = w->hitTest(p);
    // isReachable() has tested the centre, not `point`, which may lie outside the view or under
    // something else. Both tests must pass.
    if (!target || !(target == view || target->isDescendantOfView(view.get()))) return false;
    Event down{{Touch{TouchPhase::Began, 1, p, {}}}};
    w->sendEvent(down);
    Event up{{Touch{TouchPhase::Ended, 1, p, down.touches[0].view}}};
    w->sendEvent(up);
    return true;
}

bool Driver::drag(const std::shared_ptr<View>& view, Point from, Point to, int steps, double seconds) {
    auto w = window();
    if (!view || !w || !isReachable(*view)) return false;
    // Both ends become window coordinates before the first event, so the finger's path stays fixed
    // even when the view moves along with it.
    const Point start = view->convertToWindow(from), end = view->convertToWindow(to);
    auto target = w->hitTest(start);
    // The start alone must land on the view; the path may leave it, as a finger's does.
    if (!target || !(target == view || target->isDescendantOfView(view.get()))) return false;
    Event down{{Touch{TouchPhase::Began, 1, start, {}}}};
    w->sendEvent(down);
    auto hit = down.touches[0].view;
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        // Time passes before each move: 4 steps over 0.1 seconds move at 0.025, 0.05, 0.075 and
        // 0.1, and the finger lifts right after the last. With `seconds` at 0 the clock stands
        // still.
        if (seconds > 0) advance(seconds / steps);
        const double f = double(i) / steps;
        Event move{
            {Touch{TouchPhase::Moved, 1, {start.x + (end.x - start.x) * f, start.y + (end.y - start.y) * f}, hit}}};
        w->sendEvent(move);
    }
    Event up{{Touch{TouchPhase::Ended, 1, end, hit}}};
    w->sendEvent(up);
    return true;
}

namespace {
// Whether a finger at `p` (window coordinates) lands on `view` or inside it.
bool lands(Window& w, const View& view, Point p) {
    auto target = w.hitTest(p);
    return target && (target.get() == &view || target->isDescendantOfView(&view));
}

Point centreOf(const View& view) {
    const Rect b = view.bounds();
    return view.convertToWindow({b.midX(), b.midY()});
}
}  // namespace

bool Driver::hold(const std::shared_ptr<View>& view, double seconds) {
    auto w = window();
    if (!view || !w || !isReachable(*view)) return false;
    const Point p = centreOf(*view);
    Event down{{Touch{TouchPhase::Began, 1, p, {}}}};
    w->sendEvent(down);
    // Timers due within `seconds` fire while the finger is still down. Unlike longPress(), this
    // does not ask whether anything recognises the hold.
    advance(seconds);
    Event up{{Touch{TouchPhase::Ended, 1, p, down.touches[0].view}}};
    w->sendEvent(up);
    return true;
}

bool Driver::pinch(const std::shared_ptr<View>& view, double scale) {
    auto w = window();
    // Written as !(scale > 0) so that a NaN is refused along with zero and negative values.
    if (!view || !w || !(scale > 0) || !isReachable(*view)) return false;
    const Point c = centreOf(*view);
    // Half the fingers' distance: a quarter of the view's smaller side, but wide enough for a
    // small scale change to register.
    const double r = std::max(40.0, std::min(view->bounds().width(), view->bounds().height()) / 4);
    const Point a{c.x - r, c.y}, b{c.x + r, c.y};
    // The fingers start at least 40 to either side of the centre, which can fall outside a narrow
    // view; then no event is sent at all.
    if (!lands(*w, *view, a) || !lands(*w, *view, b)) return false;
    Event down{{Touch{TouchPhase::Began, 1, a, {}, 1}, Touch{TouchPhase::Began, 1, b, {}, 2}}};
    w->sendEvent(down);
    constexpr int kSteps = 4;
    Point pa = a, pb = b;
    for (int i = 1; i <= kSteps; ++i) {
        advance(0.05);
        // The distance changes evenly from r to r * scale: with r = 40 and a scale of 2 it goes
        // 50, 60, 70, 80.
        const double d = r * (1 + (scale - 1) * double(i) / kSteps);
        pa = {c.x - d, c.y};
        pb = {c.x + d, c.y};
        Event move{{Touch{TouchPhase::Moved, 1, pa, {}, 1}, Touch{TouchPhase::Moved, 1, pb, {}, 2}}};
        w->sendEvent(move);
    }
    Event up{{Touch{TouchPhase::Ended, 1, pa, {}, 1}, Touch{TouchPhase::Ended, 1, pb, {}, 2}}};
    w->sendEvent(up);
    return true;
}

bool Driver::swipe(const std::shared_ptr<View>& view, SwipeDirection direction) {
    if (!view) return false;
    const Rect b = view->bounds();
    const bool across = direction == SwipeLeft || direction == SwipeRight;
    const double extent = across ? b.width() : b.height();
    // A row 320 wide gives 256, cut to 200: the finger starts 100 from the centre and ends 100
    // beyond it. A view 60 wide gives 48, raised to 80: the start is held to 29 from the centre, 1
    // inside the edge, and the finger ends 21 outside the view. That works because drag() tests
    // the start alone.
    const double length = std::clamp(extent * 0.8, 80.0, 200.0);
    // Centred on the view where it is long enough; from just inside its edge where it is not.
    const double half = std::min(length / 2, extent / 2 - 1);
    // Right and down are positive, since y grows downwards in view coordinates.
    const double sign = (direction == SwipeRight || direction == SwipeDown) ? 1 : -1;
    Point from{b.midX(), b.midY()}, to = from;
    if (across) from.x -= sign * half, to.x = from.x + sign * length;
    else from.y -= sign * half, to.y = from.y + sign * length;
    return drag(view, from, to, 4, 0.1);
}

bool Driver::pan(const std::shared_ptr<View>& view, Point by) {
    if (!view) return false;
    const Rect b = view->bounds();
    const Point from{b.midX(), b.midY()};
    // Ten moves over a full second, against four in a tenth of a second for swipe(). The clock
    // moves on by that second, so timers due in it fire during the pan.
    return drag(view, from, {from.x + by.x, from.y + by.y}, 10, 1.0);
}

bool Driver::setSwitch(const std::shared_ptr<Switch>& control, std::optional<bool> on) {
    if (!control) return false;
    // Already as wanted: a tap would turn it over, so none is sent. The result still tells whether
    // a finger could reach the switch.
    if (on && control->isOn() == *on) return isReachable(*control);
    // The state is read back after the tap, so a switch that did not change gives false. Without a
    // wanted state a delivered tap is enough.
    return tapView(control) && (!on || control->isOn() == *on);
}

bool Driver::slide(const std::shared_ptr<Slider>& control, double value) {
    if (!control) return false;
    // Starts where the current value puts the knob. True means the drag was carried out, not that
    // the slider now holds `value`.
    return drag(control, control->pointForValue(control->value()), control->pointForValue(value));
}

bool Driver::tapSegment(const std::shared_ptr<SegmentedControl>& control, size_t index) {
    if (!control || index >= control->numberOfSegments()) return false;
    return tapAt(control, control->centerOfSegment(index));
}

bool Driver::pick(const std::shared_ptr<PickerView>& picker, int64_t component, int64_t row) {
    if (!picker || component < 0 || component >= picker->numberOfComponents() || row < 0 ||
        row >= picker->numberOfRowsInComponent(component))
        return false;
    const Point start = picker->centerOfComponent(component);
    // The finger moves against the rows: from row 2 to row 5 it goes up by three row heights, and
    // a lower row makes `turn` negative and the finger go down.
    const double turn = double(row - picker->selectedRowInComponent(component)) * PickerView::kRowHeight;
    // The row is selected already, so as in setSwitch() nothing is sent and reachability is the
    // answer.
    if (turn == 0) return isReachable(*picker);
    return drag(picker, start, {start.x, start.y - turn});
}

bool Driver::tapRow(int64_t section, int64_t row) {
    auto t = table();
    if (!t || !t->isValid({section, row})) return false;
    // The scroll comes before the cell is asked for, so that the cell and the tap point match the
    // row's final place.
    t->scrollToRowAtIndexPath({section, row}, ScrollPosition::None, false);
    auto cell = t->cellForRowAtIndexPath({section, row});
    return cell && tapView(cell);
}

bool Driver::tapRowWithText(const std::string& text, Search search) {
    auto t = table();
    auto ip = t ? rowNamed(text, search) : std::nullopt;
    // Text that isRowNumber() accepts is refused even when rowNamed() finds a row for it; tapRow()
    // takes rows by number.
    if (!ip || isRowNumber(text)) return false;
    // Scrolled into view first, as by its number: a row partly under a bar is tapped where it shows.
    return tapRow(ip->section, ip->row);
}

bool Driver::tapAccessory(int64_t section, int64_t row) {
    auto t = table();
    if (!t || !t->isValid({section, row})) return false;
    t->scrollToRowAtIndexPath({section, row}, ScrollPosition::None, false);
    auto cell = t->cellForRowAtIndexPath({section, row});
    if (!cell) return false;
    // Puts the accessory in its place before its centre is used as the tap point. A custom
    // accessory view takes precedence over the built-in button.
    cell->layoutIfNeeded();
    if (cell->accessoryView()) return tapView(cell->accessoryView());
    return cell->accessoryButton() && tapView(cell->accessoryButton());
}

bool Driver::swipeToDelete(int64_t section, int64_t row) {
    if (!swipeRow(section, row)) return false;
    // swipeRow() has already confirmed that this row shows its delete confirmation. The cell is
    // asked for afresh because the swipe may have changed the table, and its layout then places
    // the button to be tapped.
    auto cell = table()->cellForRowAtIndexPath({section, row});
    if (!cell) return false;
    cell->layoutIfNeeded();
    return cell->deleteConfirmationButton() && tapView(cell->deleteConfirmationButton());
}

bool Driver::swipeRow(int64_t section, int64_t row) {
    auto t = table();
    if (!t || !t->isValid({section, row})) return false;
    t->scrollToRowAtIndexPath({section, row}, ScrollPosition::None, false);
    auto cell = t->cellForRowAtIndexPath({section, row});
    if (!cell || !swipe(cell, SwipeLeft)) return false;
    // A swipe can be delivered and still open nothing, so the table is asked which row shows the
    // confirmation. When none does, the empty optional compares unequal and the result is false.
    return t->deleteConfirmationRow() == std::optional<IndexPath>(IndexPath{section, row});
}

bool Driver::longPress(const std::shared_ptr<View>& view, double seconds) {
    auto w = window();
    // isReachable() is not used here: it would refuse a view that takes no touches itself, which
    // the hit test below accepts when the finger lands on a view around it.
    if (!view || !w || view->window() != w || !view->isVisibleOnScreen()) return false;
    w->layoutIfNeeded();
    const Rect b = view->bounds();
    if (b.width() <= 0 || b.height() <= 0) return false;
    const Point p = view->convertToWindow({b.midX(), b.midY()});
    // The finger rests on the view, on a view inside it, or on the view it lies in when it takes
    // no touches itself (a tile's name).
    auto hit = w->hitTest(p);
    if (!hit || !(hit == view || hit->isDescendantOfView(view.get()) || view->isDescendantOfView(hit.get())))
        return false;
    // Only where a long press can be recognised, and for as long as the slowest of them needs.
    double needed = -1;
    // Shared pointers, so that the recognisers can still be asked after the hold, when their view
    // may be gone.
    std::vector<std::shared_ptr<LongPressGestureRecognizer>> presses;
    // Climbs from the view under the finger through its superviews, as a press on any of them may
    // be the one meant. With minimum durations of 0.5 and 0.8 and no `seconds` given, the finger
    // rests for 0.9.
    for (auto v = hit; v; v = v->superview())
        for (auto& g : v->gestureRecognizers())
            if (auto press = std::dynamic_pointer_cast<LongPressGestureRecognizer>(g); press && press->isEnabled()) {
                needed = std::max(needed, press->minimumPressDuration());
                presses.push_back(press);
            }
    // Still at -1, so there is no enabled long press here. A minimum duration of 0 counts as one
    // found.
    if (needed < 0) return false;
    Event down{{Touch{TouchPhase::Began, 1, p, {}}}};
    w->sendEvent(down);
    advance(seconds > 0 ? seconds : needed + 0.1);
    // A hold long enough in which none began was cut short (the view was taken out under the
    // finger: a list reloaded). One asked to be shorter is a tap, as asked.
    const bool began = std::any_of(presses.begin(), presses.end(), [](const auto& g) { return g->hasRecognized(); });
    // The recognisers are asked before this event goes out, while the finger is still down, so
    // lifting it cannot change the answer.
    Event up{{Touch{TouchPhase::Ended, 1, p, down.touches[0].view}}};
    w->sendEvent(up);
    // With 0.5 needed, a hold asked to last 0.3 succeeds without a press having begun, while one
    // asked to last 1 succeeds only if a press did begin.
    return began || (seconds > 0 && seconds < needed);
}

bool Driver::longPressRow(int64_t section, int64_t row, double seconds) {
    auto t = table();
    if (!t || !t->isValid({section, row})) return false;
    t->scrollToRowAtIndexPath({section, row}, ScrollPosition::None, false);
    // A row without a cell passes null on, which longPress() refuses.
    return longPress(t->cellForRowAtIndexPath({section, row}), seconds);
}

namespace {
// A button answers to its title, or, when it shows a picture only, to the picture's name as the
// screen shows it ("Button [playVideo.png]").
bool isButtonTitled(View& v, const std::string& title) {
    auto b = dynamic_cast<Button*>(&v);
    if (!b) return false;
    // A button with a title does not answer to its picture's name.
    if (!b->currentTitle().empty()) return b->currentTitle() == title;
    const std::string picture = b->image(b->currentState()).label();
    return !picture.empty() && picture == title;
}
}  // namespace

void Driver::revealInScrollViews(const std::shared_ptr<View>& view) {
    if (!view) return;
    // From the innermost scroll view outwards. The position is worked out anew in each turn,
    // because scrolling an inner view has just moved the target on the window.
    for (auto sv = view->superview(); sv; sv = sv->superview()) {
        auto scroll = std::dynamic_pointer_cast<ScrollView>(sv);
        if (!scroll || !scroll->isScrollEnabled()) continue;
        // The view's frame in the scroll view's content coordinates.
        const Point a = view->convertToWindow({0, 0}), o = scroll->convertToWindow({0, 0});
        const Rect inContent{a.x - o.x, a.y - o.y, view->frame().width(), view->frame().height()};
        const Rect b = scroll->bounds();
        Point target = scroll->contentOffset();
        // Scrolls as little as needed. With 0 to 320 in sight, a view from 400 to 500 gives a
        // target of 500 - 320 = 180, which brings its right edge just into sight. A view that
        // begins before the visible part is aligned by its start instead, even if it also runs
        // past the end.
        if (inContent.minX() < b.minX()) target.x = inContent.minX();
        else if (inContent.maxX() > b.maxX()) target.x = inContent.maxX() - b.width();
        if (inContent.minY() < b.minY()) target.y = inContent.minY();
        else if (inContent.maxY() > b.maxY()) target.y = inContent.maxY() - b.height();
        if (!(target == scroll->contentOffset())) scrollContent(scroll, target);
    }
}

bool Driver::scrollContent(const std::shared_ptr<ScrollView>& scroll, Point offset) {
    if (!scroll || !scroll->isScrollEnabled()) return false;
    const Point max = scroll->maximumContentOffset();  // never less than the inset's top left
    const EdgeInsets& inset = scroll->contentInset();
    // An offset out of range is pulled to the nearest edge, not refused.
    offset = {std::clamp(offset.x, -inset.left, max.x), std::clamp(offset.y, -inset.top, max.y)};
    const Point from = scroll->contentOffset();
    // The finger moves against the offset: going from 100 to 300 takes a stroke of -200.
    Point by{from.x - offset.x, from.y - offset.y};
    // Nothing to move counts as success, also when an offset beyond the edge was pulled back to
    // the present one. It also keeps the length below from being zero when it is divided by.
    if (by.x == 0 && by.y == 0) return true;
    // A pan starts only once the finger has gone a little way: a shorter move goes that far, the
    // content stopping at its edge.
    const double length = std::hypot(by.x, by.y);
    if (length < PanGestureRecognizer::kMinimumDistance + 1) {
        // If the minimum distance were 10, a move by 2 would be stretched by 11 / 2 to a stroke of
        // 11 in the same direction.
        const double f = (PanGestureRecognizer::kMinimumDistance + 1) / length;
        by = {by.x * f, by.y * f};
    }
    // A brisk stroke from the middle: a slow one could rest on a key long enough to be its long press.
    const Rect b = scroll->bounds();
    const Point start{b.midX(), b.midY()};
    // Success means that the content has moved from where it was, not that it stands exactly at
    // `offset`.
    return drag(scroll, start, {start.x + by.x, start.y + by.y}, 4, 0.2) && !(scroll->contentOffset() == from);
}

namespace {
// Whether `scroll` has content beyond its visible part, past its end (down) or before its start.
bool hasMore(const ScrollView& scroll, bool down) {
    if (!scroll.isScrollEnabled()) return false;
    const double y = scroll.contentOffset().y;
    // Half a point of slack keeps a rounding remainder from passing for more content: with a
    // maximum of 500, an offset of 499.6 is at the end and 499 is not.
    return down ? y < scroll.maximumContentOffset().y - 0.5 : y > -scroll.contentInset().top + 0.5;
}
}  // namespace

std::shared_ptr<ScrollView> Driver::scrollable(bool down) const {
    // The table goes first, even if another scroll view lies in front of it. Failing that, the
    // first reachable one in front-to-back order with content left in this direction is taken.
    if (auto t = table(); t && isReachable(*t) && hasMore(*t, down)) return t;
    for (auto& v : findViews([down](View& v) {
             auto scroll = dynamic_cast<ScrollView*>(&v);
             return scroll && hasMore(*scroll, down);
         }))
        if (isReachable(*v)) return std::static_pointer_cast<ScrollView>(v);
    return nullptr;
}

bool Driver::scrollPage(const std::shared_ptr<ScrollView>& scroll, bool down) {
    if (!scroll) return false;
    constexpr double kKeptInSight = 44;  // a row's height
    const EdgeInsets& inset = scroll->contentInset();
    // A height of 480 with insets of 64 and 44 gives 480 - 64 - 44 - 44 = 328, so a row's height
    // of the old page stays in sight. A very low view still moves by 44. scrollContent() stops the
    // page at the edges.
    const double page = std::max(kKeptInSight, scroll->bounds().height() - inset.top - inset.bottom - kKeptInSight);
    const Point from = scroll->contentOffset();
    return scrollContent(scroll, {from.x, from.y + (down ? page : -page)});
}

bool Driver::tapButton(const std::string& title) {
    // A match that can be touched as things stand is taken before anything is scrolled.
    if (auto b = findReachableView([&](View& v) { return isButtonTitled(v, title); })) return tapView(b);
    // A button swiped out of sight: swipe it back, as a finger would, then tap it.
    for (auto& b : findViews([&](View& v) { return isButtonTitled(v, title); })) {
        // Scrolling is not undone when the button stays out of reach, so a call that returns false
        // can leave the content moved.
        revealInScrollViews(b);
        if (isReachable(*b)) return tapView(b);
    }
    return false;
}

bool Driver::longPressButton(const std::string& title, double seconds) {
    // The same two passes as in tapButton(), so both settle on a button by the same rule.
    if (auto b = findReachableView([&](View& v) { return isButtonTitled(v, title); })) return longPress(b, seconds);
    for (auto& b : findViews([&](View& v) { return isButtonTitled(v, title); })) {
        revealInScrollViews(b);
        if (isReachable(*b)) return longPress(b, seconds);
    }
    return false;
}

bool Driver::tapButtonListedUnder(const std::string& line, const std::string& title) {
    const std::string word = Ascii::lowered(line);
    return tapView(findReachableView([&](View& v) {
        if (!isButtonTitled(v, title)) return false;
        // The nearest ancestor that describes itself decides, by its first word and without regard
        // to case: "Cell [a]" answers to "cell". If it does not match, ancestors further out are
        // not tried.
        for (auto around = v.superview(); around; around = around->superview()) {
            const std::string text = around->describeSelf();
            if (text.empty()) continue;
            return Ascii::lowered(text.substr(0, text.find(' '))) == word;
        }
        return false;
    }));
}

bool Driver::tapButtonWithTag(int64_t tag) {
    return tapView(findReachableView([&](View& v) { return dynamic_cast<Button*>(&v) && v.tag() == tag; }));
}

bool Driver::tapBarItem(const std::string& title, BarPlace place) {
    auto onBar = [place](const View& v) {
        if (place == BarPlace::Any) return true;
        // The direct superview is what counts: an item nested deeper in a bar matches
        // BarPlace::Any alone.
        auto bar = v.superview();
        return place == BarPlace::Toolbar ? dynamic_cast<Toolbar*>(bar.get()) != nullptr
                                          : dynamic_cast<NavigationBar*>(bar.get()) != nullptr;
    };
    return tapView(findReachableView([&](View& v) {
        auto item = dynamic_cast<BarItemView*>(&v);
        return item && itemTitled(*item->item(), title) && onBar(v);
    }));
}

std::string Driver::whyCovered(const std::string& title) const {
    // Covers the things that can be tapped by name: buttons, tiles, bar items, and rows by their
    // text label.
    auto named = [&](View& v) {
        if (isButtonTitled(v, title) || isTileNamed(v, title)) return true;
        if (auto item = dynamic_cast<BarItemView*>(&v)) return itemTitled(*item->item(), title);
        auto cell = dynamic_cast<TableViewCell*>(&v);
        return cell && cell->textLabel()->text() == title;
    };
    // Matches without a reason, such as one that can be touched, return an empty string and are
    // passed over; the first real reason is returned.
    for (auto& v : findViews(named))
        if (std::string why = whyCovered(*v, quotedText(title)); !why.empty()) return why;
    return {};
}

std::string Driver::whyCovered(const View& view, const std::string& named) const {
    auto w = window();
    const Rect b = view.bounds();
    // Explains just one case: a view that is on screen and has a size, yet does not get the touch
    // at its centre. Anything else gives an empty string.
    if (!w || view.window() != w || !view.isVisibleOnScreen() || b.isEmpty() || isReachable(view)) return {};
    auto bar = view.superview();
    if (dynamic_cast<const BarItemView*>(&view) && dynamic_cast<Toolbar*>(bar.get()) && w->isUnderKeyboard(*bar))
        return named + " is on the toolbar, under the keyboard: put the keyboard away first";
    // The outermost view under the finger that does not hold the one named.
    std::shared_ptr<View> over;
    // Climbs from the view that was hit until the window or a view that also holds `view`. What
    // remains in `over` is the whole branch lying on top: for a label in a panel that covers a
    // row, the panel is named and not the label.
    for (auto hit = w->hitTest(view.convertToWindow({b.midX(), b.midY()}));
         hit && hit != w && !view.isDescendantOfView(hit.get()); hit = hit->superview())
        over = hit;
    // Empty when nothing was hit, or when the touch went to the window or to a view that holds
    // this one, so there is no cover to name.
    if (!over) return {};
    const std::string line = over->describeSelf();
    return named + " lies under " + line.substr(0, line.find(' ')) + ", which takes the touch";
}

std::string Driver::whyRowCovered(const IndexPath& ip, const std::string& name) const {
    auto t = table();
    auto cell = t ? t->cellForRowAtIndexPath(ip) : nullptr;
    // The name is worded as the caller gave it: "3" becomes "row 3", and other text is quoted.
    return cell ? whyCovered(*cell, isRowNumber(name) ? "row " + name : quotedText(name)) : std::string();
}

bool Driver::tapBarItemWithTag(int64_t tag) {
    return tapView(findReachableView([&](View& v) {
        auto item = dynamic_cast<BarItemView*>(&v);
        // Spaces are passed over even when their tag matches.
        return item && !item->item()->isSpace() && item->item()->tag() == tag;
    }));
}

bool Driver::back() {
    // Several navigation bars can be found at once. One without a reachable back button does not
    // end the search.
    for (auto& v : findViews([](View& v) { return dynamic_cast<NavigationBar*>(&v) != nullptr; })) {
        auto button = std::static_pointer_cast<NavigationBar>(v)->backButton();
        if (button && isReachable(*button)) return tapView(button);
    }
    return false;
}

namespace {
// One reachable button is enough for the bar to count. tabTitles() and tapTab() both choose their
// bar here, so a position in the titles and an index to tap refer to the same bar.
std::shared_ptr<TabBar> reachableTabBar(const Driver& d) {
    for (auto& v : d.findViews([](View& v) { return dynamic_cast<TabBar*>(&v) != nullptr; })) {
        auto bar = std::static_pointer_cast<TabBar>(v);
        if (!bar->isShown()) continue;
        for (auto& b : bar->buttons())
            if (d.isReachable(*b)) return bar;
    }
    return nullptr;
}
}  // namespace

std::vector<std::string> Driver::tabTitles() const {
    auto bar = reachableTabBar(*this);
    auto owner = bar ? bar->controller() : nullptr;
    return owner ? owner->tabTitles() : std::vector<std::string>{};
}

bool Driver::tapTab(int64_t index) {
    auto bar = reachableTabBar(*this);
    // The lower bound is tested too because `index` is signed; past this line the cast to size_t
    // cannot wrap.
    if (!bar || index < 0 || index >= int64_t(bar->buttons().size())) return false;
    return tapView(bar->buttons()[size_t(index)]);
}

std::shared_ptr<AlertController> Driver::topAlert() const {
    // Without a window there are no views to search, so the registry answers. With one, an alert
    // counts only if its view can be touched, so a covered alert is not returned.
    if (!window()) return AlertRegistry::shared().top();
    auto v = findReachableView([](View& v) { return dynamic_cast<AlertView*>(&v) != nullptr; });
    return v ? std::static_pointer_cast<AlertView>(v)->alert() : nullptr;
}

bool Driver::typeIntoAlert(size_t fieldIndex, const std::string& text) {
    auto a = topAlert();
    return a && typeIntoField(a->textFieldAtIndex(fieldIndex), text);
}

bool Driver::answerAlert(int64_t buttonIndex) {
    auto a = topAlert();
    if (!a || buttonIndex < 0 || buttonIndex >= a->numberOfButtons()) return false;
    // No window means nothing to touch, so the button is pressed directly. Otherwise the answer
    // goes through a tap, and fails if the alert's view or its button cannot be reached.
    if (!window()) {
        a->pressButton(buttonIndex);
        return true;
    }
    auto view = std::dynamic_pointer_cast<AlertView>(a->alertView());
    return view && buttonIndex < int64_t(view->buttons().size()) && tapView(view->buttons()[size_t(buttonIndex)]);
}

bool Driver::answerAlert(const std::string& buttonTitle) {
    auto a = topAlert();
    // An unknown title gives no index and so false; a known one takes the same path as an answer
    // by number.
    auto index = a ? a->indexOfButton(buttonTitle) : std::nullopt;
    return index && answerAlert(*index);
}

bool Driver::rotate(InterfaceOrientation to) {
    auto w = window();
    auto root = w ? w->rootViewController() : nullptr;
    if (!root) return false;
    auto asked = topPresented(root);
    // The topmost presented controller gives leave, though the notices below go to the root. It is
    // asked before the comparison with the present orientation, so a refusal gives false even when
    // there is nothing to turn.
    if (!asked->shouldAutorotate() || !asked->shouldAutorotateToInterfaceOrientation(to)) return false;
    auto& app = Application::shared();
    InterfaceOrientation from = app.statusBarOrientation();
    if (from == to) return true;
    // The order matters: the notice goes out while the old frames stand, then the orientation and
    // the sizes change, and notifyDidRotate() comes after layout, when the new frames are in
    // place.
    root->notifyWillRotate(to, 0.3);
    app.setStatusBarOrientation(to);
    auto s = Device::screenSize();
    // Sorting the sides makes the result independent of how the screen size is reported: 320 by
    // 480 and 480 by 320 both give 480 by 320 for landscape.
    double shortSide = std::min(s.width, s.height), longSide = std::max(s.width, s.height);
    Size size = isLandscape(to) ? Size{longSide, shortSide} : Size{shortSide, longSide};
    w->setFrame({0, 0, size.width, size.height});
    // The subviews are resized by hand as well, so that what lies over the root's view fills the
    // turned window too.
    for (auto& sub : w->subviews()) sub->setFrame({0, 0, size.width, size.height});
    w->layoutIfNeeded();
    root->notifyDidRotate(from);
    return true;
}

size_t Driver::pump() { return RunLoop::main().pump(); }

void Driver::advance(double seconds) { RunLoop::main().advance(seconds); }

bool Driver::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    return RunLoop::main().runUntil(done, timeoutSeconds);
}

std::string Driver::dumpScreen() const {
    std::string out;
    auto w = window();
    if (!w) {
        // Without a window the registered alerts are the whole screen.
        for (auto& alert : AlertRegistry::shared().alerts()) alert->describe(out, 0);
        return out;
    }
    w->layoutIfNeeded();
    // First to last, so what lies on top is written last, the reverse of the order in findViews().
    for (auto& v : w->visibleSubviews()) v->describe(out, 0);
    return out;
}

}  // namespace platform::ui
