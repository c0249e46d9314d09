// Driver.h — drives the screen the way a user would and reads it back as text: tap rows, buttons,
// bar items, tabs and the back button, type into fields, answer the top alert, rotate, and run the
// main loop. Tests and the console use it. Main thread only.
//
// Every touch goes through the window's hit testing: the driver finds the view it is asked for
// among the views that can be seen, and touches it only when a finger on the view's centre would
// reach it, that is when nothing in front of it (an alert, an overlay such as the application
// lock, a bar that ignores touches) takes the touch. What a finger cannot reach, the driver cannot
// either: such a call changes nothing and answers false. Typing first taps the field, as a user
// does to give it the keyboard. A row is scrolled into view, and a search bar above a list pulled
// into view, before the finger goes there, as a user does; a row or grid tile named by its title
// is looked for through the whole list, as a user scrolls to find it: by the names the list's data
// source gives for its rows, where it gives them, so that no row out of sight is drawn for the look.
//
// Controls are worked the same way: a switch is tapped, a slider's thumb dragged, a segment
// tapped where it lies, a picker's wheel dragged up or down. Gestures (hold, pinch, swipe, pan)
// are touch sequences too, recognised by the gesture recognisers that the fingers reach; a hold
// moves the clock on while the finger is down.
//
// Only when the driver has no window at all (a test of code that shows alerts without any
// screen) does it answer the alerts of the AlertRegistry directly.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Range.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/Orientation.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/input/SwipeGestureRecognizer.h"
#include "platform/ui/views/IndexPath.h"
#include "platform/ui/views/TableView.h"

namespace platform::ui {

class Button;
class PickerView;
class ScrollView;
class SearchBar;
class SegmentedControl;
class Slider;
class Switch;
class TextField;
class TextView;

class Driver {
public:
    // Drives `window`, or the application's key window.
    explicit Driver(std::shared_ptr<Window> window = nullptr);

    std::shared_ptr<Window> window() const;
    // The screen on top: the screen of the frontmost visible view of the window that is a screen's
    // (a presented screen, an overlay's screen, the root), followed down through the selected tab
    // and the top of a navigation stack.
    std::shared_ptr<ViewController> topViewController() const;

    // ---- Finding views ----
    // The visible views of the window that match, front to back (depth first within each view laid
    // on the window); what the window's covering view hides is not searched.
    std::vector<std::shared_ptr<View>> findViews(const std::function<bool(View&)>& pred) const;
    std::shared_ptr<View> findView(const std::function<bool(View&)>& pred) const;
    // Whether a finger on the centre of `view` reaches it (or a view inside it).
    bool isReachable(const View& view) const;
    // Whether `view` is on the screen shown: in the window, visible, not behind the view that
    // covers the window (an overlay such as the lock) nor behind an alert. The keyboard reaches
    // the first responder when it is shown, whatever lies over its middle.
    bool isShown(const View& view) const;
    // The first matching view that a finger can reach.
    std::shared_ptr<View> findReachableView(const std::function<bool(View&)>& pred) const;
    // The first visible table, front to back: the rows the screen shows.
    std::shared_ptr<TableView> table() const;

