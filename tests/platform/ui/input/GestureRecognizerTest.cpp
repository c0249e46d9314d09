// GestureRecognizerTest.cpp — gestures recognised from the window's touch stream: taps, double taps
// with a single tap waiting for them to fail, long presses on the virtual clock, pinches, pans,
// swipes, what makes each fail, and when the touched view still gets its own tap.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "UITestEnvironment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/PanGestureRecognizer.h"
#include "platform/ui/input/PinchGestureRecognizer.h"
#include "platform/ui/input/SwipeGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/views/Slider.h"

using namespace platform;
using namespace platform::ui;

namespace {

// A view that notes the taps it gets itself (those no gesture took).
class Pad : public View {
public:
    using View::View;
    // Borrowed, not owned. It starts null and tapAt writes through it unchecked, so it has to be
    // set before a tap can reach the pad.
    std::string* log = nullptr;
    // The trailing space ends the entry. Gesture notes end the same way, so an expected log is
    // simply the entries strung together.
    bool tapAt(Point) override {
        *log += "view-tap ";
        return true;
    }
};

// Bits to be joined with |. TapWaitsForDouble and TapKeepsTouches each bring in the single tap on
// their own, whereas PanWaitsForSwipe only adds a condition and needs Pan and LeftSwipe beside it.
enum Kind : unsigned {
    Tap = 1,
    DoubleTap = 2,
    TapWaitsForDouble = 4,  // the single tap requires the double tap to fail
    Hold = 8,
    Pinch = 16,
    Pan = 32,
    LeftSwipe = 64,
    PanWaitsForSwipe = 128,
    TapKeepsTouches = 256,  // the single tap does not cancel the view's own tap
};

// One moment of a script: a finger goes down, moves or lifts; the clock moves on; or a mark
// ("|") is written into the log, to show what happened before and after.
struct Step {
    enum What { Down, Move, Up, Cancel, Wait, Mark } what;
    // The finger a touch belongs to, which keeps two fingers apart. On a Mark a negative value
    // selects the onEvent callback instead.
    int id = 0;
    Point at{};
    // Read for Wait only: how far the virtual clock moves on.
    double seconds = 0;
};
Step down(double x, double y, int id = 0) { return {Step::Down, id, {x, y}}; }
Step move(double x, double y, int id = 0) { return {Step::Move, id, {x, y}}; }
Step up(double x, double y, int id = 0) { return {Step::Up, id, {x, y}}; }
// A cancelled touch carries the point (0,0), so no case may rely on where it happened.
Step cancel(int id = 0) { return {Step::Cancel, id, {}}; }
Step wait(double s) { return {Step::Wait, 0, {}, s}; }
// The id stays 0, so this mark goes into the log and never to onEvent.
Step mark() { return {Step::Mark}; }

// The names become part of the expected logs, so changing one here means changing the expected
// strings too.
const char* stateName(GestureState s) {
    switch (s) {
        case GestureState::Possible:
            return "Possible";
        case GestureState::Began:
            return "Began";
        case GestureState::Changed:
            return "Changed";
        case GestureState::Ended:
            return "Ended";
        case GestureState::Cancelled:
            return "Cancelled";
        case GestureState::Failed:
            return "Failed";
    }
    return "?";
}

// The window, the pad and the log live through a whole test, so a test that runs several scripts
// has to clear the log and the gestures between them.
struct GestureRecognizerTest : UITestEnvironment {
    std::shared_ptr<Window> window = Window::create(Rect{0, 0, 320, 480});
    std::shared_ptr<Pad> pad = std::make_shared<Pad>(Rect{0, 0, 320, 400});
    // The fingers go down on a plain view inside the pad: the pad's gestures still see them.
    std::shared_ptr<View> inner = View::create({0, 0, 320, 400});
    // Written by the pad's own taps and by the gesture actions alike, so the order between the two
    // can be checked as well.
    std::string log;
    // Runs for a mark with a negative id: something that happens to the views mid-script.
    std::function<void(int)> onEvent;

    // The pad is created without a log, so it is connected here, before a test can send the first
    // touch.
    void SetUp() override {
        UITestEnvironment::SetUp();
        window->addSubview(pad);
        pad->addSubview(inner);
        pad->log = &log;
    }

