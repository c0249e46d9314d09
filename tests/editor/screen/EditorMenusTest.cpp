// EditorMenusTest.cpp — the editor's menus on their own, in front of a stand-in screen that lends
// them a real text view in a window, a document as the test sets it and a highlighter of its
// extension, and records what it is asked to do; the menus' items lie on a toolbar of the window
// and are tapped, and their sheets answered, as a finger does it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "EditorCollaboratorFixture.h"
#include "PrintAndWait.h"
#include "TestFiles.h"
#include "editor/highlight/CodeFormatFactory.h"
#include "editor/highlight/CodeFormatParser.h"
#include "editor/screen/EditorMenus.h"
#include "editor/screen/EditorServices.h"
#include "platform/print/PrintInteractionController.h"
#include "platform/ui/controllers/Toolbar.h"
#include "platform/ui/views/TextView.h"

using namespace platform::ui;

namespace {

struct MenusStandInScreen : EditorMenus::Screen {
    std::shared_ptr<void> owner() override { return alive; }
    std::shared_ptr<ViewController> presenter() override { return over; }
    EditorMenus::Document menuDocument() override { return document; }
    TextView* menuTextView() override { return view.get(); }
    CodeFormatParser* menuParser() override { return parser.get(); }
    void saveAndClose() override { done.push_back("save and close"); }
    void askName(bool thenSave) override { done.push_back(thenSave ? "name, then save" : "name"); }
    void undo() override { done.push_back("undo"); }
    void redo() override { done.push_back("redo"); }
    std::optional<std::string> fileToPreview() override {
        // Recorded before the answer is given, so a failed writing, where previewFile is empty,
        // still shows up in the list.
        done.push_back("write for the preview");
        return previewFile;
    }
    Font textFont() override { return font; }
    void setTextFont(const Font& f) override { font = f; }
    // All three kinds of message land in one list, so a test sees that something was said and its
    // wording, but not which of the three calls was used.
    void tell(const std::string& message) override { told.push_back(message); }
    void tellFailure(const std::string& message) override { told.push_back(message); }
    void alert(const std::string& message) override { told.push_back(message); }

    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::shared_ptr<ViewController> over;
    EditorMenus::Document document;
    std::shared_ptr<TextView> view;
    std::shared_ptr<CodeFormatParser> parser;
    std::optional<std::string> previewFile;
    Font font = Font::systemFont(16);
    std::vector<std::string> done, told;
};

// The preview service: records the files it is asked to show.
struct MenusPreviewStandIn : IEditorPreviewService {
    std::shared_ptr<ViewController> createPreview(const std::string& path, const std::string&) override {
        shown.push_back(path);
        // A new, empty controller is enough, since the test only asks whether something is
        // presented over the root.
        return std::make_shared<ViewController>();
    }
    std::vector<std::string> shown;
};

// The test gives the file item this tag itself so that the driver can find it; the share item is
// found by EditorMenus::kShareItemTag.
constexpr int64_t kFileMenuItemTag = 77;

class EditorMenusTest : public EditorCollaboratorTest {
protected:
    void SetUp() override {
        EditorCollaboratorTest::SetUp();
        screen.over = root;
        const platform::Rect bounds = root->view()->bounds();
        // Leaves the bottom 44 of the window to the toolbar, so that the text view does not cover
        // the items to be tapped.
        screen.view = TextView::create({0, 0, bounds.width(), bounds.height() - 44});
        root->view()->addSubview(screen.view);
        menus.fileMenuItem()->setTag(kFileMenuItemTag);
        auto bar = Toolbar::create({0, bounds.height() - 44, bounds.width(), 44});
        bar->setItems({menus.fileMenuItem(), menus.shareMenuItem()});
        root->view()->addSubview(bar);
        path = FileUtil::documentDirectory() + "/note.txt";
        // Differs from the "as it stands" put in the view, so the text on disk and the text on
        // screen cannot be mistaken for each other.
        std::ofstream(path) << "on disk";
        open(path, "txt");
    }
    void TearDown() override {
        EditorServices::setPreview(nullptr);
        EditorCollaboratorTest::TearDown();
    }
    // The document at `file`, read, with the highlighter of `extension` and the view's text.
    void open(const std::string& file, const std::string& extension) {
        // Replaces the whole document, so flags changed by an earlier case do not carry over into
        // the next one.
        screen.document = {file, FileUtil::getFileName(file), false, false, true, false, "UTF-8"};
        screen.parser = CodeFormatFactory::codeFormatParserWithExtension(extension);
        screen.view->setText("as it stands");
    }
    // One undo step in the view, as the user types it.
    void typeAStep() {
        // Made editable first because the step is typed through the driver as a user would, not
        // set in code. The "x" goes in at the very start of the text.
        screen.view->setEditable(true);
        ASSERT_TRUE(driver->selectText(screen.view, {0, 0}));
        ASSERT_TRUE(driver->typeIntoTextView(screen.view, "x"));
        screen.view->resignFirstResponder();  // the keyboard goes, uncovering the toolbar
    }
    // The titles of the sheet on top, its Cancel left out; the sheet stays open.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        // Lets the pending work of the tap run before the top sheet is looked up. With no sheet
        // open the result is empty, which then fails the comparison with the expected rows.
        driver->pump();
        if (auto sheet = driver->topAlert())
            for (int64_t i = 0; i < sheet->numberOfButtons(); ++i)
                if (i != sheet->cancelButtonIndex()) out.push_back(sheet->buttonTitleAtIndex(i));
        return out;
    }
    // Opens the menu and answers its sheet with the row's localized title; `row` is the key, not
    // the title. False means that the item could not be tapped or the sheet could not be answered.
    bool choose(int64_t menuTag, const std::string& row) {
        if (!driver->tapBarItemWithTag(menuTag)) return false;
        driver->pump();
        return driver->answerAlert(BasicLocalizedString(row));
    }
    static std::vector<std::string> localized(std::initializer_list<const char*> keys) {
        std::vector<std::string> out;
        for (const char* k : keys) out.push_back(BasicLocalizedString(k));
        return out;
    }

