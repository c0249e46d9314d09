// EditorDocumentSaverTest.cpp — the editor's saving and backups on their own, in front of a stand-in
// screen that holds a document and its text, records where the document moved and what the user
// was told; the files are real files of the container's Documents, and alerts the saver queues
// itself are read from the screen the driver sees.
#include <gtest/gtest.h>

#include "Common/Utils/files/FileUtil.h"
#include "EditorCollaboratorFixture.h"
#include "FileSystemFaults.h"
#include "TestFiles.h"
#include "editor/screen/EditorBak.h"
#include "editor/screen/EditorDocumentSaver.h"
#include "platform/foundation/Utf.h"

namespace {

struct SaverStandInScreen : EditorDocumentSaver::Screen {
    EditorDocumentSaver::Document document() override { return doc; }
    const std::u16string* text() override { return hasTextView ? &shown : nullptr; }
    bool isTextLoaded() override { return loaded; }
    bool hasEdits() override { return edits; }
    // Only the file name is recorded, which lets a test list moves without the container's path.
    // openAt then replaces the whole document, so a rename or new-file flag does not outlive the
    // move and the next save sees a plain file at its new place.
    void documentMoved(const std::string& path) override {
        moves.push_back(FileUtil::getFileName(path));
        openAt(path);
    }
    void tell(const std::string& message) override { told.push_back(message); }

    // The document at `path`, as a screen that opened it names it.
    void openAt(const std::string& path) {
        doc = {};
        doc.path = path;
        doc.name = FileUtil::getFileName(path);
        doc.folder = FileUtil::getFileDirectory(path);
    }
    void show(const std::string& text) { shown = platform::Utf::toUtf16Lenient(text); }

    EditorDocumentSaver::Document doc;
    std::u16string shown;
    // The three flags start as an edited text that was fully read, the state in which a save goes
    // through. With hasTextView off, text() gives null, which is not the same as a pointer to an
    // empty text.
    bool hasTextView = true;
    bool loaded = true;
    bool edits = true;
    std::vector<std::string> moves;
    std::vector<std::string> told;
};

// A receiver of online saves that takes or refuses the text, recording what it was given.
struct SaveReceiverStandIn : IEditorSaveReceiver {
    explicit SaveReceiverStandIn(bool takes) : takes(takes) {}
    bool CreateFile(const std::string& fileName, const std::u16string& content, bool addType,
                    const std::string& oldName, const std::string& dir, const std::any& obj) override {
        // One line per call, its parts split by bars: name, text, "existing" or "new", old name,
        // last part of the folder, object. The any_cast throws if the object holds something other
        // than a std::string, so the tests hand over strings.
        given.push_back(fileName + "|" + platform::Utf::toUtf8Lenient(content) + "|" + (addType ? "existing" : "new") +
                        "|" + oldName + "|" + FileUtil::getFileName(dir) + "|" +
                        (obj.has_value() ? std::any_cast<std::string>(obj) : ""));
        return takes;
    }
    bool takes;
    std::vector<std::string> given;
};

class EditorDocumentSaverTest : public EditorCollaboratorTest {
protected:
    void SetUp() override {
        // The base fixture goes first, so that the Documents folder is asked for only after its
        // set-up has run.
        EditorCollaboratorTest::SetUp();
        documents = FileUtil::documentDirectory();
    }
    std::string write(const std::string& name, const std::string& text) {
        fixtures::writeText(documents + "/" + name, text);
        return documents + "/" + name;
    }
    std::string read(const std::string& name) const { return fixtures::readText(documents + "/" + name); }
    std::string backup(const std::string& name) const {
        return fixtures::readText(EditorBak::bakDirectory(false) + "/" + name);
    }
    std::vector<std::string> backups() const { return fixtures::namesIn(EditorBak::bakDirectory(false)); }
    // The message of the alert on top ("" when none), answered.
    std::string takeAlert() {
        // The first pump lets a queued alert come up before the top one is looked at. The answer
        // and the second pump clear it away, otherwise the next call would read the same message
        // again.
        driver->pump();
        auto alert = driver->topAlert();
        if (!alert) return "";
        const std::string message = alert->message().value_or("");
        driver->answerAlert("OK");
        driver->pump();
        return message;
    }

    std::string documents;
    // The screen is declared before the saver because the saver is built on it; members are
    // constructed in this order and destroyed in reverse.
    SaverStandInScreen screen;
    EditorDocumentSaver saver{screen};
};

}  // namespace