    // Notes discrete gestures by name and continuous ones by name and state (a run of Changed
    // once), with what they measured when they end.
    GestureRecognizer::Action note(const std::string& name) {
        // The action keeps a pointer to the fixture and a copy of the name, so it may run long
        // after note has returned, as long as the fixture lives.
        return [this, name](GestureRecognizer& g) {
            std::ostringstream line;
            line << name;
            // The type of the recogniser decides what is added to the name. A tap matches none of
            // these branches and leaves the bare name, as in "tap ".
            if (auto p = dynamic_cast<PinchGestureRecognizer*>(&g)) {
                line << ":" << stateName(g.state());
                // Rounded to one decimal so the text does not hang on floating-point noise: a
                // finger distance going from 100 to 40 gives "x0.4".
                if (g.state() == GestureState::Ended) line << " x" << std::round(p->scale() * 10) / 10;
            } else if (auto p = dynamic_cast<PanGestureRecognizer*>(&g)) {
                line << ":" << stateName(g.state());
                // The distance is noted at the end only. Putting it on Changed would make the
                // lines differ and defeat the merging of repeats below.
                if (g.state() == GestureState::Ended)
                    line << " (" << p->translation().x << "," << p->translation().y << ")";
            } else if (dynamic_cast<LongPressGestureRecognizer*>(&g)) {
                line << ":" << stateName(g.state());
            } else if (auto s = dynamic_cast<SwipeGestureRecognizer*>(&g)) {
                line << (s->swipedDirection() == SwipeLeft ? ":left" : ":other");
            }
            line << " ";
            const std::string text = line.str();
            // Skips a Changed note when the log already ends with the same text, so a script may
            // hold any number of moves and still expect one "pan:Changed ". The size test comes
            // first because the subtraction would wrap round on a shorter log. A mark written in
            // between breaks the run, and the next Changed is noted again.
            if (text.find(":Changed") != std::string::npos && log.size() >= text.size() &&
                log.compare(log.size() - text.size(), text.size(), text) == 0)
                return;
            log += text;
        };
    }

    // Builds all six recognisers, sets the conditions between them, and then attaches to the pad
    // only those the bits ask for. It does not take earlier ones off, so the caller has to do that
    // first.
    void install(unsigned kinds) {
        auto tap = std::make_shared<TapGestureRecognizer>(note("tap"));
        auto twice = std::make_shared<TapGestureRecognizer>(note("double"));
        twice->setNumberOfTapsRequired(2);
        auto hold = std::make_shared<LongPressGestureRecognizer>(note("hold"));
        auto pinch = std::make_shared<PinchGestureRecognizer>(note("pinch"));
        auto pan = std::make_shared<PanGestureRecognizer>(note("pan"));
        auto swipe = std::make_shared<SwipeGestureRecognizer>(note("swipe"));
        swipe->setDirection(SwipeLeft);
        // The requirement names this very double tap object. DoubleTap must be given too if that
        // object is to see touches.
        if (kinds & TapWaitsForDouble) tap->requireGestureRecognizerToFail(twice);
        if (kinds & PanWaitsForSwipe) pan->requireGestureRecognizerToFail(swipe);
        if (kinds & TapKeepsTouches) tap->setCancelsTouchesInView(false);
        // Three bits ask for the single tap, but it is one object and is added once.
        if (kinds & (Tap | TapWaitsForDouble | TapKeepsTouches)) pad->addGestureRecognizer(tap);
        if (kinds & DoubleTap) pad->addGestureRecognizer(twice);
        if (kinds & Hold) pad->addGestureRecognizer(hold);
        if (kinds & Pinch) pad->addGestureRecognizer(pinch);
        if (kinds & Pan) pad->addGestureRecognizer(pan);
        if (kinds & LeftSwipe) pad->addGestureRecognizer(swipe);
    }