    std::string path;
    MenusStandInScreen screen;
    // Built before SetUp() runs, when the screen's presenter and view are still null. It comes
    // after `screen` because it is constructed from it.
    EditorMenus menus{screen};
};

}  // namespace

TEST_F(EditorMenusTest, TheFileMenuOffersOnlyWhatCanRunOnTheDocument) {
    struct Case {
        const char* what;
        const char* extension;
        bool loaded, addFile, withStep;
        std::vector<std::string> rows;
    };
    // The rows are compared in order as well as by content. The case with a typed step comes last,
    // so no earlier case has that step in its view.
    const Case cases[] = {
        {"a text read", "txt", true, false, false, localized({"Save", "Rename", "ChangeEncoding"})},
        {"a page, which previews", "html", true, false, false,
         localized({"Save", "Rename", "Preview", "ChangeEncoding"})},
        {"a text never read offers nothing that writes", "txt", false, false, false, localized({"ChangeEncoding"})},
        {"a new file has no encoding to change", "txt", true, true, false, localized({"Save", "Rename"})},
        {"a change made: undo, and no other encoding", "txt", true, false, true, localized({"Save", "Rename", "Undo"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(path, c.extension);
        // Set after open(), which writes the whole document anew and would undo these flags.
        screen.document.isTextLoaded = c.loaded;
        screen.document.isAddFile = c.addFile;
        if (c.withStep) typeAStep();
        ASSERT_TRUE(driver->tapBarItemWithTag(kFileMenuItemTag));
        EXPECT_EQ(rows(), c.rows);
        // The sheet has to be closed before the next case taps the toolbar, and closing it must
        // also make the menus let go of it.
        ASSERT_TRUE(driver->answerAlert(BasicLocalizedString("Cancel")));
        EXPECT_EQ(menus.actionSheet(), nullptr);
    }
    // Opening each sheet and cancelling it must not have asked the screen for anything.
    EXPECT_TRUE(screen.done.empty());
}

TEST_F(EditorMenusTest, ARowChosenDoesItsThing) {
    struct Case {
        const char* what;
        int64_t menu;
        const char* row;
        bool addFile, named;
        std::vector<std::string> done;
        bool toldToSaveFirst;
    };
    const int64_t file = kFileMenuItemTag, share = EditorMenus::kShareItemTag;
    const Case cases[] = {
        {"save", file, "Save", false, false, {"save and close"}, false},
        {"save a new file with its name", file, "Save", true, true, {"save and close"}, false},
        {"save a new file without a name asks one first", file, "Save", true, false, {"name, then save"}, false},
        {"rename", file, "Rename", false, false, {"name"}, false},
        {"mail of a new file never saved", share, "Email", true, false, {}, true},
        {"sharing of a new file never saved", share, "Sharing", true, false, {}, true},
        {"open-in of a new file never saved", share, "Open In...", true, false, {}, true},
    };
    // These cases share the document that SetUp() opened; just the two flags set below change
    // between them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen.done.clear();
        screen.told.clear();
        screen.document.isAddFile = c.addFile;
        screen.document.isNamed = c.named;
        ASSERT_TRUE(choose(c.menu, c.row));
        EXPECT_EQ(screen.done, c.done);
        // Fatal on a wrong count, so that front() below is not called on an empty list.
        ASSERT_EQ(screen.told.size(), c.toldToSaveFirst ? 1u : 0u);
        if (c.toldToSaveFirst) {
            // The message has to name the action that was refused, by the same localized title as
            // its row.
            EXPECT_NE(screen.told.front().find(BasicLocalizedString(c.row)), std::string::npos);
        }
        EXPECT_EQ(menus.docInteractionController(), nullptr) << "nothing handed over";
    }

    // The undo steps are the screen's.
    screen.done.clear();
    // The last case left this true, and with it "Open In..." further down would be answered with a
    // message instead of a controller.
    screen.document.isAddFile = false;
    typeAStep();
    ASSERT_TRUE(choose(file, "Undo"));
    EXPECT_EQ(screen.done, std::vector<std::string>{"undo"});

    // Printing prints the text as it stands in the view.
    ASSERT_TRUE(choose(share, "Print"));
    auto printer = platform::print::PrintInteractionController::sharedPrintController();
    ASSERT_TRUE(printer && printer->isPresented());
    auto job = printAndWait(*printer);
    ASSERT_TRUE(job.has_value());
    // Compared with the view's own text at this moment, including the typed step, and not with the
    // "on disk" written in SetUp().
    EXPECT_EQ(fixtures::readText(job->output.string()), screen.view->text());

    // A saved file goes to Open-in as it is on disk.
    ASSERT_TRUE(choose(share, "Open In..."));
    ASSERT_TRUE(menus.docInteractionController());
    EXPECT_EQ(menus.docInteractionController()->URL(), path);
}

TEST_F(EditorMenusTest, ThePreviewShowsTheFileTheScreenWroteOrNothing) {
    // The test keeps its own pointer so that it can read which paths were shown after the taps.
    auto preview = std::make_shared<MenusPreviewStandIn>();
    EditorServices::setPreview(preview);
    open(path, "html");
    screen.previewFile = std::nullopt;  // the writing failed, and the screen said so
    ASSERT_TRUE(choose(kFileMenuItemTag, "Preview"));
    // The screen is asked exactly once, and its empty answer stops the menu before the service is
    // reached.
    EXPECT_EQ(screen.done, std::vector<std::string>{"write for the preview"});
    EXPECT_TRUE(preview->shown.empty());
    EXPECT_EQ(root->presentedViewController(), nullptr);

    screen.previewFile = path;
    ASSERT_TRUE(choose(kFileMenuItemTag, "Preview"));
    // A single path proves that the failed attempt above added nothing.
    EXPECT_EQ(preview->shown, std::vector<std::string>{path});
    EXPECT_NE(root->presentedViewController(), nullptr);
}

TEST_F(EditorMenusTest, ASheetOutlivingItsScreenDoesNothing) {
    ASSERT_TRUE(driver->tapBarItemWithTag(kFileMenuItemTag));
    driver->pump();
    // The sheet must really be up before the owner goes; otherwise the empty list at the end would
    // prove nothing.
    ASSERT_TRUE(menus.actionSheet() && menus.actionSheet()->isVisible());
    screen.alive.reset();  // the screen has gone, its sheet still shows
    // The sheet can still be answered, but "Save", which otherwise leads to "save and close", must
    // now leave no record.
    ASSERT_TRUE(driver->answerAlert(BasicLocalizedString("Save")));
    driver->pump();
    EXPECT_TRUE(screen.done.empty());
}

TEST_F(EditorMenusTest, TheFontSizeButtonsStepWithinTheirLimits) {
    struct Case {
        double from;
        bool enlarge;
        double to;
    };
    // The step is 2 and the limits are 10 and 60: 58 grows to 60 and 60 stays there, while 12
    // shrinks to 10 and 10 stays there.
    const Case cases[] = {{16, true, 18},  {58, true, 60},  {60, true, 60},
                          {16, false, 14}, {12, false, 10}, {10, false, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.enlarge ? " enlarged" : " reduced"));
        screen.font = Font::systemFont(c.from);
        if (c.enlarge) menus.enlargeFontSize();
        else menus.reduceFontSize();
        EXPECT_EQ(screen.font.pointSize, c.to);
    }
}