TEST_F(EditorDocumentSaverTest, ASaveWritesOverItsFileUnderAFreeNameOrAfterItsRenameAndNeverOverAnotherItem) {
    struct Case {
        const char* what;
        bool isNew;
        const char* renamedTo;  // "" none
        // The file names passed to documentMoved, in order. Empty means that the document must
        // stay at its path.
        std::vector<std::string> moves;
        const char* written;  // the name the text is in
        const char* kept;     // the name the text's backup is under
        bool toldSomething;
    };
    const Case cases[] = {
        {"over its own file", false, "", {}, "notes.txt", "notes.txt", false},
        {"a new file, its name taken", true, "", {"notes 2.txt"}, "notes 2.txt", "notes 2.txt", false},
        {"renamed: moved first", false, "plan.md", {"plan.md"}, "plan.md", "plan.md", false},
        {"renamed onto another item: written where it was", false, "other.txt", {}, "notes.txt", "notes.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs the same two files and nothing else: a "notes 2.txt" left by the second
        // case or a "plan.md" left by the third would change which names are free.
        std::filesystem::remove_all(documents);
        write("notes.txt", "old\n");
        write("other.txt", "other\n");
        screen = {};
        screen.openAt(documents + "/notes.txt");
        screen.doc.isNew = c.isNew;
        // A new document takes its name from base and extension. "notes" and "txt" give
        // "notes.txt", which exists, so the text has to land in "notes 2.txt".
        screen.doc.base = "notes";
        screen.doc.extension = "txt";
        // A pending rename is a new name beside the old path: the path still ends in "notes.txt"
        // until the saver moves the file and reports it through documentMoved.
        if (*c.renamedTo) {
            screen.doc.renamed = true;
            screen.doc.name = c.renamedTo;
        }
        screen.show("new text\n");
        ASSERT_TRUE(saver.save());
        EXPECT_EQ(screen.moves, c.moves);
        EXPECT_EQ(read(c.written), "new text\n");
        EXPECT_EQ(backup(c.kept), "new text\n") << "the text is kept before it is written";
        EXPECT_EQ(read("other.txt"), "other\n");
        if (c.isNew) {
            EXPECT_EQ(read("notes.txt"), "old\n");
        }
        EXPECT_EQ(!screen.told.empty(), c.toldSomething);
        // This holds for the refused rename too: the text did reach "notes.txt", so nothing is
        // left unsaved although the user was told something.
        EXPECT_FALSE(saver.hasUnsavedChanges()) << "saved as it stands";
    }
}

TEST_F(EditorDocumentSaverTest, UnsavedChangesAreEditsOfATextReadThatDifferFromTheLastSave) {
    write("a.txt", "a\n");
    screen.openAt(documents + "/a.txt");
    screen.show("a\nb\n");
    struct Case {
        const char* what;
        bool hasTextView, loaded, edits;
        bool unsaved;
    };
    // The first row meets all three conditions and each later row takes away one, so a single
    // missing condition is enough to make the answer false.
    const Case cases[] = {
        {"edited", true, true, true, true},
        {"nothing to undo", true, true, false, false},
        {"never read", true, false, true, false},
        {"no text view yet", false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen.hasTextView = c.hasTextView;
        screen.loaded = c.loaded;
        screen.edits = c.edits;
        EXPECT_EQ(saver.hasUnsavedChanges(), c.unsaved);
    }
    screen.hasTextView = screen.loaded = screen.edits = true;
    ASSERT_TRUE(saver.save());
    // The edits flag is still true here, so the answer comes from comparing the shown text with
    // the one last saved. One more line makes it true again.
    EXPECT_FALSE(saver.hasUnsavedChanges());
    screen.show("a\nb\nc\n");
    EXPECT_TRUE(saver.hasUnsavedChanges());

    // A text never read is never saved, nor kept when the program ends.
    screen.loaded = false;
    EXPECT_FALSE(saver.save());
    saver.keepUnsaved();
    EXPECT_EQ(read("a.txt"), "a\nb\n");
    // The one copy comes from the successful save above; neither the refused save nor keepUnsaved
    // added another.
    EXPECT_EQ(backups(), std::vector<std::string>{"a.txt"});
    screen.loaded = true;
    saver.keepUnsaved();
    // "a.txt" is already taken among the backups by the text saved earlier, so the new copy is
    // numbered instead of replacing it.
    EXPECT_EQ(backup("a 2.txt"), "a\nb\nc\n") << "the unsaved text kept as the program ends";
}

TEST_F(EditorDocumentSaverTest, AFailedWriteLeavesTheFileAndTellsWhereTheTextIsKept) {
    const std::string path = write("locked/keep.txt", "original\n");
    // The file has to be written before its folder is locked. Where locking has no effect the save
    // would succeed, so the test is skipped rather than failed.
    testfaults::ReadOnlyFolder readOnly(documents + "/locked");
    if (!readOnly.effective()) GTEST_SKIP() << readOnly.whyNot();
    screen.openAt(path);
    screen.show("changed\n");
    EXPECT_FALSE(saver.save());
    ASSERT_EQ(screen.told.size(), 1u);
    EXPECT_NE(screen.told[0].find("could not be saved"), std::string::npos) << screen.told[0];
    EXPECT_NE(screen.told[0].find("\"keep.txt\""), std::string::npos) << "names the copy: " << screen.told[0];
    EXPECT_EQ(fixtures::readText(path), "original\n");
    EXPECT_EQ(backup("keep.txt"), "changed\n");
    // A copy among the backups does not count as a save: the text stays unsaved as long as its own
    // file does not hold it.
    EXPECT_TRUE(saver.hasUnsavedChanges());
}

TEST_F(EditorDocumentSaverTest, ATextWithBytesThatWereNotTextIsSavedOnlyOnceTheOriginalIsKept) {
    EditorBak::saveSystemEditorAutoBak(false);  // no copy made at opening: the save makes one
    // The byte FF cannot occur in UTF-8. The screen therefore shows U+FFFD in its place, the bytes
    // EF BF BD below, and writing that text back would lose the original byte for good.
    const std::string path = write("odd.txt", "ab\xFF\n");
    screen.openAt(path);
    saver.opened(true, "");
    screen.show("ab\xEF\xBF\xBD!\n");
    ASSERT_TRUE(saver.save());
    EXPECT_EQ(backup("odd.txt"), "ab\xFF\n") << "the file as it was";
    EXPECT_EQ(read("odd.txt"), "ab\xEF\xBF\xBD!\n");
    const std::string told = takeAlert();
    EXPECT_NE(told.find("\"odd.txt\" were not text"), std::string::npos) << told;
    ASSERT_TRUE(saver.save());
    EXPECT_EQ(takeAlert(), "") << "told once";

    // Where the original cannot be kept, the file is not written over.
    const std::string other = write("odd2.txt", "cd\xFF\n");
    screen.openAt(other);
    saver.opened(true, "");
    screen.show("cd\xEF\xBF\xBD\n");
    testfaults::ReadOnlyFolder readOnly(EditorBak::bakDirectory(true));
    if (!readOnly.effective()) GTEST_SKIP() << readOnly.whyNot();
    EXPECT_FALSE(saver.save());
    EXPECT_EQ(fixtures::readText(other), "cd\xFF\n");
    // The one message is from this failed save. The notice of the first half came as an alert, not
    // through tell, so it is not counted here.
    ASSERT_EQ(screen.told.size(), 1u);
    EXPECT_NE(screen.told[0].find("could not be kept"), std::string::npos) << screen.told[0];
}

TEST_F(EditorDocumentSaverTest, AnOnlineTextGoesToItsReceiverAfterABackupOrTheUserLearnsWhyNot) {
    struct Case {
        const char* what;
        std::string name;
        // Three states in one field: a receiver that takes the text, one that refuses it, and no
        // receiver at all, which is passed on as a null pointer.
        std::optional<bool> receiverTakes;  // none: no receiver
        bool cancelled;
        bool taken;
        const char* told;  // part of the alert; "" none
    };
    const Case cases[] = {
        {"taken", "entry.txt", true, false, true, ""},
        {"refused", "entry.txt", false, false, false, "already exists"},
        {"nobody to take it", "entry.txt", std::nullopt, false, false, "kept as \"entry"},
        {"refused, the job cancelled", "entry.txt", false, true, false, ""},
        {"no name", "", true, false, false, "enter a name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EditorDocumentSaver::Handover handover{
            c.name, "entry.txt", documents + "/archive", u"edited\n", false, std::string("the entry"), std::string()};
        std::shared_ptr<SaveReceiverStandIn> receiver;
        if (c.receiverTakes) receiver = std::make_shared<SaveReceiverStandIn>(*c.receiverTakes);
        EXPECT_EQ(EditorDocumentSaver::handOver(handover, receiver, [&] { return c.cancelled; }), c.taken);
        if (receiver) {
            const std::vector<std::string> given{"entry.txt|edited\n|existing|entry.txt|archive|the entry"};
            // Without a name the receiver must not be asked at all; in the other cases it is
            // called exactly once, even when it refuses or the job was cancelled.
            EXPECT_EQ(receiver->given, c.name.empty() ? std::vector<std::string>{} : given);
        }
        // Taken in every case, also where none is expected, so that an alert cannot stay on top
        // and be read as the next case's.
        const std::string told = takeAlert();
        if (*c.told) EXPECT_NE(told.find(c.told), std::string::npos) << told;
        else EXPECT_EQ(told, "");
    }
    const auto kept = backups();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(backup(kept.front()), "edited\n") << "the text is kept before it is handed over";
}