    // Sends the steps in order, each touch as an event of its own, then lets enough time pass for
    // undecided gestures to settle. A script need not lift its finger: the touch then stays down,
    // and a later call can carry on with it.
    void play(const std::vector<Step>& steps) {
        for (const auto& s : steps) {
            // Wait and Mark also come out as Cancelled here, but they take the other branches
            // below and never use the phase.
            const TouchPhase phase = s.what == Step::Down   ? TouchPhase::Began
                                     : s.what == Step::Move ? TouchPhase::Moved
                                     : s.what == Step::Up   ? TouchPhase::Ended
                                                            : TouchPhase::Cancelled;
            if (s.what == Step::Wait) {
                // Only the run loop's clock moves, so a hold of half a second costs the test no
                // real time.
                RunLoop::main().advance(s.seconds);
            } else if (s.what == Step::Mark) {
                // A negative id with a callback set runs the callback and writes nothing. Without
                // a callback the same step falls through to the plain "| ".
                if (s.id < 0 && onEvent) onEvent(s.id);
                else log += "| ";
            } else {
                // One touch per event, so two fingers that move together arrive as two events. The
                // finger's id is what ties a move or a lift to its earlier touch, since the view
                // is left empty.
                Event e{{Touch{phase, 1, s.at, {}, s.id}}};
                window->sendEvent(e);
            }
        }
        // Five seconds is far beyond the waits in the scripts, so a tap held back for a double tap
        // reaches the log before it is compared, and nothing pending spills into the next script.
        RunLoop::main().advance(5);  // whatever was pending decides
    }
};

}  // namespace