    // ---- Targets, named as the screen shows them (DriverTargets.cpp) ----
    // Rows are named by their number as the console writes it ("3" counts the rows across all
    // sections, "2.1" is section 2, row 1) or by their text; a view by its tag, "#7" or "#-2".
    static bool isRowNumber(const std::string& target);
    static std::optional<int64_t> tagOf(const std::string& target);
    // Where a row or a tile named by its title is looked for: among those in sight only, or then
    // through the whole list, as a finger scrolls to one it cannot see. What is in sight comes
    // first either way; a command that names other things too (buttons, bar items) looks at all
    // that is in sight before it looks through the list.
    enum class Search { InSight, WholeList };
    // The row of the screen's table that `target` names; none when there is no such row. A title
    // names the row that shows it (or shows it with a count after it), the rows in sight first.
    // The rows out of sight are read page by page, the list scrolled through and put back where it
    // was; the caller scrolls the row into view as for a number.
    std::optional<IndexPath> rowNamed(const std::string& target, Search search = Search::WholeList) const;
    // The view a gesture's fingers go to: a row, #TAG, a button or bar item by title, a grid tile
    // by its name, or ("") the screen on top; none, and why, when nothing there can be reached.
    std::shared_ptr<View> gestureTarget(const std::string& target, std::string* why) const;
    // A control of kind T (`kind` names it in `why`): the one in a row, or tagged #TAG, or ("") the
    // only one a finger reaches; none, and why, otherwise. A row is scrolled into view first.
    template <class T>
    std::shared_ptr<T> control(const std::string& target, const std::string& kind, std::string* why) const {
        return std::static_pointer_cast<T>(controlNamed(
            target, [](View& v) { return dynamic_cast<T*>(&v) != nullptr; }, kind, why));
    }
    std::shared_ptr<View> controlNamed(const std::string& target, const std::function<bool(View&)>& isKind,
                                       const std::string& kind, std::string* why) const;
    // The views that show `text`, front to back: its labels, each as the grid tile it names when
    // it is a tile's (a finger lands on the tile's picture, not on the name under it).
    std::vector<std::shared_ptr<View>> viewsShowing(const std::string& text) const;
    // Whether `view` is a grid tile named `name`: by a name shown under it, or by the name its
    // screen line gives (its kind, then the name it shows in quotes, then what else it shows).
    static bool isTileNamed(View& view, const std::string& name);
    // The grid tile named `name` that a finger reaches: by the name shown under it, or by the name
    // its screen line gives (a tile that shows a picture only, a photo-library item, is known by
    // that alone). A tile is a tile before its picture comes. Its row is scrolled into view first;
    // one out of sight is looked for through the list as rowNamed looks for a row.
    std::shared_ptr<View> tileNamed(const std::string& name, Search search = Search::WholeList) const;
    // Taps (`count` quick taps) the middle of the screen on top, where a finger tapping "the
    // screen" (a picture) lands, or beside a button lying there (a video's play button), on the
    // page itself; false when nothing of that screen is there to take it.
    bool tapScreenMiddle(int count = 1);

    // ---- Touches ----
    // Taps a view at its centre through the window; false when it cannot be reached.
    bool tapView(const std::shared_ptr<View>& view, int tapCount = 1);
    // Taps `view` at `point` (its coordinates); false when a finger there would not reach it.
    bool tapAt(const std::shared_ptr<View>& view, Point point);
    // Puts a finger down on `view` at `from`, moves it in `steps` even steps to `to` and lifts it
    // (points in the view's coordinates; the finger may leave the view on the way), taking
    // `seconds` of the clock in all. False when a finger at `from` would not reach the view.
    bool drag(const std::shared_ptr<View>& view, Point from, Point to, int steps = 4, double seconds = 0);

    // ---- Gestures (fingers on the view's centre; false when a finger there would not reach it) ----
    // Holds a finger still for `seconds` of the clock, then lifts it (a long press).
    bool hold(const std::shared_ptr<View>& view, double seconds = 1);
    // Two fingers on either side of the centre move apart or together until their distance is
    // `scale` times what it was (a pinch; scale > 0).
    bool pinch(const std::shared_ptr<View>& view, double scale);
    // A quick stroke across the view in `direction` (a swipe: well over 50 points in a tenth of a
    // second).
    bool swipe(const std::shared_ptr<View>& view, SwipeDirection direction);
    // A slow drag from the centre by `by` over a second (a pan).
    bool pan(const std::shared_ptr<View>& view, Point by);

