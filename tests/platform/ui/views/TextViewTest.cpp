// TextViewTest.cpp — the text view as a user edits it: typing at the caret as one undo step until
// the caret moves, the delegate asked before and told after each change (undo and redo too),
// surrogate pairs deleted whole, marked text, wrapping geometry and the visible range, the keyboard
// with its accessory and announcements, and the screen dump.
#include "platform/ui/views/TextView.h"

#include <gtest/gtest.h>

#include "UITestEnvironment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Utf.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/KeyboardView.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/views/Button.h"

using namespace platform;
using namespace platform::ui;

namespace {
// Drives a text view inside a key window, mostly through a Driver, and reads the outcome from the
// view, its undo manager, the delegate's log and the screen dump. The delegate double writes down
// questions and notices in the order they arrive and can refuse a line feed. The fixture builds
// the window, controller, view and driver anew for each test, so no log entry or undo step carries
// over. Its fixed font size gives the geometry checks their numbers.
struct Recorder : TextViewDelegate {
    std::vector<std::string> calls;
    bool refuseNewlines = false;
    bool textViewShouldChangeTextInRange(TextView&, Range r, const std::u16string& t) override {
        // An entry such as "should 1+1 bcd" reads: the one unit at 1 is to be replaced by "bcd".
        calls.push_back("should " + std::to_string(r.location) + "+" + std::to_string(r.length) + " " +
                        Utf::toUtf8Lenient(t));
        // Refuses only a replacement that is exactly one line feed; longer text containing one
        // still passes.
        return !(refuseNewlines && t == u"\n");
    }
    void textViewDidChange(TextView& v) override { calls.push_back("changed " + v.text()); }
    void textViewDidChangeSelection(TextView& v) override {
        calls.push_back("selection " + std::to_string(v.selectedRange().location));
    }
};

struct TextViewTest : UITestEnvironment {
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> screen;
    std::shared_ptr<TextView> view;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::unique_ptr<Driver> driver;
    void SetUp() override {
        // The base set-up runs first, before any window or view is made.
        UITestEnvironment::SetUp();
        window = Window::create(Rect{0, 0, 320, 480});
        screen = std::make_shared<ViewController>();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        view = TextView::create(screen->view()->bounds());
        view->setFont(Font::systemFont(16));  // 8 points a character, 19.2 a row
        view->setDelegate(recorder);
        screen->view()->addSubview(view);
        driver = std::make_unique<Driver>(window);
    }
};
}  // namespace

TEST_F(TextViewTest, TypingIsOneStepUntilTheCaretMoves) {
    view->setText("ab");
    EXPECT_FALSE(view->undoManager().canUndo()) << "a text set from code is no step";
    ASSERT_TRUE(driver->selectText(view, {2, 0}));
    ASSERT_TRUE(driver->typeIntoTextView(view, "cde"));
    ASSERT_TRUE(driver->selectText(view, {0, 0}));
    ASSERT_TRUE(driver->typeIntoTextView(view, "X"));
    // Takes the X out again, leaving "abcde", and counts as a step of its own although it directly
    // follows the typing.
    ASSERT_TRUE(driver->deleteBackward(view, 1));
    // Selects "bcd", so typing Z replaces three units in one step and gives "aZe".
    ASSERT_TRUE(driver->selectText(view, {1, 3}));
    ASSERT_TRUE(driver->typeIntoTextView(view, "Z"));
    EXPECT_EQ(view->text(), "aZe");
    // Steps: "cde", "X", its deletion, the replacement.
    EXPECT_EQ(view->undoManager().undoCount(), 4u);
    recorder->calls.clear();
    ASSERT_TRUE(driver->undoTyping(view));
    EXPECT_EQ(view->text(), "abcde");
    // The undo puts "bcd" back over the Z at 1, so the caret lands at 1 + 3 = 4. The selection
    // notice comes before the change notice.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"should 1+1 bcd", "selection 4", "changed abcde"}))
        << "undo asks and tells the delegate like any change";
    // The first of these two brings the X back, the second removes it, so the text reads "abcde"
    // again.
    driver->undoTyping(view);
    driver->undoTyping(view);
    EXPECT_EQ(view->text(), "abcde");
    driver->undoTyping(view);
    EXPECT_EQ(view->text(), "ab");
    // The four steps are used up, so a fifth undo has nothing to do and reports false.
    EXPECT_FALSE(driver->undoTyping(view));
    // Redo replays the oldest step, and all of "cde" returns at once.
    driver->redoTyping(view);
    EXPECT_EQ(view->text(), "abcde");
}

TEST_F(TextViewTest, RefusedChangesLeaveNothingAndSurrogatePairsGoWhole) {
    recorder->refuseNewlines = true;
    view->setText("x\xF0\x9F\x98\x80");  // x and an emoji: three units
    ASSERT_TRUE(driver->selectText(view, {3, 0}));
    EXPECT_FALSE(view->insertText(u"\n"));
    // A refused insertion must not leave an empty undo step behind.
    EXPECT_FALSE(view->undoManager().canUndo());
    // One deletion from unit 3 removes both halves of the pair, so the caret ends at 1 rather than
    // 2.
    ASSERT_TRUE(driver->deleteBackward(view));
    EXPECT_EQ(view->text(), "x");
    EXPECT_EQ(view->selectedRange(), (Range{1, 0}));
}

