// Editing in the editor screen: named undo steps and the two-step undo, the keys of the keyboard
// bar per language, suggestions and tag completion, the colouring cycle, the font size, the
// preview of unsaved changes and the reading position.
#include <gtest/gtest.h>

#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/UWebViewUtil.h"
#include "EditorScreenFixture.h"
#include "PrintAndWait.h"
#include "TestFiles.h"
#include "ThreadGate.h"
#include "editor/screen/EditorKeyboardItems.h"
#include "editor/screen/EditorServices.h"
#include "platform/print/PrintInteractionController.h"

namespace {

// Drives a real editor screen by taps, typed text and selections, then looks at the text and at
// the parts the editor hands out: typing, key bar, suggestions, text storage, slider and menus. A
// test normally writes a file, opens it, starts editing with the caret at a given offset and
// types. The driver's clock moves only the pauses a test asks for, so the order of typing and
// advancing decides what has been painted. Closing a screen with unsaved changes brings up a
// question that has to be answered before the test goes on.
class EditorEditing : public EditorScreen {
protected:
    // The titles of the keyboard bar's keys, left to right.
    std::vector<std::string> keys() {
        // Empty when the bar has no keys view. Subviews that are not key buttons are passed over,
        // so an index into the result counts keys only.
        std::vector<std::string> out;
        if (!editor->keyBar().keys()) return out;
        for (const auto& v : editor->keyBar().keys()->subviews())
            if (auto key = std::dynamic_pointer_cast<EditCommonButton>(v)) out.push_back(key->currentTitle());
        return out;
    }
    // With a selection this is its start, not its end.
    uint64_t caret() { return editor->textView()->selectedRange().location; }
};

TEST_F(EditorEditing, TypingNamesItsUndoStepAndOneUndoTakesBackTwoSteps) {
    open(write("a.txt", "base"));
    edit(4);
    auto& undo = editor->textView()->undoManager();
    // The blank and ten letters make eleven changes. The eleventh closes the step, names it by the
    // last character typed and sets the counter back to 0.
    type(" abcdefghij");  // eleven characters
    EXPECT_EQ(editor->typing().contentChangeLength(), 0u) << "named on the eleventh";
    EXPECT_EQ(undo.undoActionName(), "j");
    ASSERT_TRUE(driver->selectText(editor->textView(), {0, 4}));
    type("X");  // a replacement is a step of its own, named by its text
    EXPECT_EQ(undo.undoActionName(), "X");
    EXPECT_EQ(text(), "X abcdefghij");
    ASSERT_TRUE(driver->selectText(editor->textView(), {1, 0}));
    type("Y");
    // "Y" is an insertion, not a replacement, so it starts a new run that is still being counted.
    // The three steps are the first run, "X" and "Y".
    EXPECT_EQ(editor->typing().contentChangeLength(), 1u);
    EXPECT_EQ(undo.undoCount(), 3u);

    editor->typing().undoAction();  // "Y" and "X" at once
    EXPECT_EQ(text(), "base abcdefghij");
    editor->typing().undoAction();  // only one step is left
    EXPECT_EQ(text(), "base");
    EXPECT_FALSE(undo.canUndo());
    // Redo goes two steps at a time as well: the first call brings back the typed run and "X", the
    // second finds only "Y" left.
    editor->typing().redoAction();
    EXPECT_EQ(text(), "X abcdefghij");
    editor->typing().redoAction();
    EXPECT_EQ(text(), "XY abcdefghij");
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(EditorEditing, CursorKeysStopAtTheEndsAndStartFromTheSelection) {
    open(write("a.txt", "foo_bar baz"));
    edit(0);
    editor->typing().rewindCursor();
    EXPECT_EQ(caret(), 0u);
    // The selection covers offsets 2 to 5. Forward goes one past its end, to 6; rewind, from the
    // same selection further down, goes one before its start, to 1.
    ASSERT_TRUE(driver->selectText(editor->textView(), {2, 3}));
    editor->typing().forwardCursor();
    EXPECT_EQ(caret(), 6u) << "one after the end of the selection";
    ASSERT_TRUE(driver->selectText(editor->textView(), {2, 3}));
    editor->typing().rewindCursor();
    EXPECT_EQ(caret(), 1u);
    ASSERT_TRUE(driver->selectText(editor->textView(), {11, 0}));
    editor->typing().forwardCursor();
    EXPECT_EQ(caret(), 11u);
    // Words: letters, digits and the underscore are one class.
    ASSERT_TRUE(driver->selectText(editor->textView(), {0, 0}));
    // "foo_bar" ends at 7 and "baz" runs from 8 to 11. Going forward stops at the ends of words,
    // going back at their starts, so the two ways do not stop at the same offsets.
    editor->typing().forwardWordCursor();
    EXPECT_EQ(caret(), 7u);
    editor->typing().forwardWordCursor();
    EXPECT_EQ(caret(), 11u) << "over the blank and the next word";
    editor->typing().rewindWordCursor();
    EXPECT_EQ(caret(), 8u) << "back to the start of the word";
    editor->typing().rewindWordCursor();
    EXPECT_EQ(caret(), 0u);
}

TEST_F(EditorEditing, TheKeyboardBarShowsTheKeysOfTheLanguage) {
    const std::vector<std::string> undoKeys = {"tab", "↰", "↱"};
    struct Case {
        const char* file;
        std::vector<std::string> first;  // the first keys
        // The number of all keys, since the list before it gives only the leading ones; a key
        // added or lost further along shows up here.
        size_t count;
    };
    const Case cases[] = {
        {"a.html", {"←", "→", "<", ">", "\"", "=", "/", "'", "%", "<!--", "-->", "tab", "↰", "↱", "."}, 22},
        {"a.php", {"←", "→", "<", ">", "\""}, 22},  // a PHP page: markup around the code
        {"a.js", {"←", "→", "(", ")", "\"", "=", "{", "}", "$", ":", "'", ",", ".", ";", "tab"}, 27},
        {"a.css", {"←", "→", "{", "}", ".", ":", ";", "#", "-", "@", "%"}, 24},
        {"a.vbs", {"←", "→", "(", ")", "\"", "=", ".", "'", ",", "\\"}, 17},
        {"a.xml", {"←", "→", "<", ">", "\"", "=", "/", "'", "tab"}, 17},
        {"a.c", {"←", "→", "(", ")", "\"", "=", "{", "}", "$", ":"}, 30},
        {"a.txt", {"←", "→", "(", ")"}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        open(write(c.file, ""));
        edit(0);
        const auto got = keys();
        // Must stop the test when there are too few keys, because the next line builds a range of
        // that length from the start of the list.
        ASSERT_GE(got.size(), c.first.size());
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<long>(c.first.size())), c.first);
        EXPECT_EQ(got.size(), c.count);
        // Looks for the three keys side by side and in this order, wherever the language places
        // them.
        EXPECT_NE(std::search(got.begin(), got.end(), undoKeys.begin(), undoKeys.end()), got.end());
        EXPECT_EQ(editor->textView()->inputAccessoryView(), editor->keyBar().holder());
        EXPECT_NE(driver->dumpScreen().find("Keyboard [←] [→]"), std::string::npos) << driver->dumpScreen();
        // Nothing was typed, so the screen closes without asking and the next file opens in a
        // fresh one.
        driver->tapBarItem("Cancel");
        driver->pump();
    }
}

TEST_F(EditorEditing, KeysInsertWithTapAndLongPress) {
    open(write("a.js", ""));
    edit(0);
    ASSERT_TRUE(driver->tapButton("\""));
    EXPECT_EQ(text(), "\"\"");
    EXPECT_EQ(caret(), 1u) << "between the pair";
    // A long press puts in a single quote where a tap puts in a pair. The caret then stands at 2,
    // which is where the brace goes next.
    ASSERT_TRUE(driver->longPressButton("\""));
    EXPECT_EQ(text(), "\"\"\"");
    // The long press inserts the opener, a line break and the closer, and leaves the caret behind
    // the opener, so the two tabs that follow land inside the block.
    ASSERT_TRUE(driver->longPressButton("{"));
    EXPECT_EQ(text(), "\"\"{\n}\"");
    EXPECT_EQ(caret(), 3u) << "right after the opener";
    ASSERT_TRUE(driver->longPressButton("tab"));
    EXPECT_EQ(text(), "\"\"{\t\t\n}\"");
    // The two steps are the tabs and the brace block, which leaves the three quotes from before.
    ASSERT_TRUE(driver->tapButton("↰"));
    EXPECT_EQ(text(), "\"\"\"") << "two steps back";
    ASSERT_TRUE(driver->tapButton("↱"));
    EXPECT_EQ(text(), "\"\"{\t\t\n}\"");

    open(write("a.html", ""));
    edit(0);
    ASSERT_TRUE(driver->longPressButton("<"));
    EXPECT_EQ(text(), "<>");
    EXPECT_EQ(caret(), 1u);
    // The result has one closing bracket: the one already standing behind the caret is not
    // doubled.
    ASSERT_TRUE(driver->longPressButton(">"));
    EXPECT_EQ(text(), "</>");
}

TEST_F(EditorEditing, AScriptBlockSwitchesTheBarToItsLanguage) {
    const std::string page = "<html><body>\n<script>\nvar a = 1;\n</script>\n</body></html>\n";
    open(write("page.html", page));
    edit(2);
    // Keys 0 and 1 are the arrows in every language, so key 2 is the first that tells the
    // languages apart.
    EXPECT_EQ(keys().at(2), "<");
    // The page is plain ASCII, so byte offsets found in the string are also offsets in the text
    // view. Moving the caret is enough to change the bar; the file is not opened again.
    ASSERT_TRUE(driver->selectText(editor->textView(), {page.find("var") + 2, 0}));
    EXPECT_EQ(keys().at(2), "(") << "the JavaScript keys";
    ASSERT_TRUE(driver->selectText(editor->textView(), {page.find("</body>") + 3, 0}));
    EXPECT_EQ(keys().at(2), "<");

    const std::string php = "<p>\n<?php echo strlen('a'); ?>\n</p>\n";
    open(write("page.php", php));
    edit(1);
    // The same number as for "a.php" in the table of keys: outside the code a PHP page has the
    // markup bar.
    EXPECT_EQ(keys().size(), 22u);
    ASSERT_TRUE(driver->selectText(editor->textView(), {php.find("echo"), 0}));
    const auto code = keys();
    ASSERT_EQ(code.size(), 33u) << "the PHP keys";
    EXPECT_EQ(code.at(2), "(");
    EXPECT_EQ(code.at(26), "<?php");
}

TEST_F(EditorEditing, SuggestionsCompleteWordsAndTagsCloseThemselves) {
    open(write("page.html", ""));
    edit(0);
    type("<p>");
    EXPECT_EQ(text(), "<p></p>") << "the end tag follows the start tag";
    EXPECT_EQ(caret(), 3u);

    type("<tabl");
    ASSERT_TRUE(editor->suggestions().isShown());
    ASSERT_FALSE(editor->suggestions().items().empty());
    EXPECT_EQ(editor->suggestions().items().front(), u"table");
    EXPECT_NE(driver->dumpScreen().find("table"), std::string::npos);
    type("\n");  // Return takes the suggestion
    // The caret stood before the "</p>" added earlier, so the "</" after "table" belongs to that
    // end tag.
    EXPECT_EQ(text().substr(0, 11), "<p><table</") << text();
    EXPECT_EQ(text().find('\n'), std::string::npos) << "no line break";
    EXPECT_FALSE(editor->suggestions().isShown());

    // With the list hidden Return is a line break; the arrows move the list's selection.
    open(write("b.js", ""));
    edit(0);
    type("doc");
    ASSERT_TRUE(editor->suggestions().isShown());
    const auto rows = editor->suggestions().items().size();
    // Two presses more than there are rows, to show that the selection stops at the last row
    // instead of wrapping round or leaving the list.
    for (size_t i = 0; i < rows + 2; ++i) editor->typing().forwardCursor();
    EXPECT_EQ(caret(), 3u) << "the caret stays while the list shows";
    EXPECT_EQ(editor->suggestions().tableView()->indexPathForSelectedRow()->row, static_cast<int64_t>(rows - 1));
    // A word key goes to the top of the list in one press, however many rows lie between.
    editor->typing().rewindWordCursor();
    EXPECT_EQ(editor->suggestions().tableView()->indexPathForSelectedRow()->row, 0);
    editor->suggestions().hide();
    type("\n");
    EXPECT_EQ(text(), "doc\n");
}

TEST_F(EditorEditing, ColoursArePaintedOnceTheTypingPauses) {
    open(write("a.cpp", "int a; // note\n"));
    // Held in a variable of its own because its paint count is read again after the screen has
    // closed.
    auto storage = editor->textStorage();
    EXPECT_EQ(storage->paintCount(), 1u) << "the first pass parses and paints";
    const auto attributesAt = [&](uint64_t at) { return storage->attributesAtIndex(at).styleName; };
    EXPECT_EQ(attributesAt(0), "keyword");
    EXPECT_EQ(attributesAt(10), "comment");
    edit(0);
    type("long ");
    EXPECT_EQ(storage->paintCount(), 1u);
    // 0.9 seconds is just short of the pause. The "x" starts it anew, so 1.8 seconds after the
    // first typing there is still no paint, and the last 0.2 bring the time since the "x" to 1.1.
    driver->advance(0.9);
    type("x");
    driver->advance(0.9);
    EXPECT_EQ(storage->paintCount(), 1u) << "each change restarts the pause";
    driver->advance(0.2);
    EXPECT_EQ(storage->paintCount(), 2u);
    EXPECT_EQ(attributesAt(0), "keyword");
    // The "x" ran into the next word and made "xint", so "long" alone keeps the keyword colour.
    EXPECT_NE(driver->dumpScreen().find("    | kkkk          ccccccc"), std::string::npos) << driver->dumpScreen();

    // Closing within the pause drops the repaint.
    type("y");
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    answer("Cancel");
    driver->pump();
    // Far longer than the pause, so a repaint still waiting after the close would have shown in
    // the count.
    driver->advance(2);
    EXPECT_EQ(storage->paintCount(), 2u);

    // Plain text is never parsed or painted, and no timer runs for it.
    open(write("b.txt", "int a;"));
    edit(0);
    type("z");
    EXPECT_EQ(editor->textStorage()->parseCount(), 0u);
    EXPECT_FALSE(editor->isTimerRunning());
}

TEST_F(EditorEditing, TheTextAndItsKeysAreAnsweredWhileItsColoursAreMade) {
    // A text whose every line opens a here-document that never closes, each of another word: its
    // colours are made on a thread of their own, held here until the test lets it go.
    std::string text;
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (size_t i = 0; i < 20000; ++i)
        text += std::string("print <<") + letters[i % 52] + letters[i / 52 % 52] + letters[i / 2704 % 52] + ";\n";
    auto gate = std::make_shared<fixtures::ThreadGate>();
    // Set before the file is presented, because the thread that makes the colours has to meet the
    // closed gate. The gate is shared, so it lives as long as either side needs it.
    EditorBaseController::setHighlightHookForTesting([gate] { gate->wait(); });
    struct Unhook {
        std::shared_ptr<fixtures::ThreadGate> gate;
        // Runs also when an assertion leaves the test early; without it the held thread would wait
        // on and the hook would stay set for later tests.
        ~Unhook() {
            gate->release();
            EditorBaseController::setHighlightHookForTesting({});
        }
    } unhook{gate};

    present(write("many.pl", text));
    ASSERT_TRUE(driver->runUntil([&] { return gate->isReached(); }, 30)) << "the colours are made off the main loop";
    EXPECT_TRUE(editor->isHighlighting());
    EXPECT_NE(driver->dumpScreen().find("   1 | print <<aaa;\n   2 | print <<baa;"), std::string::npos)
        << "the text shows at once, uncoloured\n"
        << driver->dumpScreen();
    EXPECT_EQ(editor->textStorage()->paintCount(), 0u);

    // Keys are answered meanwhile, suggestions included.
    edit(0);
    ASSERT_TRUE(driver->typeIntoTextView(editor->textView(), "# note\npri"));
    // The ten characters typed are followed directly by the first line's "print", of which four
    // letters fit into the fourteen compared.
    EXPECT_EQ(editor->textView()->text().substr(0, 14), "# note\npriprin");
    ASSERT_TRUE(editor->suggestions().isShown());
    EXPECT_EQ(editor->suggestions().items().front(), u"print");
    editor->suggestions().hide();
    EXPECT_EQ(editor->textStorage()->paintCount(), 0u);
    EXPECT_TRUE(editor->isHighlighting());

    // Let go, the scan of the text as it is now comes, and the pause in typing paints it.
    EditorBaseController::setHighlightHookForTesting({});
    gate->release();
    waitForColours();
    driver->advance(EditorBaseController::kColourDelay);
    // A single paint in all: the scan held at the gate was of the text before the typing, and its
    // colours must not be painted over the new text.
    EXPECT_EQ(editor->textStorage()->paintCount(), 1u);
    EXPECT_NE(driver->dumpScreen().find("   1 | # note\n     | cccccc\n"), std::string::npos) << driver->dumpScreen();
}

TEST_F(EditorEditing, FontSizeButtonsStopAtTheirLimits) {
    open(write("a.txt", "x"));
    // One press changes the size by 2, from 16 at the start, as the tests below show with 18 and
    // 14. Thirty presses would lead to 76 and, on the way back, to 0, so both limits are really
    // reached.
    for (int i = 0; i < 30; ++i) driver->tapBarItemWithTag(EditorBaseController::kEnlargeTag);
    EXPECT_EQ(editor->getCurrentFont().pointSize, 60);
    for (int i = 0; i < 30; ++i) driver->tapBarItemWithTag(EditorBaseController::kReduceTag);
    EXPECT_EQ(editor->getCurrentFont().pointSize, 10);
}

TEST_F(EditorEditing, TheReadingPositionComesBackAtTheNextOpening) {
    std::string lines;
    for (int i = 0; i < 400; ++i) lines += "line " + std::to_string(i) + "\n";
    const std::string path = write("long.txt", lines);
    open(path);
    // A size other than the starting one, so that the 18 found later must come from the record.
    driver->tapBarItemWithTag(EditorBaseController::kEnlargeTag);
    editor->scrollToVisibleStart(lines.find("line 300"));
    const auto where = editor->visibleRangeOfTextView();
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    driver->pump();
    // Read only after the screen was closed and the loop pumped, since the position is recorded
    // for the next opening.
    auto record = UWebViewUtil::getLastOpenByPath(path);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->at(EditorBaseController::kFontSizeKey).doubleValue(), 18);

