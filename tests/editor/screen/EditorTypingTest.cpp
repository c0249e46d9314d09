// EditorTypingTest.cpp — the editor's typing on its own, in front of a stand-in screen that lends it
// a real text view in a window, records each text the highlighter would learn and may let a
// suggestion list take the arrow keys; the view's changes reach the typing as the screen passes
// them on, and the user types and selects through the driver.
#include <gtest/gtest.h>

#include "EditorCollaboratorFixture.h"
#include "editor/screen/EditorTyping.h"
#include "platform/foundation/Utf.h"
#include "platform/ui/views/TextView.h"

using namespace platform::ui;

namespace {

struct TypingStandInScreen : EditorTyping::Screen {
    TextView* typingView() override { return view.get(); }
    void typed(const std::u16string& text) override { learnt.push_back(platform::Utf::toUtf8Lenient(text)); }
    bool arrowTaken(EditorTyping::Arrow arrow) override {
        if (listShows) taken.push_back(arrow);
        return listShows;
    }

    std::shared_ptr<TextView> view;
    std::vector<std::string> learnt;
    bool listShows = false;
    std::vector<EditorTyping::Arrow> taken;
};

// The text view's delegate: the user's changes go to the typing first, as the screen passes them on.
struct TypingChangeForwarder : TextViewDelegate {
    explicit TypingChangeForwarder(EditorTyping& typing) : typing(typing) {}
    bool textViewShouldChangeTextInRange(TextView& view, platform::Range range, const std::u16string& text) override {
        typing.willChange(view, range, text);
        return true;
    }
    EditorTyping& typing;
};

class EditorTypingTest : public EditorCollaboratorTest {
protected:
    void SetUp() override {
        EditorCollaboratorTest::SetUp();
        screen.view = TextView::create(root->view()->bounds());
        screen.view->setDelegate(forwarder);
        root->view()->addSubview(screen.view);
    }
    // The view shows `text` with the caret (or selection) at `at`, the keyboard up.
    void start(const std::string& text, platform::Range at) {
        screen.view->setText(text);
        ASSERT_TRUE(driver->selectText(screen.view, at));
        screen.learnt.clear();
    }
    std::string text() const { return screen.view->text(); }
    uint64_t caret() const { return screen.view->selectedRange().location; }

    TypingStandInScreen screen;
    EditorTyping typing{screen};
    std::shared_ptr<TypingChangeForwarder> forwarder = std::make_shared<TypingChangeForwarder>(typing);
};

}  // namespace

TEST_F(EditorTypingTest, AKeysTextGoesInAtTheCaretWhichMovesByItsDiff) {
    struct Case {
        const char* what;
        const char* before;
        platform::Range at;
        std::u16string put;
        int64_t diff;
        const char* after;
        uint64_t caret;
    };
    const Case cases[] = {
        {"a pair, the caret inside", "ab", {1, 0}, u"()", -1, "a()b", 2},
        {"a character", "ab", {1, 0}, u"x", 0, "axb", 2},
        {"over a selection", "abcd", {1, 2}, u"<>", -1, "a<>d", 2},
        {"only a move, from the selection's end", "abcd", {1, 2}, u"", 1, "abcd", 4},
        {"only a move, back before the start", "abcd", {1, 0}, u"", -5, "abcd", 0},
        {"to the end", "abcd", {1, 0}, u"", EditorTyping::kToEnd, "abcd", 4},
        {"to the top", "abcd", {3, 0}, u"", EditorTyping::kToTop, "abcd", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.before, c.at);
        const uint64_t clicks = typing.inputClickCount();
        typing.inputChars(c.put, c.diff);
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(caret(), c.caret);
        EXPECT_EQ(typing.inputClickCount(), clicks + 1) << "every key clicks";
        if (!c.put.empty()) {
            EXPECT_EQ(screen.learnt.front(), platform::Utf::toUtf8Lenient(c.put));
        }
    }
    // A text view that takes no edits takes no text; the caret still moves.
    start("abcd", {0, 0});
    screen.view->setEditable(false);
    typing.textViewInput(u"x", 2, false);
    EXPECT_EQ(text(), "abcd");
    EXPECT_EQ(caret(), 2u);
    EXPECT_TRUE(screen.learnt.empty());
}

TEST_F(EditorTypingTest, AReplacementStaysInsideTheTextAndIsAStepNamedByItsText) {
    struct Case {
        int64_t from, to, diff;
        const char* after;
        uint64_t caret;
    };
    const Case cases[] = {
        {1, 3, 0, "aXd", 2},
        {-5, 2, 0, "Xcd", 1},
        {3, 100, 0, "abcX", 4},
        {3, 1, -1, "abcXd", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        start("abcd", {0, 0});
        typing.replaceWithString(u"X", c.from, c.to, c.diff);
        EXPECT_EQ(text(), c.after);
        EXPECT_EQ(caret(), c.caret);
        EXPECT_EQ(typing.contentChangeLength(), 0u);
    }
    start("abc", {3, 0});
    typing.inputChars(u"<p></p>", -4);
    EXPECT_EQ(screen.view->undoManager().undoActionName(), "<p></p>") << "a longer text is named by itself";
    typing.undoAction();
    EXPECT_EQ(text(), "abc");
    typing.redoAction();
    EXPECT_EQ(text(), "abc<p></p>");
}

TEST_F(EditorTypingTest, TheArrowsMoveTheCaretUnlessTheSuggestionListTakesThem) {
    using Op = void (EditorTyping::*)();
    struct Case {
        Op key;
        platform::Range at;
        uint64_t caret;
        EditorTyping::Arrow arrow;
    };
    // Words: letters, digits and the underscore are one class.
    const Case cases[] = {
        {&EditorTyping::forwardCursor, {2, 3}, 6, EditorTyping::Arrow::Next},
        {&EditorTyping::rewindCursor, {2, 3}, 1, EditorTyping::Arrow::Previous},
        {&EditorTyping::forwardWordCursor, {0, 0}, 7, EditorTyping::Arrow::Last},
        {&EditorTyping::forwardWordCursor, {7, 0}, 11, EditorTyping::Arrow::Last},
        {&EditorTyping::rewindWordCursor, {11, 0}, 8, EditorTyping::Arrow::First},
        {&EditorTyping::rewindWordCursor, {1, 0}, 0, EditorTyping::Arrow::First},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caret);
        screen.listShows = false;
        start("foo_bar baz", c.at);
        (typing.*c.key)();
        EXPECT_EQ(caret(), c.caret);
        screen.listShows = true;
        screen.taken.clear();
        start("foo_bar baz", c.at);
        (typing.*c.key)();
        EXPECT_EQ(caret(), c.at.location) << "the list took the arrow";
        EXPECT_EQ(screen.taken, std::vector<EditorTyping::Arrow>{c.arrow});
    }
}
