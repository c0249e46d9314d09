// EditorSuggestionListTest.cpp — the editor's suggestion list on its own, in front of a stand-in
// screen that says where the caret is and records the rows taken; the list lies over a real view
// in a window and is driven as a finger and the keyboard bar's arrows drive it.
#include <gtest/gtest.h>

#include "EditorCollaboratorFixture.h"
#include "editor/screen/EditorSuggestionList.h"
#include "platform/foundation/Utf.h"

using namespace platform::ui;

namespace {

// Plays the screen's part for the list: a test sets the host view and the caret, and the list's
// calls back are counted or recorded here.
struct SuggestionStandInScreen : EditorSuggestionList::Screen {
    std::shared_ptr<View> suggestionHost() override { return host; }
    std::optional<EditorSuggestionList::Caret> suggestionCaret() override {
        // Counted so that a test can tell whether show() looked for the caret at all.
        ++caretAsked;
        return caret;
    }
    void suggestionTaken(const std::u16string& item, bool withClick) override {
        // The suffix keeps the way a row was taken next to its text, so one vector proves the
        // order, the word and tap or key together.
        taken.push_back(platform::Utf::toUtf8Lenient(item) + (withClick ? " (tap)" : " (key)"));
    }

    std::shared_ptr<View> host;
    // Empty stands for nobody typing; show() then has nowhere to put the list and hides it.
    std::optional<EditorSuggestionList::Caret> caret;
    int caretAsked = 0;
    std::vector<std::string> taken;
};

class EditorSuggestionListTest : public EditorCollaboratorTest {
protected:
    void SetUp() override {
        EditorCollaboratorTest::SetUp();
        screen.host = root->view();
        // A caret on a line 20 high at 100 down in a text area of the host's height.
        screen.caret = EditorSuggestionList::Caret{{50, 100, 1, 20}, 0, 480, 320};
    }
    // The selected row, or -1 when none is selected, which can't be mistaken for a row.
    int64_t selected() const {
        auto ip = list.tableView()->indexPathForSelectedRow();
        return ip ? ip->row : -1;
    }

    SuggestionStandInScreen screen;
    // Declared after the screen it is built on, so the screen is constructed first and destroyed
    // last.
    EditorSuggestionList list{screen};
};

}  // namespace

TEST_F(EditorSuggestionListTest, TheListLiesUnderTheCaretWhenThereIsRoomAndOverItOtherwise) {
    const double row = EditorSuggestionList::rowHeight();
    const double w = EditorSuggestionList::kWidth;
    struct Case {
        const char* what;
        EditorSuggestionList::Caret caret;
        size_t items;
        platform::Rect frame;
    };
    // Under the caret the list starts at its bottom, 100 + 20 = 120. In the second case 100 - 40
    // leaves 60 below, more than the 20 above, so the list is cut to 60. In the fourth the caret's
    // top is 60 - 10 = 50 in the host, with 30 left below and 50 above, so the list fills the 50
    // above. In the last, 50 is replaced by 200 and the list is pushed left to end at 320.
    const Case cases[] = {
        {"below, as tall as its rows", {{50, 100, 1, 20}, 0, 480, 320}, 3, {50, 120, w, 3 * row}},
        {"below, as tall as the room", {{50, 20, 1, 20}, 0, 100, 320}, 3, {50, 40, w, 60}},
        {"above, as tall as its rows", {{50, 400, 1, 20}, 0, 480, 320}, 3, {50, 400 - 3 * row, w, 3 * row}},
        {"above, from the top of the room", {{50, 60, 1, 20}, 10, 100, 320}, 3, {50, 0, w, 50}},
        {"kept inside the host's width", {{200, 100, 1, 20}, 0, 480, 320}, 1, {320 - w, 120, w, row}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen.caret = c.caret;
        // The list is still up from the case before, so this also checks that showing it again
        // moves and resizes it.
        list.show(std::vector<std::u16string>(c.items, u"word"));
        ASSERT_TRUE(list.isShown());
        EXPECT_EQ(list.tableView()->frame(), c.frame);
        EXPECT_EQ(selected(), 0) << "the first row selected";
        EXPECT_EQ(list.tableView()->superview(), screen.host);
    }
}

TEST_F(EditorSuggestionListTest, NothingToShowOrNobodyTypingHidesTheList) {
    list.show({u"alpha", u"beta"});
    ASSERT_TRUE(list.isShown());
    list.show({});
    EXPECT_FALSE(list.isShown());
    // The one request comes from the first show() above.
    EXPECT_EQ(screen.caretAsked, 1) << "no caret asked for an empty list";
    screen.caret.reset();
    list.show({u"alpha"});
    EXPECT_FALSE(list.isShown());
    EXPECT_FALSE(list.takeSelected()) << "Return is a line break while the list is hidden";
    EXPECT_FALSE(list.selectNext()) << "an arrow moves the caret while the list is hidden";
    EXPECT_TRUE(screen.taken.empty());
}

TEST_F(EditorSuggestionListTest, ArrowsMoveTheSelectionWithinTheRowsAndReturnOrATapTakesOne) {
    list.show({u"alpha", u"beta", u"gamma"});
    struct Step {
        bool (EditorSuggestionList::*key)();
        int64_t row;
    };
    // The selection starts on row 0 and stops at both ends without wrapping: up from 0 stays at 0,
    // down from 2 stays at 2. An arrow that moves nothing is still taken, so it doesn't reach the
    // caret. The last step leaves row 1, the "beta" taken below.
    const Step steps[] = {
        {&EditorSuggestionList::selectPrevious, 0}, {&EditorSuggestionList::selectNext, 1},
        {&EditorSuggestionList::selectNext, 2},     {&EditorSuggestionList::selectNext, 2},
        {&EditorSuggestionList::selectFirst, 0},    {&EditorSuggestionList::selectLast, 2},
        {&EditorSuggestionList::selectPrevious, 1},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE((list.*step.key)()) << "the list takes the arrow";
        EXPECT_EQ(selected(), step.row);
    }
    EXPECT_TRUE(list.takeSelected());
    EXPECT_FALSE(list.isShown());
    list.show({u"delta", u"epsilon"});
    ASSERT_TRUE(driver->tapRowWithText("epsilon")) << driver->dumpScreen();
    EXPECT_FALSE(list.isShown());
    EXPECT_EQ(screen.taken, (std::vector<std::string>{"beta (key)", "epsilon (tap)"}));
}
