// The editor screen as a user meets it: files in several encodings open detected or chosen and
// save back as UTF-8; a text that never loaded is never saved over its file; a failed save keeps
// the screen and the original; renaming checks the name; the discard question; backups.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Common/Utils/text/EncodingUtil.h"
#include "EditorScreenFixture.h"
#include "FileSystemFaults.h"
#include "TestFiles.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Utf.h"

namespace {

// Turns the test's UTF-8 literals into the bytes a file would hold. A failed conversion is
// recorded with EXPECT, because ASSERT cannot be used in a function that returns a value; the
// empty string then lets the caller run on to its own checks.
std::string encode(const std::string& text, const char* charset) {
    auto bytes = EncodingUtil::encode(text, EncodingUtil::convertStringToNSStringEncoding(std::string(charset)));
    EXPECT_TRUE(bytes) << charset;
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

const std::string kJapanese = "これは日本語のテキストです。今日はとても良い天気ですね。私たちは公園に行きました。\n";
const std::string kChinese =
    "这是一个简体中文的测试文本。我们今天去公园散步，天气非常好。中华人民共和国的首都是北京。\n";
const std::string kFrench =
    "Ça a été très agréable. Les élèves étudient à l'école près de la forêt. Où êtes-vous allés hier?\n";

class EditorOpenSave : public EditorScreen {
protected:
    // Opens the file menu and chooses `item` (its text key's English title).
    bool fileMenu(const std::string& title) {
        // False means the button could not be tapped, so callers wrap the call in ASSERT_TRUE and
        // stop before they look for an alert that never came.
        if (!driver->tapBarItem("Action")) return false;
        driver->pump();
        return answer(title);
    }
    // Pumps first so that a dismissal still under way is finished before the presenting controller
    // is looked at. The fixture's pointer alone would not tell, as it can outlive the screen's
    // time on display.
    bool editorShown() {
        driver->pump();
        return editor && editor->presentingViewController() != nullptr;
    }
};

TEST_F(EditorOpenSave, FilesOpenInTheirDetectedEncodingAndSaveBackAsUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        // French has two names because its accented letters have the same bytes in ISO-8859-1 and
        // windows-1252, so either answer gives the same text.
        std::vector<std::string> encodings;  // what detection may name
    };
    // The UTF-16 case puts the FF FE mark in front by hand, and its expected text has no mark, so
    // the mark must not reach the text view. The GBK bytes are expected under the name GB18030,
    // which is a superset of GBK.
    const Case cases[] = {
        {"utf8.txt", kChinese, kChinese, {"UTF-8"}},
        {"utf16.txt", "\xFF\xFE" + encode(kJapanese, "UTF-16LE"), kJapanese, {"UTF-16LE"}},
        {"gbk.txt", encode(kChinese, "GBK"), kChinese, {"GB18030"}},
        {"sjis.txt", encode(kJapanese, "Shift_JIS"), kJapanese, {"Shift_JIS"}},
        {"latin1.txt", encode(kFrench, "ISO-8859-1"), kFrench, {"ISO-8859-1", "windows-1252"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.bytes);
        open(path);
        EXPECT_EQ(text(), c.text);
        // Must stop here when no encoding is named, since the next check dereferences the
        // optional.
        ASSERT_TRUE(editor->encodingString().has_value());
        EXPECT_NE(std::find(c.encodings.begin(), c.encodings.end(), *editor->encodingString()), c.encodings.end())
            << *editor->encodingString();
        EXPECT_FALSE(editor->textView()->isEditable()) << "read-only until Edit";

        // The caret goes to character 0, so the typed "A" lands before the first letter of the
        // file, whatever its encoding was.
        edit(0);
        type("A");
        ASSERT_TRUE(fileMenu("Save"));
        driver->pump();
        // Reading the raw bytes back proves the conversion: for utf16.txt the file must now start
        // with "A" and not with FF FE.
        EXPECT_EQ(fixtures::readText(path), "A" + c.text) << "written as UTF-8 without a mark";
        EXPECT_FALSE(editorShown()) << "a save closes the screen";
    }
}

TEST_F(EditorOpenSave, AChosenEncodingReadsTheFileAgain) {
    const std::string path = write("cafe.txt", encode(kFrench, "ISO-8859-1"));
    open(path);
    // The starting point has to be right, or a later difference could not be put down to the
    // chosen encoding.
    ASSERT_EQ(text(), kFrench);
    // The encoding picker announces the choice; the screen reads the same bytes again in it.
    platform::NotificationCenter::defaultCenter().postNotification(EditorBaseController::kEncodingChangeNotification,
                                                                   std::string("windows-1251"));
    driver->pump();
    EXPECT_EQ(editor->encodingString(), std::optional<std::string>("windows-1251"));
    const std::string latin = encode(kFrench, "ISO-8859-1");
    // Three bytes are compared: Ç is C7 in ISO-8859-1, C7 in windows-1251 is З, which takes two
    // bytes in UTF-8, and the plain "a" is the third.
    EXPECT_EQ(text().substr(0, 3), "Зa") << "Ç read as a Cyrillic letter";
    // The expected text is decoded from the original bytes, not from the text on screen, so
    // re-encoding what was already decoded would have to give the same result to pass.
    EXPECT_EQ(text(), EncodingUtil::decode(std::vector<uint8_t>(latin.begin(), latin.end()),
                                           EncodingUtil::convertStringToNSStringEncoding(std::string("windows-1251"))));
    // A choice that does not fit the bytes falls back to detection.
    const std::string japanese = encode(kJapanese, "Shift_JIS");
    const std::string sjis = write("ja.txt", japanese);
    open(sjis);
    platform::NotificationCenter::defaultCenter().postNotification(EditorBaseController::kEncodingChangeNotification,
                                                                   std::string("US-ASCII"));
    driver->pump();
    EXPECT_EQ(text(), kJapanese);
    // The screen names the encoding really used, not the one asked for: Shift_JIS text has bytes
    // above 7F, which US-ASCII cannot hold.
    EXPECT_EQ(editor->encodingString(), std::optional<std::string>("Shift_JIS"));
    // But UTF-8 always reads the text, what is not UTF-8 in it as U+FFFD.
    platform::NotificationCenter::defaultCenter().postNotification(EditorBaseController::kEncodingChangeNotification,
                                                                   std::string("UTF-8"));
    driver->pump();
    // The expected value comes from the Shift_JIS bytes themselves, so this also shows that the
    // fallback before it left the file's bytes available for another reading.
    EXPECT_EQ(text(), platform::Utf::sanitizeUtf8(japanese));
    EXPECT_EQ(editor->encodingString(), std::optional<std::string>("UTF-8"));
}

TEST_F(EditorOpenSave, ATextThatNeverLoadedIsNeverSavedOverTheFile) {
    // The file vanished between the listing and the opening.
    const std::string path = documents + "/gone.txt";
    open(path);
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(editor->isTextLoaded());
    EXPECT_FALSE(editor->textView()->isEditable());
    EXPECT_NE(driver->dumpScreen().find("could not be read as text"), std::string::npos) << driver->dumpScreen();
    // Goes past the Edit button straight to the controller, so the refusal has to be in the
    // controller and not just in a disabled button.
    editor->setEditing(true, false);
    EXPECT_FALSE(editor->textView()->isEditable()) << "Edit does nothing";
    ASSERT_TRUE(driver->tapBarItem("Action"));
    const auto titles = sheetTitles();
    // The menu still opens, but Save is missing from it.
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Save"), 0);
    answer("Cancel");
    // Calls the save directly although the menu does not offer it: the save itself must refuse, or
    // an empty file would appear under the name.
    editor->saveToFile();
    driver->pump();
    EXPECT_FALSE(exists(path)) << "nothing written";
}

TEST_F(EditorOpenSave, AFailedSaveAlertsAndKeepsTheScreenAndTheOriginal) {
    const std::string folder = documents + "/locked";
    const std::string path = write("locked/keep.txt", "original\n");
    // Made after the file is written, since nothing can be created in the folder from here on. The
    // object stays in scope to the end of the test, so the save meets the fault.
    testfaults::ReadOnlyFolder readOnly(folder);
    // Where the folder cannot really be made read-only the save would succeed and the checks would
    // fail for the wrong reason, so the test is skipped.
    if (!readOnly.effective()) GTEST_SKIP() << readOnly.whyNot();
    open(path);
    edit(0);
    type("changed ");
    ASSERT_TRUE(fileMenu("Save"));
    EXPECT_NE(alertText().find("could not be saved"), std::string::npos) << alertText();
    answer("OK");
    EXPECT_TRUE(editorShown()) << "the screen stays with the text";
    EXPECT_EQ(text(), "changed original\n");
    EXPECT_EQ(fixtures::readText(path), "original\n");
}

TEST_F(EditorOpenSave, RenameChecksTheNameAndTakesEffectAtTheSave) {
    const std::string path = write("notes.txt", "hello\n");
    write("taken.txt", "other\n");
    open(path);
    // Character 5 is just after "hello" and before the line break, which makes the text
    // "hello!\n".
    edit(5);
    type("!");
    // An ASSERT in here leaves only the lambda, not the test; the lambda must return nothing for
    // ASSERT to compile. Alert field 0 is the name and field 1 the extension.
    auto rename = [&](const std::string& name, const std::string& ext) {
        ASSERT_TRUE(fileMenu("Rename"));
        ASSERT_TRUE(driver->typeIntoAlert(0, name));
        ASSERT_TRUE(driver->typeIntoAlert(1, ext));
        ASSERT_TRUE(answer("OK"));
    };
    // In turn: a slash in the name, a name that means the parent folder, a slash in the extension,
    // and a name another file in the folder already has.
    const std::pair<std::string, std::string> refused[] = {{"a/b", "txt"}, {"..", ""}, {"x", "t/xt"}, {"taken", "txt"}};
    for (const auto& [name, ext] : refused) {
        rename(name, ext);
        EXPECT_NE(alertText(), "") << name << "." << ext;
        // Closes the refusal so that the next round can reach the menu again.
        answer("OK");
        // Still empty after each refusal: a refused name must not be left waiting for the next
        // save.
        EXPECT_EQ(editor->fileName2(), "") << name;
    }
    // The spaces around the name are trimmed, giving "plan.md". Until the save the new name shows
    // only in the title.
    rename("  plan ", "md");
    EXPECT_EQ(editor->title(), "plan.md");
    EXPECT_TRUE(exists(path)) << "nothing renamed before the save";
    ASSERT_TRUE(fileMenu("Save"));
    driver->pump();
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(fixtures::readText(documents + "/plan.md"), "hello!\n");
    EXPECT_EQ(fixtures::readText(documents + "/taken.txt"), "other\n");
    // The backup goes by the new name, although the file was opened as notes.txt.
    const auto kept = backups();
    EXPECT_NE(std::find(kept.begin(), kept.end(), "plan.md"), kept.end());
}

TEST_F(EditorOpenSave, ClosingWithChangesAsksAndCancelKeepsTheFileAndABackup) {
    const std::string path = write("todo.txt", "one\n");
    open(path);
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    EXPECT_EQ(alertText(), "") << "no changes: no question";
    EXPECT_FALSE(editorShown());

    open(path);
    // Character 4 is the start of the second line, after "one" and its line break, so the typed
    // word follows the whole old text.
    edit(4);
    type("two");
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    EXPECT_EQ(alertText(), "Do you want to save your changes?|");
    ASSERT_TRUE(answer("Cancel"));
    EXPECT_FALSE(editorShown());
    // Cancel here answers the question, not the closing: the screen still goes away, and the file
    // keeps its old text.
    EXPECT_EQ(fixtures::readText(path), "one\n");
    EXPECT_EQ(fixtures::readText(EditorBak::bakDirectory(false) + "/todo 2.txt"), "one\ntwo")
        << "the unsaved text kept";

    open(path);
    edit(4);
    type("three");
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    ASSERT_TRUE(answer("OK"));
    EXPECT_FALSE(editorShown());
    EXPECT_EQ(fixtures::readText(path), "one\nthree");
}

TEST_F(EditorOpenSave, OpeningBacksUpOnceAndNeverInsideTheBackupFolder) {
    const std::string path = write("diary.txt", "day 1\n");
    open(path);
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    open(path);
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    // The second opening finds a copy with the same bytes and adds none.
    EXPECT_EQ(backups(), std::vector<std::string>{"diary.txt"}) << "an identical copy is not made again";
    // New bytes under the same name: the next opening must add "diary 2.txt" and leave the first
    // copy alone.
    write("diary.txt", "day 2\n");
    open(path);
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    EXPECT_EQ(backups(), (std::vector<std::string>{"diary 2.txt", "diary.txt"}));
    EXPECT_EQ(fixtures::readText(EditorBak::bakDirectory(false) + "/diary 2.txt"), "day 2\n");

    open(EditorBak::bakDirectory(false) + "/diary.txt");
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    EXPECT_EQ(backups().size(), 2u) << "a backup opened is not backed up";

    // From here neither the opening nor the save may add a copy, so the count must stay at the two
    // made above.
    EditorBak::saveSystemEditorAutoBak(false);
    write("other.txt", "x\n");
    open(documents + "/other.txt");
    edit(0);
    type("y");
    ASSERT_TRUE(fileMenu("Save"));
    driver->pump();
    EXPECT_EQ(backups().size(), 2u) << "backups switched off";
    EXPECT_EQ(fixtures::readText(documents + "/other.txt"), "yx\n");
}

TEST_F(EditorOpenSave, ANewFileStartsFromItsTemplateAndAsksForANameAtTheFirstSave) {
    const std::string path = documents + "/Untitle.html";
    // The callback marks the screen as one for a new file; no file exists at this path, yet the
    // text is not treated as failed to load.
    open(path, [](EditorBaseController& e) { e.setIsAddFile(true); });
    EXPECT_TRUE(editor->textView()->isEditable()) << "editing at once";
    EXPECT_NE(text().find("<html"), std::string::npos) << text();
    const std::string templ = text();
    ASSERT_TRUE(fileMenu("Save"));
    // Only the name is typed; the extension field keeps "html", hence "index.html" below.
    ASSERT_TRUE(driver->typeIntoAlert(0, "index"));
    ASSERT_TRUE(answer("OK"));
    driver->pump();
    EXPECT_EQ(fixtures::readText(documents + "/index.html"), templ);
    // The path opened is only a proposed name, so nothing may be left under it.
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(editorShown());

    // Closed with OK to the question and no name chosen: "Untitle", then "Untitle 2".
    write("Untitle.txt", "taken");
    // The file already there is not loaded into the new text: the save below holds "new" alone,
    // with nothing of "taken". It also shows that a .txt file starts empty.
    open(documents + "/Untitle.txt", [](EditorBaseController& e) { e.setIsAddFile(true); });
    type("new");
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    ASSERT_TRUE(answer("OK"));
    EXPECT_EQ(fixtures::readText(documents + "/Untitle 2.txt"), "new");
    EXPECT_EQ(fixtures::readText(documents + "/Untitle.txt"), "taken");
}

TEST_F(EditorOpenSave, ADocumentOfAnArchiveIsNotSavedWithoutItsOwner) {
    const std::string path = write("tmp-entry/readme.txt", "inside\n");
    open(path, [](EditorBaseController& e) { e.setIsOnline(true); });
    edit(0);
    type("edited ");
    ASSERT_TRUE(fileMenu("Save"));
    // The answer to this save comes from a job, so the alert can be read only after the job has
    // ended.
    waitForJob();
    EXPECT_NE(alertText().find("cannot be saved back into the archive"), std::string::npos) << alertText();
    answer("OK");
    EXPECT_TRUE(editorShown());
    // The extracted file must stay as it was too, not only the archive.
    EXPECT_EQ(fixtures::readText(path), "inside\n");
    const auto kept = backups();
    EXPECT_NE(std::find(kept.begin(), kept.end(), "readme.txt"), kept.end()) << "the text is kept as a backup";
}

}  // namespace