    // ---- Controls ----
    // Taps the switch when it is not already in the state asked (none: flip it).
    bool setSwitch(const std::shared_ptr<Switch>& control, std::optional<bool> on = std::nullopt);
    // Drags the slider's thumb to the place of `value` (kept within its range).
    bool slide(const std::shared_ptr<Slider>& control, double value);
    // Taps segment `index` (from 0).
    bool tapSegment(const std::shared_ptr<SegmentedControl>& control, size_t index);
    // Turns `component`'s wheel until `row` is in the middle, and lifts.
    bool pick(const std::shared_ptr<PickerView>& picker, int64_t component, int64_t row);
    // Taps a row of the table (scrolled into view first).
    bool tapRow(int64_t section, int64_t row);
    // Taps the row whose text is `text` (scrolled into view first), found as rowNamed finds it.
    bool tapRowWithText(const std::string& text, Search search = Search::WholeList);
    // Taps the row's accessory: its accessory view (a switch, a button) or its detail button.
    bool tapAccessory(int64_t section, int64_t row);
    // Swipes a row to the left (a real swipe) and taps the Delete button that the swipe shows.
    bool swipeToDelete(int64_t section, int64_t row);
    // Swipes a row (scrolled into view first) to the left so that it shows its Delete button, and
    // lifts; the button is left for a tap. False when the row cannot be reached or is not deletable.
    bool swipeRow(int64_t section, int64_t row);
    // Holds a finger still on `view`'s centre (a long press) for `seconds`, or (0) just long enough
    // for the long-press recognisers under the finger. False when no long press can be recognised
    // there, none began in a hold long enough for it (its view was taken out under the finger: a
    // list reloaded), or a finger there would not reach the view (a view that takes no touches is held
    // through the view it lies in).
    bool longPress(const std::shared_ptr<View>& view, double seconds = 0);
    // Holds a finger on a row (scrolled into view first).
    bool longPressRow(int64_t section, int64_t row, double seconds = 0);
    // Taps the first reachable button titled `title` (or tagged `tag`). A button scrolled out of
    // sight in a scroll view (a bar of keys wider than the screen) is swiped into view first.
    bool tapButton(const std::string& title);
    bool tapButtonWithTag(int64_t tag);
    // Taps the reachable button titled `title` that the screen lists under a line beginning with
    // the word `line` (any case): the line of the nearest view around it that has one. It tells a
    // button from another of its title elsewhere, as "Busy" names the busy overlay's Cancel while
    // the navigation bar shows a Cancel too.
    bool tapButtonListedUnder(const std::string& line, const std::string& title);
    // Holds a finger on the first button titled `title` (swiped into view like tapButton) until its
    // long-press gesture fires; false when nothing there takes a long press.
    bool longPressButton(const std::string& title, double seconds = 0);
    // Swipes every scroll view around `view` so that the view lies inside its visible part.
    void revealInScrollViews(const std::shared_ptr<View>& view);
    // Drags the content of `scroll` with a finger (a pan from its centre) until its offset is
    // `offset`, kept within the content. False when the finger cannot move it.
    bool scrollContent(const std::shared_ptr<ScrollView>& scroll, Point offset);
    // The list (or other scrolling view) a page-wise scroll moves: the screen's table when it has
    // more that way, else the frontmost reachable scroll view that has; none when nothing does.
    std::shared_ptr<ScrollView> scrollable(bool down) const;
    // Drags `scroll`'s content by about a screenful (a row less, so that one stays in sight), down
    // (towards its end) or up. False when the finger could not move it.
    bool scrollPage(const std::shared_ptr<ScrollView>& scroll, bool down);
    // The bars a bar item may be looked for on: any, the navigation bar or the toolbar (where two
    // items of one title lie on both, as the screen's lines "Nav:" and "Toolbar" tell them apart).
    enum class BarPlace { Any, NavigationBar, Toolbar };
    // Taps the reachable navigation bar or toolbar item titled `title` (its title, its custom
    // button's title or its picture's name) on the bar `place`, or tagged `tag`.
    bool tapBarItem(const std::string& title, BarPlace place = BarPlace::Any);
    // Why a finger cannot reach what `title` names (a bar item, a button, a row in sight, a grid
    // tile) when it is on the screen under something else: a toolbar under the keyboard, or what
    // lies over it ("Busy", an overlay that takes the touch). "" when nothing of that title is
    // covered.
    std::string whyCovered(const std::string& title) const;
    // The same for `view`, `named` as the answer names it ("\"Photos\"", "row 3"); and for the row
    // of the screen's table at `ip`, by its number or title as the command named it.
    std::string whyCovered(const View& view, const std::string& named) const;
    std::string whyRowCovered(const IndexPath& ip, const std::string& name) const;
    bool tapBarItemWithTag(int64_t tag);
    // Taps the back button of the reachable navigation bar.
    bool back();
    // The titles of the reachable tab bar's tabs; empty when no tab bar can be reached.
    std::vector<std::string> tabTitles() const;
    bool tapTab(int64_t index);