TEST_F(TextViewTest, MarkedTextIsReplacedUntilItIsAccepted) {
    view->setText("a");
    ASSERT_TRUE(driver->selectText(view, {1, 0}));
    view->setMarkedText(u"n", {1, 0});
    view->setMarkedText(u"ni", {2, 0});
    // The second composition took the place of the first: two units after the "a", not three.
    EXPECT_EQ(view->markedRange(), (Range{1, 2}));
    EXPECT_NE(view->describeSelf().find("marked \"ni\""), std::string::npos);
    view->insertText(u"\u4f60");  // the input method's choice replaces the composition
    EXPECT_EQ(view->text(), "a\xE4\xBD\xA0");
    EXPECT_FALSE(view->markedRange());
}

TEST_F(TextViewTest, RowsWrapAtTheWidthAndTheDumpShowsTheVisibleLines) {
    // 320 points less padding hold 38 characters of 8 points.
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\n";
    // Each numbered line ends with a line feed, so the w's form a 61st line, index 60.
    text += std::string(80, 'w');
    view->setText(text);
    EXPECT_EQ(view->lineCount(), 61u);
    const double row = view->caretRectForPosition(view->lineStart(1)).minY() - view->caretRectForPosition(0).minY();
    EXPECT_DOUBLE_EQ(row, 19.2);
    const uint64_t longStart = view->lineStart(60);
    // Unit 38 is the first that no longer fits the first row, so its caret sits one row lower.
    EXPECT_EQ(view->caretRectForPosition(longStart + 38).minY(), view->caretRectForPosition(longStart).minY() + row)
        << "a long line wraps";
    // The 80 w's need three rows (38 + 38 + 4), which with the 60 short lines makes 63, plus 8
    // points above and below.
    EXPECT_DOUBLE_EQ(view->contentSize().height, 8 + 63 * 19.2 + 8);
    EXPECT_EQ(view->visibleRange().location, 0u);
    // Two characters in from the left inset of 5, and one point into the fourth row, which is line
    // index 3.
    EXPECT_EQ(view->closestPositionToPoint({5 + 8 * 2, 8 + 19.2 * 3 + 1}), view->lineStart(3) + 2);

    view->scrollRangeToVisible({view->length(), 0});
    const Range visible = view->visibleRange();
    EXPECT_EQ(visible.end(), view->length());
    EXPECT_GT(visible.location, 0u);
    ASSERT_TRUE(driver->selectText(view, {view->lineStart(59) + 2, 3}));
    const std::string dump = driver->dumpScreen();
    EXPECT_NE(dump.find("TextView (editing), 61 lines, selection 60:3-60:6"), std::string::npos) << dump;
    EXPECT_NE(dump.find("60 | li\u00abne \u00bb60"), std::string::npos) << dump;
    EXPECT_EQ(dump.find(" 1 | line 1"), std::string::npos) << "the top is scrolled away";
}

TEST_F(TextViewTest, TheKeyboardRisesWithItsAccessoryAndGoesWithTheFocus) {
    std::vector<std::string> heard;
    auto& center = NotificationCenter::defaultCenter();
    auto show = center.addObserver(KeyboardView::kWillShowNotification, [&](const Notification& n) {
        heard.push_back("show " + KeyboardView::endFrame(n).toString());
    });
    auto hide =
        center.addObserver(KeyboardView::kWillHideNotification, [&](const Notification&) { heard.push_back("hide"); });
    auto bar = View::create({0, 0, 320, 32});
    int taps = 0;
    auto key = Button::create(ButtonType::Custom, {3, 0, 20, 32});
    key->setTitle("{");
    key->addTarget(TouchUpInside, [&](Control&) { ++taps; });
    bar->addSubview(key);
    view->setInputAccessoryView(bar);
    view->setEditable(false);
    driver->tapView(view);
    EXPECT_TRUE(view->isFirstResponder()) << "a read-only view is selectable";
    EXPECT_FALSE(window->keyboard());
    // The view already has the focus, so becoming editable is enough to raise the keyboard,
    // without a second tap.
    view->setEditable(true);
    ASSERT_TRUE(window->keyboard());
    // The single entry also shows that the read-only tap announced nothing. The frame reaches the
    // window's bottom edge: 232 + 248 = 480.
    EXPECT_EQ(heard, (std::vector<std::string>{"show (0, 232, 320, 248)"}));
    EXPECT_NE(driver->dumpScreen().find("Keyboard [{]"), std::string::npos);
    EXPECT_TRUE(driver->tapButton("{"));
    EXPECT_EQ(taps, 1);
    // The screen presented over the view takes the keyboard away.
    screen->presentViewController(std::make_shared<ViewController>(), false);
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(window->keyboard());
    EXPECT_EQ(heard.back(), "hide");
    // The default center outlives this test while both observers capture the local list by
    // reference, so they must go before it does.
    center.removeObserver(show);
    center.removeObserver(hide);
}
