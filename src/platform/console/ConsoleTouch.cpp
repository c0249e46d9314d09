// ConsoleTouch.cpp — the commands that touch the screen as fingers do: a tap or two on the middle
// of the screen, holds, swipes, pans and pinches, and the controls (switches, sliders, segments
// and pickers).
#include <cmath>

#include "platform/console/Console.h"
#include "platform/console/ConsoleCommand.h"
#include "platform/foundation/Ascii.h"
#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/PickerView.h"
#include "platform/ui/views/SegmentedControl.h"
#include "platform/ui/views/Slider.h"
#include "platform/ui/views/Switch.h"

namespace platform::ui {

// Turns script commands into finger gestures. A command reads its arguments, has driver_ find what
// to touch, and then has driver_ make the gesture; the methods share no state but driver_.
// Trailing values such as a direction, distance, scale or seconds are mostly taken from the end of
// the arguments, and the words before them name the target. An empty Result means the gesture went
// through, while a failure carries the text that explains it, often the reason a lookup left in
// `why`.
Console::Result Console::touch(const ConsoleCommand&) {
    if (!driver_.tapScreenMiddle(1)) return {false, false, "nothing in the middle of the screen takes a tap"};
    return {};
}

Console::Result Console::doubleTap(const ConsoleCommand& cmd) {
    if (cmd.args.empty()) {
        if (!driver_.tapScreenMiddle(2)) return {false, false, "nothing in the middle of the screen takes a tap"};
        return {};
    }
    // More than one argument leaves the tag empty, so "doubletap #1 #2" gets the same usage text
    // as a word that is no tag.
    const auto tag = cmd.args.size() == 1 ? Driver::tagOf(cmd.args[0]) : std::nullopt;
    if (!tag) return {false, false, "doubletap, or doubletap #TAG"};
    auto view = driver_.findReachableView([&](View& v) { return v.tag() == *tag; });
    // The null check comes first, so tapView is not called without a view; a missing tag and a
    // view that refuses the taps share one message.
    if (!view || !driver_.tapView(view, 2)) return {false, false, "nothing tagged " + cmd.args[0] + " takes a tap"};
    return {};
}

Console::Result Console::hold(const ConsoleCommand& cmd) {
    std::vector<std::string> args = cmd.args;
    double seconds = 0;  // just long enough for the long presses under the finger
    // A number is taken as seconds only when something stands before it: "hold 3" holds the target
    // 3, and "hold 3 2" holds it for two seconds.
    if (args.size() > 1)
        if (auto v = ConsoleCommand::numberOf(args.back())) {
            if (*v <= 0 || *v > 60) return {false, false, "hold for 0 to 60 seconds"};
            seconds = *v;
            args.pop_back();
        }
    // The target is joined again from the shortened copy, since cmd.args still ends with the
    // seconds.
    const std::string target = ConsoleCommand{cmd.name, cmd.word, args}.joinedArgs();
    using Search = Driver::Search;
    // Once a row matches, its result is final: a press that fails is reported for that row and no
    // other view is tried. The reason for a covered row is asked only after the press has failed.
    auto holdRow = [&](const IndexPath& ip) -> Result {
        if (driver_.longPressRow(ip.section, ip.row, seconds)) return {};
        if (std::string why = driver_.whyRowCovered(ip, target); !why.empty()) return {false, false, why};
        return {false, false,
                "row " + target + " took no long press (it has none, or the list changed under the finger)"};
    };
    // What is in sight is tried first, then buttons, other views and tiles; the searches without
    // InSight come last, so that the list does not move while something visible can answer.
    if (auto ip = driver_.rowNamed(target, Search::InSight)) return holdRow(*ip);
    // A row number stops here instead of falling through to the text searches, where a label
    // reading "7" could be pressed in place of row 7.
    if (Driver::isRowNumber(target)) return {false, false, "there is no row " + target};
    if (Driver::tagOf(target)) {
        std::string why;
        auto view = driver_.gestureTarget(target, &why);
        if (!view) return {false, false, why};
        if (driver_.longPress(view, seconds)) return {};
        return {false, false, target + " does not answer a long press"};
    }
    // A button with that title (a key of a keyboard's bar, swiped into view when it lies beyond).
    if (driver_.longPressButton(target, seconds)) return {};
    // Anything else that shows the text (a label; for a tile of a grid, the name under it).
    for (auto& v : driver_.viewsShowing(target))
        if (driver_.longPress(v, seconds)) return {};
    // A tile that is found but takes no press does not end the command; the searches below still
    // run.
    if (auto tile = driver_.tileNamed(target, Search::InSight); tile && driver_.longPress(tile, seconds)) return {};
    // A row or a tile out of sight, scrolled to as a finger would.
    if (auto ip = driver_.rowNamed(target)) return holdRow(*ip);
    if (auto tile = driver_.tileNamed(target); tile && driver_.longPress(tile, seconds)) return {};
    // Reached when no search gave a result; a covering view is a more exact reason than the
    // general message, so it is preferred.
    if (std::string why = driver_.whyCovered(target); !why.empty()) return {false, false, why};
    return {false, false, "nothing showing " + quotedText(target) + " answers a long press"};
}

Console::Result Console::swipe(const ConsoleCommand& cmd) {
    // The last word alone decides between the two forms, so there must be at least one argument.
    // "swipe Turn left" swipes the target "Turn" to the left, even if a row is titled "Turn left".
    const std::string way = Ascii::lowered(cmd.args.back());
    std::optional<SwipeDirection> direction;
    if (way == "left") direction = SwipeLeft;
    else if (way == "right") direction = SwipeRight;
    else if (way == "up") direction = SwipeUp;
    else if (way == "down") direction = SwipeDown;
    if (!direction) {
        // A row alone: swiped to its Delete button.
        const std::string target = cmd.joinedArgs();
        auto ip = driver_.rowNamed(target);
        if (!ip) return {false, false, "there is no row " + target};
        if (!driver_.swipeRow(ip->section, ip->row)) {
            if (std::string why = driver_.whyRowCovered(*ip, target); !why.empty()) return {false, false, why};
            return {false, false, "row " + target + " cannot be deleted by a swipe"};
        }
        return {};
    }
    std::string why;
    auto view = driver_.gestureTarget(cmd.targetBefore(1), &why);
    if (!view) return {false, false, why};
    if (!driver_.swipe(view, *direction)) return {false, false, "the finger did not land there"};
    return {};
}

Console::Result Console::pan(const ConsoleCommand& cmd) {
    // Both distances are counted from the end, which needs at least two arguments: "pan Map 0
    // -200" gives dx 0, dy -200 and the target "Map". Each may be as large as 10000 either way.
    auto dx = ConsoleCommand::numberOf(cmd.args[cmd.args.size() - 2]), dy = ConsoleCommand::numberOf(cmd.args.back());
    if (!dx || !dy || std::abs(*dx) > 10000 || std::abs(*dy) > 10000)
        return {false, false, "pan by how many points? DX DY"};
    std::string why;
    auto view = driver_.gestureTarget(cmd.targetBefore(2), &why);
    if (!view) return {false, false, why};
    if (!driver_.pan(view, {*dx, *dy})) return {false, false, "the finger did not land there"};
    return {};
}

Console::Result Console::scroll(const ConsoleCommand& cmd) {
    // Any first word other than "down" means up.
    const bool down = cmd.args[0] == "down";
    auto scrollView = driver_.scrollable(down);
    if (!scrollView)
        return {false, false, std::string("there is nothing to scroll ") + (down ? "down" : "up") + " here"};
    if (!driver_.scrollPage(scrollView, down)) return {false, false, "the finger did not move the list"};
    return {};
}

Console::Result Console::pinch(const ConsoleCommand& cmd) {
    auto scale = ConsoleCommand::numberOf(cmd.args.back());
    // The lower bound is exclusive and the upper one inclusive: 0.05 is refused, 20 is accepted.
    if (!scale || *scale <= 0.05 || *scale > 20)
        return {false, false, "pinch to what scale? " + cmd.args.back() + " (0.05 to 20)"};
    std::string why;
    auto view = driver_.gestureTarget(cmd.targetBefore(1), &why);
    if (!view) return {false, false, why};
    if (!driver_.pinch(view, *scale)) return {false, false, "the fingers did not both land there"};
    return {};
}

Console::Result Console::switchControl(const ConsoleCommand& cmd) {
    std::vector<std::string> args = cmd.args;
    // Stays empty when neither word is given, and setSwitch is handed that as it is, so it can
    // tell "no state asked for" from "off".
    std::optional<bool> on;
    if (!args.empty() && (Ascii::lowered(args.back()) == "on" || Ascii::lowered(args.back()) == "off")) {
        on = Ascii::lowered(args.back()) == "on";
        args.pop_back();
    }
    std::string why;
    auto sw = driver_.control<Switch>(ConsoleCommand{cmd.name, cmd.word, args}.joinedArgs(), "switch", &why);
    if (!sw) return {false, false, why};
    if (!driver_.setSwitch(sw, on)) return {false, false, "the switch did not take the tap"};
    return {};
}

Console::Result Console::slide(const ConsoleCommand& cmd) {
    const std::string& arg = cmd.args.back();
    const auto value = ConsoleCommand::numberOf(arg);
    // Only the form of the number is checked here; the slider's range is not consulted before the
    // drag.
    if (!value) return {false, false, "slide to what value? " + arg};
    std::string why;
    auto slider = driver_.control<Slider>(cmd.targetBefore(1), "slider", &why);
    if (!slider) return {false, false, why};
    if (!driver_.slide(slider, *value)) return {false, false, "the slider did not take the drag"};
    return {};
}

Console::Result Console::segment(const ConsoleCommand& cmd) {
    const std::string& which = cmd.args.back();
    std::string why;
    auto control = driver_.control<SegmentedControl>(cmd.targetBefore(1), "segmented control", &why);
    if (!control) return {false, false, why};
    std::optional<size_t> index;
    const auto& items = control->items();
    // Titles go before positions, and the first of equal titles wins. With segments "3", "2", "1",
    // the argument "3" picks index 0.
    for (size_t i = 0; i < items.size() && !index; ++i)
        if (items[i] == which) index = i;
    // A position counts from 1: with segments A, B, C, "3" becomes index 2. Testing for at least 1
    // before the cast keeps a negative number from turning into a huge size_t.
    if (const auto n = ConsoleCommand::countOf(which); !index && n && *n >= 1 && size_t(*n) <= items.size())
        index = size_t(*n - 1);
    if (!index) return {false, false, "there is no segment " + which};
    if (!driver_.tapSegment(control, *index)) return {false, false, "the segment did not take the tap"};
    return {};
}

Console::Result Console::pick(const ConsoleCommand& cmd) {
    std::string why;
    auto picker = driver_.control<PickerView>("", "picker", &why);
    if (!picker) return {false, false, why};
    int64_t component = 0;
    if (cmd.args.size() == 2) {
        // The optional second argument is the wheel, counted from 1, so "2" becomes component 1.
        // It is settled before the row, because row counts and titles are asked of that component.
        const auto wheel = ConsoleCommand::countOf(cmd.args[1]);
        if (!wheel || *wheel < 1 || *wheel > picker->numberOfComponents())
            return {false, false, "there is no wheel " + cmd.args[1]};
        component = *wheel - 1;
    }
    const std::string& which = cmd.args[0];
    std::optional<int64_t> row;
    // As with segments, a title wins over a position. On a wheel of "2024" and "2025", "2025"
    // matches the title of row 1, and "2" matches no title and so means the second row, also row
    // 1.
    for (int64_t r = 0; r < picker->numberOfRowsInComponent(component) && !row; ++r)
        if (picker->titleForRow(r, component) == which) row = r;
    if (const auto n = ConsoleCommand::countOf(which);
        !row && n && *n >= 1 && *n <= picker->numberOfRowsInComponent(component))
        row = *n - 1;
    if (!row) return {false, false, "the wheel has no row " + which};
    if (!driver_.pick(picker, component, *row)) return {false, false, "the picker did not take the drag"};
    return {};
}

}  // namespace platform::ui