// Runs each script on the same window and pad with a fresh set of gestures, and compares the whole
// log, so an entry too many fails a case just as a missing one does.
TEST_F(GestureRecognizerTest, GesturesFromTheTouchStream) {
    struct Case {
        const char* what;
        unsigned kinds;
        std::vector<Step> steps;
        // The complete log, trailing space included. An empty string means that neither a gesture
        // nor the view took the touches.
        const char* expected;
    };
    // Some numbers worked out. In the two-finger pan the first finger goes from 100 to 120, which
    // counts 20; the second lands at 200 and shifts the centre to 160, which counts nothing; the
    // first then moves 20 more, which shifts the centre by 10, so 30 in all. With a single tap
    // waiting for the double tap, both marks come before "tap ", so the double tap gives up
    // between 0.2 and 0.4 seconds after the lift. The pan that waited for the swipe still reports
    // the full way from 250 to 200, -50.
    const Case cases[] = {
        // Taps
        {"a tap is recognised and keeps the tap from the view", Tap, {down(50, 50), up(52, 51)}, "tap "},
        {"a finger that wanders is no tap; the view gets its own tap",
         Tap,
         {down(50, 50), move(70, 50), up(70, 50)},
         "view-tap "},
        {"a tap that does not cancel touches leaves the view its tap",
         TapKeepsTouches,
         {down(50, 50), up(50, 50)},
         "tap view-tap "},
        {"two fingers are no one-finger tap",
         Tap,
         {down(50, 50, 1), down(90, 50, 2), up(50, 50, 1), up(90, 50, 2)},
         ""},
        {"a double tap", DoubleTap, {down(50, 50), up(50, 50), down(52, 50), up(52, 50)}, "double "},
        {"the view's tap waits until the double tap has failed",
         DoubleTap,
         {down(50, 50), up(50, 50), mark()},
         "| view-tap "},
        {"a second tap too late: no double tap",
         DoubleTap,
         {down(50, 50), up(50, 50), wait(0.4), down(50, 50), up(50, 50)},
         "view-tap view-tap "},
        {"a second tap too far away: no double tap",
         DoubleTap,
         {down(50, 50), up(50, 50), down(150, 50), up(150, 50)},
         "view-tap view-tap "},
        {"a single tap waiting for the double tap: the double tap wins",
         TapWaitsForDouble | DoubleTap,
         {down(50, 50), up(50, 50), down(50, 50), up(50, 50)},
         "double "},
        {"a single tap waiting for the double tap fires once that has failed",
         TapWaitsForDouble | DoubleTap,
         {down(50, 50), up(50, 50), mark(), wait(0.2), mark(), wait(0.2)},
         "| | tap "},
        {"without the requirement both fire: the single tap on each tap, the double tap on the second",
         Tap | DoubleTap,
         {down(50, 50), up(50, 50), down(50, 50), up(50, 50)},
         "tap tap double "},
        // Long press
        {"a hold begins after half a second and ends when the finger lifts",
         Hold | Tap,
         {down(50, 50), wait(0.3), mark(), wait(0.3), move(53, 50), up(53, 50)},
         "| hold:Began hold:Changed hold:Ended "},
        {"a short press is a tap", Hold | Tap, {down(50, 50), wait(0.3), up(50, 50)}, "tap "},
        {"moving away before the time is no hold",
         Hold,
         {down(50, 50), move(80, 50), wait(0.6), up(80, 50)},
         "view-tap "},
        {"a second finger is no one-finger hold",
         Hold,
         {down(50, 50, 1), down(90, 50, 2), wait(0.6), up(50, 50, 1), up(90, 50, 2)},
         ""},
        {"a cancelled touch cancels a hold that began",
         Hold,
         {down(50, 50), wait(0.6), cancel()},
         "hold:Began hold:Cancelled "},
        // Pinch
        {"two fingers apart: a pinch to twice the size",
         Pinch,
         {down(100, 200, 1), down(150, 200, 2), move(175, 200, 2), move(200, 200, 2), up(200, 200, 2), up(100, 200, 1)},
         "pinch:Began pinch:Changed pinch:Ended x2 "},
        {"two fingers together: a pinch to half the size",
         Pinch,
         {down(100, 200, 1), down(200, 200, 2), move(110, 200, 1), move(150, 200, 2), up(150, 200, 2), up(110, 200, 1)},
         "pinch:Began pinch:Changed pinch:Ended x0.4 "},
        {"one finger is no pinch", Pinch, {down(100, 200), move(200, 200), up(200, 200)}, "view-tap "},
        {"a pinch cancels the view's tap",
         Pinch | Tap,
         {down(100, 200, 1), down(150, 200, 2), move(200, 200, 2), up(200, 200, 2), up(100, 200, 1)},
         "pinch:Began pinch:Ended x2 "},
        // Pan
        {"a drag is a pan, measured from where it began",
         Pan,
         {down(100, 100), move(110, 100), move(120, 104), move(130, 108), up(130, 108)},
         "pan:Began pan:Changed pan:Ended (30,8) "},
        {"a drag shorter than the pan's distance is a tap",
         Pan | Tap,
         {down(100, 100), move(105, 100), up(105, 100)},
         "tap "},
        {"a pan's second finger moves the centre, not the content",
         Pan,
         {down(100, 100, 1), move(120, 100, 1), down(200, 100, 2), move(140, 100, 1), up(140, 100, 1), up(200, 100, 2)},
         "pan:Began pan:Changed pan:Ended (30,0) "},
        {"a cancelled finger cancels the pan",
         Pan,
         {down(100, 100), move(130, 100), move(140, 100), cancel()},
         "pan:Began pan:Changed pan:Cancelled "},
        // Swipe
        {"a quick stroke left is a swipe",
         LeftSwipe,
         {down(250, 100), move(220, 100), move(180, 102), up(180, 102)},
         "swipe:left "},
        {"a stroke to the right is not the swipe left",
         LeftSwipe,
         {down(100, 100), move(180, 100), up(180, 100)},
         "view-tap "},
        {"a slow stroke is no swipe",
         LeftSwipe,
         {down(250, 100), wait(0.6), move(180, 100), up(180, 100)},
         "view-tap "},
        {"a slanted stroke is no swipe", LeftSwipe, {down(250, 100), move(190, 160), up(190, 160)}, "view-tap "},
        // Between gestures
        {"pan and swipe: the first to recognise wins",
         Pan | LeftSwipe,
         {down(250, 100), move(180, 100), up(180, 100)},
         "pan:Began pan:Ended (-70,0) "},
        {"a pan waiting for the swipe: a quick stroke is a swipe",
         Pan | LeftSwipe | PanWaitsForSwipe,
         {down(250, 100), move(230, 100), move(180, 100), up(180, 100)},
         "swipe:left "},
        {"a pan waiting for the swipe: a slow drag pans once the swipe has failed",
         Pan | LeftSwipe | PanWaitsForSwipe,
         {down(250, 100), move(230, 100), wait(0.6), move(200, 100), up(200, 100)},
         "pan:Began pan:Changed pan:Ended (-50,0) "},
        {"a hold then a drag: the hold took the touch, no pan",
         Hold | Pan,
         {down(100, 100), wait(0.6), move(150, 100), up(150, 100)},
         "hold:Began hold:Changed hold:Ended "},
        {"a drag then a wait: the pan took the touch, no hold",
         Hold | Pan,
         {down(100, 100), move(150, 100), wait(0.6), up(150, 100)},
         "pan:Began pan:Ended (50,0) "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Walks a copy of the list, because removing a recogniser changes the pad's own list
        // during the loop.
        for (auto& g : std::vector(pad->gestureRecognizers())) pad->removeGestureRecognizer(g);
        // Cleared after the removal, so anything noted while the old gestures were taken off does
        // not count towards this case.
        log.clear();
        install(c.kinds);
        play(c.steps);
        EXPECT_EQ(log, c.expected);
    }
}

// Three ways to take a pan out of play: disabled before the touch, disabled during a drag, and
// removed during a drag. The log shows which of them still lets the action run.
TEST_F(GestureRecognizerTest, DisabledOrRemovedGesturesSeeNothing) {
    auto pan = std::make_shared<PanGestureRecognizer>(note("pan"));
    pad->addGestureRecognizer(pan);
    pan->setEnabled(false);
    play({down(100, 100), move(150, 100), up(150, 100)});
    // The finger moved 50 points, yet the view gets its tap, as no gesture claimed the touch.
    EXPECT_EQ(log, "view-tap ");

    // Switched off or taken off its view in the middle of a drag: cancelled, and the next touch
    // works again.
    log.clear();
    pan->setEnabled(true);
    // There is no lift, so the finger is still down and the pan under way when the next line
    // switches it off.
    play({down(100, 100), move(150, 100)});
    pan->setEnabled(false);
    play({move(160, 100), up(160, 100)});
    // Cancelled comes from switching the pan off. The move and lift that follow add nothing, not
    // even a tap for the view, as the pan had already taken this touch.
    EXPECT_EQ(log, "pan:Began pan:Cancelled ");
    log.clear();
    pan->setEnabled(true);
    // Began shows up again in the log below, which proves that a pan cancelled by switching it off
    // is usable once it is enabled.
    play({down(100, 100), move(150, 100)});
    pad->removeGestureRecognizer(pan);  // out of the gesture; its actions no longer run
    play({up(150, 100)});
    // Unlike switching off, removal leaves no Cancelled in the log. The lift is not passed on as a
    // tap either.
    EXPECT_EQ(log, "pan:Began ");
    log.clear();
    play({down(100, 100), up(100, 100)});
    EXPECT_EQ(log, "view-tap ");
}

// The slider sits inside the pad, so the pad's pan could claim the drag. The test proves that the
// slider keeps it.
TEST_F(GestureRecognizerTest, AViewThatFollowsTheFingerKeepsTheTouch) {
    auto slider = Slider::create({20, 20, 200, 30});
    pad->addSubview(slider);
    pad->addGestureRecognizer(std::make_shared<PanGestureRecognizer>(note("pan")));
    // Touches are given in window coordinates while pointForValue answers in the slider's own,
    // hence the conversion. The drag has to start at the point of the current value.
    const Point from = slider->convertToWindow(slider->pointForValue(slider->value()));
    const Point to = slider->convertToWindow(slider->pointForValue(slider->maximumValue()));
    // Two moves, halfway and then all the way, give the pan ample distance to begin if it were
    // offered the touch at all.
    play({down(from.x, from.y), move((from.x + to.x) / 2, from.y), move(to.x, to.y), up(to.x, to.y)});
    EXPECT_EQ(log, "") << "the pad's pan never saw the drag";
    // An empty log alone could also mean that the drag hit nothing; the value at its maximum
    // proves that the slider followed the finger.
    EXPECT_EQ(slider->value(), slider->maximumValue());
}

TEST_F(GestureRecognizerTest, AnActionMayRemoveItsOwnViewMidGesture) {
    // Writes the bare state instead of using note, since it has to act on the views as well. The
    // pad is removed from inside the recogniser's own action, while the window is still delivering
    // the gesture.
    auto hold = std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& g) {
        log += std::string(stateName(g.state())) + " ";
        // The fixture's shared pointer keeps the pad alive after this, so the test is about
        // leaving the window and not about destruction.
        if (g.state() == GestureState::Began) pad->removeFromSuperview();
    });
    pad->addGestureRecognizer(hold);
    // The move and the lift come after the pad has gone. They must add neither a Changed nor an
    // Ended.
    play({down(50, 50), wait(0.6), move(55, 50), up(55, 50)});
    EXPECT_EQ(log, "Began Cancelled ") << "a view taken out under the finger ends its gestures";
    // The window goes on working.
    log.clear();
    // The first pad is out of the window, so a second one takes its place to show that a new touch
    // is delivered normally.
    auto other = std::make_shared<Pad>(Rect{0, 0, 320, 400});
    other->log = &log;
    window->addSubview(other);
    play({down(50, 50), up(50, 50)});
    EXPECT_EQ(log, "view-tap ");
}