    // ---- Typing (DriverTyping.cpp) ----
    // Taps `field` and, once it has the keyboard, replaces its text with `text`.
    bool typeIntoField(const std::shared_ptr<TextField>& field, const std::string& text);
    // Types into the first reachable field with that placeholder or tag.
    bool typeInto(const std::string& placeholder, const std::string& text);
    bool typeIntoTag(int64_t tag, const std::string& text);
    // The field that plain typing goes to: the field being edited when it is shown (the keyboard
    // types into it whatever covers it), else the only reachable field; none when there is none
    // or several.
    std::shared_ptr<TextField> fieldForTyping() const;
    // The search bar that plain typing goes to when no field takes it: the bar being edited, else
    // the only search bar on the screen (it may lie above the rows the list shows).
    std::shared_ptr<SearchBar> searchBarForTyping() const;
    // Brings `bar` into view when it lies scrolled away in a list (the list pulled down, as a
    // user does), taps it and replaces its text with `text`.
    bool typeIntoSearchBar(const std::shared_ptr<SearchBar>& bar, const std::string& text);
    // Taps the Cancel button of the reachable search bar that shows one.
    bool tapSearchBarCancel();

    // ---- Text views (DriverTyping.cpp) ----
    // The text view that typing goes to: the shown one that has the keyboard focus (whatever lies
    // over its middle), else the only reachable editable one; none otherwise.
    std::shared_ptr<TextView> textViewForTyping() const;
    // Taps the text view when it has no keyboard yet, then types `text` character by character at
    // the caret, as on the keyboard ("\n" is Return). False when it cannot be typed into. Each key
    // is an event of the main loop: a program asked to stop (RunLoop::isStopping) takes no more
    // keys, here and in deleteBackward.
    bool typeIntoTextView(const std::shared_ptr<TextView>& view, const std::string& text);
    // Puts the caret (an empty range) or the selection on `range`, scrolling the text there first
    // as a finger would; the view takes the keyboard focus when it can.
    bool selectText(const std::shared_ptr<TextView>& view, Range range);
    // The delete key `count` times; undo and redo of the typing (the keyboard's undo and redo).
    bool deleteBackward(const std::shared_ptr<TextView>& view, int count = 1);
    bool undoTyping(const std::shared_ptr<TextView>& view);
    bool redoTyping(const std::shared_ptr<TextView>& view);

    // ---- Alerts ----
    // The alert the user can answer: the frontmost alert a finger can reach (none while an overlay
    // hides it).
    std::shared_ptr<AlertController> topAlert() const;
    bool typeIntoAlert(size_t fieldIndex, const std::string& text);
    bool answerAlert(int64_t buttonIndex);
    bool answerAlert(const std::string& buttonTitle);

    // Turns the interface when the root screen allows it: will-rotate, the window's new size,
    // did-rotate. False when refused.
    bool rotate(InterfaceOrientation to);

    size_t pump();
    // Moves the virtual clock on (or runs for that long on the real one).
    void advance(double seconds);
    // Runs the loop until `done` holds; the default deadline is generous, so that only what is
    // really stuck fails, however loaded the machine.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 60);

    // The visible screen as text, back to front: from the view that covers the window (the root
    // screen, a presented screen, an overlay) to the front, each as it describes itself (tab bar,
    // navigation bar, the screen's views, toolbar, alerts).
    std::string dumpScreen() const;

private:
    // Shows `look` each row of `table` that is out of sight, in order, scrolling the list a page at
    // a time as a finger would, until `look` answers true; then puts the list back where it was.
    void lookThroughRowsOutOfSight(const std::shared_ptr<TableView>& table,
                                   const std::function<bool(const IndexPath&, TableViewCell&)>& look) const;
    // Shows `look` the names of each row of `table` that is out of sight, in order, as its data
    // source tells them without drawing the row, until `look` answers true. False, with nothing
    // looked at, when the data source cannot tell them (the rows are then drawn to be read).
    bool lookThroughNamesOutOfSight(const std::shared_ptr<TableView>& table,
                                    const std::function<bool(const IndexPath&, const RowNames&)>& look) const;

    std::shared_ptr<Window> window_;
};

}  // namespace platform::ui
