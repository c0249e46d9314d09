// FileManagerGateTest.cpp — the password gate: locked items are asked one prompt at a time, a
// wrong answer or Cancel runs nothing, the right answers run the action once on the items it was
// opened for; every hand-out of a locked file asks first; a bookmark asks every lock above it
// that the user is not already inside.
#include "BrowserScreenFixture.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "browser/BookMarkController.h"
#include "platform/mail/MailComposeViewController.h"

using namespace browser_test;
using namespace platform::ui;

namespace {

struct GateEditor : IBrowserEditorService {
    // Stays empty as long as a lock is unanswered, which is how the bookmark test sees that
    // nothing opened too early.
    std::vector<EditorRequest> requests;
    std::shared_ptr<ViewController> createEditor(const EditorRequest& r) override {
        requests.push_back(r);
        return std::make_shared<ViewController>();
    }
};

// The paths on the browser's clipboard, or an empty list when there are none. The call needs the
// isCopy flag as an output, but it is not used here.
std::vector<std::string> gateClipboard() {
    bool isCopy = false;
    return CommonUtil::getCopySystemPath(isCopy).value_or(std::vector<std::string>{});
}

}  // namespace

// Copy is run on three locked files and an open one. The clipboard shows whether the action ran:
// empty until the last right answer, and empty for good after a wrong one or Cancel.
TEST_F(BrowserScreenTest, ThreeLockedItemsAreAskedOneAtATime) {
    struct Case {
        const char* what;
        // The list ends with the answer that decides the case, because no further prompt comes
        // after a wrong password or Cancel.
        std::vector<std::string> answers;  // a password, or "" for Cancel
        bool runs;
    };
    const Case cases[] = {
        {"all three right", {"p1", "p2", "p3"}, true},
        {"the second wrong", {"p1", "bad"}, false},
        {"the third cancelled", {"p1", "p2", ""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves four paths on the clipboard, while the checks in the loop below
        // need it empty from the start.
        restart();
        write("one.txt");
        write("two.txt");
        write("three.txt");
        write("open.txt");
        lock("one.txt", "p1");
        lock("two.txt", "p2");
        lock("three.txt", "p3");
        show();
        // The open file stands between locked ones: it gets no prompt, yet must keep its place in
        // the copied list.
        select({"one.txt", "open.txt", "two.txt", "three.txt"});
        ASSERT_TRUE(driver.tapBarItem("Action"));
        ASSERT_TRUE(answer(FileBundleLocalizedString("Copy")));
        const char* asked[] = {"one.txt", "two.txt", "three.txt"};
        for (size_t i = 0; i < c.answers.size(); ++i) {
            // All the prompts of one action carry the same tag; the title tells which item is
            // meant.
            ASSERT_EQ(alertTag(), FileManagerController::kCopyTag) << i << driver.dumpScreen();
            EXPECT_EQ(alertTitle(), asked[i]) << "one prompt at a time, in order";
            EXPECT_TRUE(gateClipboard().empty()) << "nothing runs before the last answer";
            if (c.answers[i].empty()) ASSERT_TRUE(answer("Cancel"));
            else ASSERT_TRUE(answerPassword(c.answers[i]));
        }
        if (c.runs) {
            EXPECT_FALSE(driver.topAlert());
            // All four paths in the order of selection, the open file included, and not in the
            // order the locks were answered.
            EXPECT_EQ(gateClipboard(), (std::vector<std::string>{path("one.txt"), path("open.txt"), path("two.txt"),
                                                                 path("three.txt")}));
            EXPECT_FALSE(screen->isEditing()) << "copy ends edit mode";
        } else {
            // Tells a wrong password from Cancel. With {"p1", "bad"} the last answer is not empty,
            // so a message must be closed first; after Cancel no alert is left.
            if (c.answers.back() != "") {
                EXPECT_EQ(alertMessage(), "'two.txt' " + FileBundleLocalizedString("PasswordIsError"));
                ASSERT_TRUE(answer("OK"));
            }
            EXPECT_FALSE(driver.topAlert());
            EXPECT_TRUE(gateClipboard().empty());
            EXPECT_TRUE(screen->isEditing());
            EXPECT_EQ(screen->selectedRows().size(), 4u) << "in edit mode the selection stays";
        }
        // Whichever way it ended, the gate must be closed with no rows waiting, or the next action
        // would start with old ones.
        EXPECT_FALSE(screen->isGateOpen());
        EXPECT_TRUE(screen->passwordRows().empty());
    }
}

// Runs each way of handing the file out twice, with a wrong password and then with the right one,
// and looks at what the screen recorded as handed out.
TEST_F(BrowserScreenTest, EveryHandOutOfALockedFileAsksFirst) {
    write("photo.png", "not really a picture");
    lock("photo.png", "pw");
    struct Case {
        const char* what;
        int64_t tag;
        // Does what the user would do up to the point where the password prompt should be showing.
        std::function<void(BrowserScreenTest&)> start;
        // Reports whether the file went out. The flag says if that is expected, so that Email
        // knows whether to wait for a composer or just for the work to end.
        std::function<bool(BrowserScreenTest&, bool expected)> handedOut;
    };
    // Builds the start step for the actions reached through the long-press sheet. The key is
    // captured by value; it points to a string literal, so it stays valid.
    auto sheetRow = [](const char* key) {
        return [key](BrowserScreenTest& t) {
            ASSERT_TRUE(t.longPress("photo.png"));
            ASSERT_TRUE(t.answer(FileBundleLocalizedString(key))) << t.driver.dumpScreen();
        };
    };
    const Case cases[] = {
        {"Open In...", FileManagerController::kOpenInTag, sheetRow("Open In..."),
         [](BrowserScreenTest& t, bool) {
             // Equal to a list of exactly one path, so handing the file out twice would fail too.
             return t.screen->openedIn == std::vector<std::string>{t.path("photo.png")};
         }},
        {"the row's Open-in button", FileManagerController::kOpenInTag,
         [](BrowserScreenTest& t) {
             // The row is looked up first, and the && keeps an absent one from being dereferenced.
             auto ip = t.rowOf("photo.png");
             ASSERT_TRUE(ip && t.driver.tapAccessory(ip->section, ip->row));
             t.driver.pump();
         },
         [](BrowserScreenTest& t, bool) {
             return t.screen->openedIn == std::vector<std::string>{t.path("photo.png")};
         }},
        {"Sharing", FileManagerController::kShareTag, sheetRow("Sharing"),
         [](BrowserScreenTest& t, bool) {
             // One inner list with one path: a single share of a single file.
             return t.screen->shared == std::vector<std::vector<std::string>>{{t.path("photo.png")}};
         }},
        {"ImportToPhotoLibrary", FileManagerController::kImportToPhotoLibraryTag, sheetRow("ImportToPhotoLibrary"),
         [](BrowserScreenTest& t, bool) {
             return t.screen->imported == std::vector<std::vector<std::string>>{{t.path("photo.png")}};
         }},
        {"Email", FileManagerController::kEmailTag, sheetRow("Email"),
         [](BrowserScreenTest& t, bool expected) {
             // The attachments are read by a job, then the composer shows.
             if (expected) t.driver.runUntil([&] { return t.screen->presentedViewController() != nullptr; }, 10);
             else t.waitIdle();
             // Null when nothing is presented or when it is some other screen. The && below then
             // gives false before the attachments are touched.
             auto mail = std::dynamic_pointer_cast<platform::mail::MailComposeViewController>(
                 t.screen->presentedViewController());
             return mail && mail->attachments().size() == 1 && mail->attachments()[0].fileName == "photo.png";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The wrong password comes first, on a screen shown anew, so a hand-out seen in that round
        // cannot come from the right one.
        for (bool right : {false, true}) {
            show();
            c.start(*this);
            ASSERT_EQ(alertTag(), c.tag) << driver.dumpScreen();
            EXPECT_EQ(alertTitle(), "photo.png");
            ASSERT_TRUE(answerPassword(right ? "pw" : "wrong"));
            if (!right) {
                ASSERT_TRUE(answer("OK"));  // the wrong-password message
                driver.pump();
                EXPECT_FALSE(c.handedOut(*this, false)) << "handed out without its password";
            } else {
                EXPECT_TRUE(c.handedOut(*this, true));
            }
            // Email leaves its composer over the browser, which would be in the way of the next
            // round.
            if (screen->presentedViewController()) screen->dismissViewController(false);
            waitIdle();
        }
    }
}

// Deleting a folder removes what is in it, so the locks inside count as well: with Box locked
// three passwords are asked, without it two.
TEST_F(BrowserScreenTest, DeletingALockedFolderAsksForEveryLockInsideIt) {
    for (bool outerLocked : {true, false}) {
        SCOPED_TRACE(outerLocked);
        restart();
        write("Box/a/1.txt");
        write("Box/b/2.txt");
        write("Box/3.txt");
        lock("Box/a", "pa");
        lock("Box/b", "pb");
        if (outerLocked) lock("Box", "pbox");
        show();
        ASSERT_TRUE(longPress("Box"));
        ASSERT_TRUE(answer(FileBundleLocalizedString("Delete")));
        // The confirmation comes before the passwords; the prompts start once it is answered with
        // OK.
        ASSERT_EQ(alertTag(), FileManagerController::kDeleteSheetTag);
        ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
        // Looked up by the title of the prompt, so the test does not depend on the order of the
        // questions. A title that is not in the map makes at() throw.
        std::map<std::string, std::string> passwords{{"Box", "pbox"}, {"Box/a", "pa"}, {"Box/b", "pb"}};
        size_t asked = 0;
        // Ends as soon as the alert showing is not a password prompt for Delete, or there is none.
        while (alertTag() == FileManagerController::kDeleteTag) {
            EXPECT_TRUE(exists(path("Box/3.txt"))) << "nothing deleted before the last password";
            ASSERT_TRUE(answerPassword(passwords.at(alertTitle())));
            ++asked;
        }
        EXPECT_EQ(asked, outerLocked ? 3u : 2u);
        ASSERT_TRUE(waitIdle());
        EXPECT_FALSE(exists(path("Box")));
        // The table's keys are paths from the browser's root with a leading slash. If there is no
        // table at all, the empty dictionary stands in and the count is 0.
        EXPECT_FALSE(FileManagerUtil::getPasswordHashTable().value_or(platform::Value::Dictionary{}).count("/Box/a"))
            << "the passwords go with their items";
        EXPECT_FALSE(rowOf("Box"));
    }
}

// Opens the same bookmark from the root, from inside A and from inside A/B. Each level the user
// already stands in takes one question away.
TEST_F(BrowserScreenTest, ABookmarkAsksEveryLockAboveItThatTheUserIsNotInside) {
    write("A/B/doc.txt");
    lock("A", "pa");
    lock("A/B", "pb");
    CommonUtil::saveBookMark({}, path("A/B/doc.txt"));
    auto editor = std::make_shared<GateEditor>();
    BrowserServices::setEditor(editor);
    struct Case {
        const char* from;
        std::vector<std::string> asked;
    };
    // From the root both locks are asked, the outer one first. Inside /A just A/B is left, and
    // inside /A/B nothing is asked.
    const Case cases[] = {{"", {"A", "A/B"}}, {"/A", {"A/B"}}, {"/A/B", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        // One editor serves all the cases, so the request of the case before has to go before the
        // counts are checked.
        editor->requests.clear();
        show(c.from);
        ASSERT_TRUE(driver.tapBarItem("Action"));
        ASSERT_TRUE(answer(FileBundleLocalizedString("Bookmarks")));
        auto list = std::dynamic_pointer_cast<BookMarkController>(driver.topViewController());
        ASSERT_TRUE(list) << driver.dumpScreen();
        ASSERT_TRUE(driver.tapRowWithText("doc.txt"));
        driver.pump();
        for (const auto& lockName : c.asked) {
            ASSERT_EQ(alertTag(), FileManagerController::kBookmarkTag) << driver.dumpScreen();
            EXPECT_EQ(alertTitle(), lockName);
            // Checked at each prompt: answering A alone must not open the document while A/B is
            // still locked.
            EXPECT_TRUE(editor->requests.empty());
            ASSERT_TRUE(answerPassword(lockName == "A" ? "pa" : "pb"));
        }
        EXPECT_FALSE(driver.topAlert());
        ASSERT_EQ(editor->requests.size(), 1u) << "the bookmark whose locks were answered opens";
        EXPECT_EQ(editor->requests[0].path, path("A/B/doc.txt"));
        // The request must say that it came from a bookmark, which sets it apart from a file
        // opened by a tap in the list.
        EXPECT_TRUE(editor->requests[0].isLoadFromBookMark);
        // Takes the opened editor away so that the next case can show its own screen.
        screen->dismissViewController(false);
        driver.pump();
    }
}

TEST_F(BrowserScreenTest, ALongPathIsNamedByItsLastCharactersInThePromptAndInFullWhenWrong) {
    struct Case {
        const char* folder;
        const char* file;
        // A long path is cut to its last 23 characters after two dots. Both long paths here have
        // 31, so 8 are dropped; the 10 of Kurz/a.txt stay whole. The tail of the second takes 26
        // bytes in UTF-8, so counting bytes would cut it elsewhere.
        const char* title;
    };
    const Case cases[] = {
        {"Photos/Private", "holiday-2026.jpg", "..rivate/holiday-2026.jpg"},
        {"Fotos/Größe", "Überraschung-01.txt", "..öße/Überraschung-01.txt"},  // characters, not bytes
        {"Kurz", "a.txt", "Kurz/a.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string rel = std::string(c.folder) + "/" + c.file;
        write(rel);
        lock(rel, "pw");
        show("/" + std::string(c.folder));
        ASSERT_TRUE(tapItem(c.file));
        ASSERT_EQ(alertTag(), FileManagerController::kOpenTag);
        EXPECT_EQ(alertTitle(), c.title);
        ASSERT_TRUE(answerPassword("wrong"));
        // The message uses the uncut path, though the prompt before it showed the short form.
        EXPECT_EQ(alertMessage(), "'" + rel + "' " + FileBundleLocalizedString("PasswordIsError"));
        ASSERT_TRUE(answer("OK"));
    }
}

namespace {
// A screen that records what the gated actions were let through to do, instead of doing it.
struct RecordingBrowser : Browser {
    // Guards ran, since zipFiles is called with a job and may record from another thread while the
    // test reads.
    std::mutex m;
    std::vector<std::string> ran;
    void record(const std::string& what) {
        std::lock_guard l(m);
        ran.push_back(what);
    }
    // Returns a copy made under the lock, so the caller can compare it without holding the mutex.
    std::vector<std::string> recorded() {
        std::lock_guard l(m);
        return ran;
    }
    void moveToFolder(int type) override { record(type == 1 ? "copy to" : "cut to"); }
    // Names the selected folder, as that is where the paste would go. front() needs a selection,
    // and the test makes one with its long press.
    void pasteAction() override { record("paste into " + FileUtil::getFileName(selectedRows().front())); }
    void zipFiles(FileManagerJob& job, const std::vector<std::string>& items,
                  const std::optional<ZipRequest>&) override {
        record("zip " + FileUtil::getFileName(items.front()));
        // The screen is touched through onMain and not directly from the job. Stopping the
        // animation still has to happen here, because this override replaces the whole zip step.
        job.onMain([](FileManagerController& s) { s.stopAnimating(); });
    }
};
}  // namespace

// Uses the recording screen, so nothing is really moved, pasted or zipped. What counts is that the
// step behind the gate is reached once after the right password and not at all after Cancel.
TEST_F(BrowserScreenTest, EveryOtherGatedActionAsksWithItsTagAndRunsOnlyAfterTheRightPassword) {
    write("Vault/inside.txt");
    write("note.txt");
    lock("Vault", "pw");
    struct Case {
        const char* row;
        int64_t tag;
        const char* runs;
    };
    const Case cases[] = {
        {"Copy To...", FileManagerController::kCopyToTag, "copy to"},
        {"Cut To...", FileManagerController::kCutToTag, "cut to"},
        {"Zip", FileManagerController::kZipTag, "zip Vault"},
        {"Paste", FileManagerController::kPasteTag, "paste into Vault"},  // onto the one locked selected folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        for (bool right : {false, true}) {
            // Filled again for each round, because Paste needs something on the clipboard to be
            // offered.
            CommonUtil::saveCopySystemPath(std::vector<std::string>{path("note.txt")}, true);
            // A new recorder for each round, so its list starts empty and holds nothing from the
            // round before.
            auto rec = show(std::make_shared<RecordingBrowser>(), "");
            ASSERT_TRUE(longPress("Vault"));
            ASSERT_TRUE(answer(FileBundleLocalizedString(c.row))) << driver.dumpScreen();
            ASSERT_EQ(alertTag(), c.tag) << driver.dumpScreen();
            EXPECT_EQ(alertTitle(), "Vault");
            if (right) {
                ASSERT_TRUE(answerPassword("pw"));
            } else {
                ASSERT_TRUE(answer("Cancel"));
            }
            // Zip reaches its override through a job, so the record is complete only when the work
            // has ended.
            ASSERT_TRUE(waitIdle());
            EXPECT_FALSE(driver.topAlert()) << driver.dumpScreen();
            // Compares the whole list: one entry after the right password, none after Cancel. An
            // action that ran twice would fail as well.
            EXPECT_EQ(rec->recorded(), right ? std::vector<std::string>{c.runs} : std::vector<std::string>{});
        }
    }
}