// A view taken out from under a finger (a list's cell recycled and re-used for another row while
// the finger rests on it) ends that finger's gestures on it and its tap; the gestures of the views
// around it go on.
TEST_F(GestureRecognizerTest, AViewTakenOutUnderAFingerEndsItsGestures) {
    // The scripts touch at y = 20, inside the cell's 44 points, so the finger starts on the cell
    // and not on the pad's inner view.
    auto cell = std::make_shared<Pad>(Rect{0, 0, 320, 44});
    cell->log = &log;
    // Negative ids make play call onEvent at this point of the script, between two touches.
    auto reuse = Step{Step::Mark, -1};  // the cell leaves the pad and comes back at once
    auto leave = Step{Step::Mark, -2};  // the cell leaves for good
    struct Case {
        const char* what;
        bool doubleTap;  // the cell has a double tap (so its own tap is held back) instead of a hold
        std::vector<Step> steps;
        const char* expected;
    };
    // In the pan case the cell goes when the finger is at 60, yet the pan ends with 90 - 20 = 70,
    // so it neither restarted nor lost distance. In the last case the tap before the re-use is
    // forgotten: the tap after it counts as a first one, is still held back at the mark, and
    // reaches the view only when play lets the time run out.
    const Case cases[] = {
        {"re-used during the hold: no hold, no tap",
         false,
         {down(50, 20), wait(0.2), reuse, wait(0.5), up(50, 20)},
         ""},
        {"re-used and lifted at once: no tap", false, {down(50, 20), reuse, up(50, 20)}, ""},
        {"taken out after the hold began: cancelled",
         false,
         {down(50, 20), wait(0.6), leave, wait(0.2), up(50, 20)},
         "hold:Began hold:Cancelled "},
        {"the pad's pan goes on when the cell under the finger leaves",
         false,
         {down(50, 20), move(50, 40), move(50, 60), leave, move(50, 90), up(50, 90)},
         "pan:Began pan:Changed pan:Ended (0,70) "},
        {"a tap held back for a double tap is dropped with the cell", true, {down(50, 20), up(50, 20), reuse}, ""},
        {"a double tap whose cell was re-used between its taps",
         true,
         {down(50, 20), up(50, 20), reuse, down(50, 20), up(50, 20), mark()},
         "| view-tap "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto& g : std::vector(pad->gestureRecognizers())) pad->removeGestureRecognizer(g);
        // The cell is shared by the cases too, and its gestures differ between them, so both lists
        // have to be emptied.
        for (auto& g : std::vector(cell->gestureRecognizers())) cell->removeGestureRecognizer(g);
        // A case that used leave has left the cell out of the pad, so it is put back before the
        // next script.
        pad->addSubview(cell);
        log.clear();
        // The pan sits on the pad around the cell, so it can show that losing the cell does not
        // end the gestures of a view that stays.
        pad->addGestureRecognizer(std::make_shared<PanGestureRecognizer>(note("pan")));
        if (c.doubleTap) {
            auto twice = std::make_shared<TapGestureRecognizer>(note("double"));
            twice->setNumberOfTapsRequired(2);
            cell->addGestureRecognizer(twice);
        } else {
            cell->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>(note("hold")));
            cell->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(note("tap")));
        }
        // Captures the test's locals by reference, which holds because play calls it only while
        // they are in scope.
        onEvent = [&](int id) {
            cell->removeFromSuperview();
            // Both marks take the cell out; only reuse adds it again. The finger is still the same
            // one, so a gesture that survived the round trip would show in the log.
            if (id == reuse.id) pad->addSubview(cell);
        };
        play(c.steps);
        EXPECT_EQ(log, c.expected);
    }
}