    open(path);
    EXPECT_EQ(editor->getCurrentFont().pointSize, 18);
    const auto again = editor->visibleRangeOfTextView();
    // The place need not match to the character: it is enough that the middle of the range seen
    // before is visible again.
    EXPECT_LE(again.location, where.location + where.length / 2);
    EXPECT_GE(again.end(), where.location + where.length / 2);
}

class FakePreview : public IEditorPreviewService {
public:
    std::shared_ptr<platform::ui::ViewController> createPreview(const std::string& path, const std::string&) override {
        shown.push_back(path);
        // Read at the moment the preview is asked for, so the test can tell whether the changes
        // were in the file by then and not merely later.
        contents.push_back(fixtures::readText(path));
        auto screen = AppOtherUIViewController::instance();
        screen->setIsCanCanceled(true);
        return screen;
    }
    std::vector<std::string> shown, contents;
};

TEST_F(EditorEditing, PreviewingUnsavedChangesSavesThemAndKeepsTheScreen) {
    auto preview = std::make_shared<FakePreview>();
    EditorServices::setPreview(preview);
    const std::string path = write("page.html", "<p>old</p>");
    open(path);
    edit(3);
    type("new ");
    driver->tapBarItem("Action");
    driver->pump();
    ASSERT_TRUE(answer("Preview"));
    driver->pump();
    ASSERT_EQ(preview->shown, std::vector<std::string>{path});
    EXPECT_EQ(preview->contents.front(), "<p>new old</p>") << "the changes reached the file first";
    EXPECT_TRUE(editor->presentedViewController() != nullptr) << "the preview is over the editor";
    // The first Cancel closes the preview and the second the editor below it.
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    driver->pump();
    // Nothing unsaved any more: closing asks nothing.
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    EXPECT_EQ(alertText(), "");
    EditorServices::setPreview(nullptr);

    // Without a preview screen the user is told.
    open(path);
    driver->tapBarItem("Action");
    driver->pump();
    ASSERT_TRUE(answer("Preview"));
    EXPECT_NE(driver->dumpScreen().find("not available yet"), std::string::npos);
}

TEST_F(EditorEditing, BookmarkSliderAndPrinting) {
    std::string lines;
    for (int i = 0; i < 400; ++i) lines += "line " + std::to_string(i) + "\n";
    const std::string path = write("long.txt", lines);
    open(path);
    // The slider: enabled while the text does not fit; it scrolls to the place slid to.
    ASSERT_TRUE(editor->positionSlider().button()->isEnabled());
    ASSERT_TRUE(driver->tapBarItem("slider_bar_item.png"));
    ASSERT_TRUE(editor->positionSlider().slider());
    // The slider counts in characters of the text, so an offset found in the string can be slid to
    // directly.
    EXPECT_EQ(editor->positionSlider().slider()->maximumValue(), static_cast<double>(lines.size()));
    const auto target = static_cast<double>(lines.find("line 250"));
    ASSERT_TRUE(driver->slide(editor->positionSlider().slider(), target));
    const auto visible = editor->visibleRangeOfTextView();
    EXPECT_LE(visible.location, target);
    EXPECT_GE(visible.end(), target);
    ASSERT_TRUE(driver->tapBarItem("slider_bar_item.png"));
    EXPECT_FALSE(editor->positionSlider().isShown());

    // The bookmark keeps the size and the offset; opened from the bookmark list, the file takes them.
    driver->tapBarItemWithTag(EditorBaseController::kReduceTag);
    ASSERT_TRUE(driver->tapBarItem("NewBookmark.png"));
    EXPECT_NE(driver->dumpScreen().find("Bookmark added."), std::string::npos);
    auto bookmark = CommonUtil::getBookMarkByPath(path);
    ASSERT_TRUE(bookmark.has_value());
    EXPECT_EQ(bookmark->at(EditorBaseController::kFontSizeKey).integerValue(), 14);
    // The bookmark stores whole numbers, so the current offset is cut to an integer before
    // comparing, here and after the file is opened again.
    EXPECT_EQ(bookmark->at(EditorBaseController::kScrollYKey).integerValue(),
              static_cast<int64_t>(editor->currentOffsetY()));
    const double offset = editor->currentOffsetY();
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    // The lambda marks the editor as opened from a bookmark; size and offset are then expected
    // from the bookmark made above.
    open(path, [](EditorBaseController& e) { e.setIsLoadFromBookMark(true); });
    EXPECT_EQ(editor->getCurrentFont().pointSize, 14);
    EXPECT_EQ(static_cast<int64_t>(editor->currentOffsetY()), static_cast<int64_t>(offset));

    // Printing prints the text as it stands, unsaved changes included.
    edit(0);
    type("first ");
    editor->menus().actionItem();
    ASSERT_TRUE(answer("Print"));
    auto printer = platform::print::PrintInteractionController::sharedPrintController();
    ASSERT_TRUE(printer && printer->isPresented());
    auto job = printAndWait(*printer);
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(fixtures::readText(job->output.string()), "first " + lines);
    // Printing must not save: the typed "first " is in the printed output only, and the file still
    // holds the lines it was opened with.
    EXPECT_EQ(fixtures::readText(path), lines);

    // A text that fits on the screen has nothing to slide through.
    open(write("short.txt", "one line"));
    EXPECT_FALSE(editor->positionSlider().button()->isEnabled());
}

}  // namespace
