// FileActionsAloneTest.cpp — the file actions on their own, in front of a stand-in screen that
// records what the actions tell it and runs their jobs at once on the test's thread, with a
// cancel and failures of its transfers placed where a test wants them.
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "DocumentsScreenTest.h"
#include "StandInCollaboratorScreen.h"
#include "TestFiles.h"
#include "browser/FileActions.h"
#include "browser/engine/DocumentItemService.h"
#include "platform/ui/Pasteboard.h"

namespace {

// The screen the actions serve: a listed folder and a selection, the jobs run in place, every
// report recorded.
struct ActionsStandIn : StandInCollaboratorScreen<FileActions::Screen> {
    // What the actions reported, in the order of the calls. Nothing is shown or answered here, so
    // a test reads these lists once the action has returned.
    std::vector<std::string> titles, messages, alerts, objects;
    std::vector<uint64_t> totals, done;
    // Both lists grow over all calls of itemsChanged, so they hold the sum of a paste however many
    // times it reports.
    std::vector<std::string> added, removed;
    std::string scrolledTo;
    // watcherPaused is a balance, not a count of pauses: it goes up on a pause and down on a
    // resume, so 0 means that each pause was matched.
    int watcherPaused = 0, selectionCleared = 0, reloads = 0, removedEnds = 0, busyStops = 0;
    // One entry for each end of a paste, true for a copy and false for a move, so the size also
    // tells how often the end was reported.
    std::vector<bool> pasteEnds;
    bool refusePaste = false;
    // The transfer of this number (0 first) fails with `failWith`; the one of `cancelAt` cancels
    // the job after it is done; the one of `takeNameAt` finds its name taken by someone else first.
    int transfers = 0, failAt = -1, failWith = EIO, cancelAt = -1, takeNameAt = -1;

    // Really empties the selection besides counting, because a later action on the same screen
    // reads `selected` again.
    void clearSelection() override {
        selected.clear();
        ++selectionCleared;
    }
    // Proposes the source's own name even where it is taken. A numbered name such as "a 2.txt"
    // therefore never comes from this screen.
    std::string pastedName(const std::string& source, const std::string&) override {
        return FileUtil::getFileName(source);
    }
    bool mayPaste(const std::string&, const std::string&) override { return !refusePaste; }
    bool transferItem(const std::string& source, const std::string& target, bool isCopy,
                      platform::Error* error) override {
        // The number is used up by every attempt, failed ones too. An item tried again under
        // another name gets a new number, which matters when choosing failAt, cancelAt or
        // takeNameAt.
        const int n = transfers++;
        // Fails before the disk is touched, so neither the source nor the target changes.
        if (n == failAt) return platform::setError(error, platform::Error::posix(failWith, target));
        if (n == takeNameAt) {
            // The temporary stream is closed at the end of this statement, so the other owner's
            // file is complete on disk before EEXIST is reported.
            std::ofstream(target) << "theirs";
            return platform::setError(error, platform::Error::posix(EEXIST, target));
        }
        // Items without a planned failure go through the real service, so the tests can check real
        // files and locks rather than recorded calls.
        const bool ok =
            isCopy
                ? DocumentItemService::copyItem(source, target, DocumentItemService::Thumbnails::Stay, nullptr, error)
                : DocumentItemService::moveItem(source, target, DocumentItemService::Thumbnails::Stay, error);
        // The flag is set after the work and the result is still returned as it was: the item
        // counts as transferred, and the cancel shows only when the job next looks at the flag.
        if (n == cancelAt) job.cancelled = true;
        return ok;
    }
    void setProgressTotal(uint64_t total) override { totals.push_back(total); }
    void setProgressDone(uint64_t d) override { done.push_back(d); }
    void setActionObject(std::string name) override { objects.push_back(std::move(name)); }
    void showJobTitle(const std::string& title) override { titles.push_back(title); }
    void stopBusy() override { ++busyStops; }
    void stopRefresh() override {}
    void pauseWatcher() override { ++watcherPaused; }
    void resumeWatcher() override { --watcherPaused; }
    std::string shownName(const std::string& path) const override { return FileUtil::getFileName(path); }
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void showAlert(const std::string& text) override { alerts.push_back(text); }
    void refreshPasteItem() override {}
    void pasteEnded(bool isCopy) override { pasteEnds.push_back(isCopy); }
    void scrollTo(const std::string& path) override { scrolledTo = path; }
    void itemsChanged(const std::vector<std::string>& a, const std::vector<std::string>& r) override {
        added.insert(added.end(), a.begin(), a.end());
        removed.insert(removed.end(), r.begin(), r.end());
    }
    void reload() override { ++reloads; }
    void itemsRemoved() override { ++removedEnds; }
};

// Gives each test an empty folder Files/In as the screen's folder. Sources are written beside it
// in Files, so a paste goes from one folder into another.
class FileActionsAloneTest : public DocumentsScreenTest {
protected:
    void SetUp() override {
        DocumentsScreenTest::SetUp();
        std::filesystem::create_directories(path("Files/In"));
        screen.folder = path("Files/In");
        // The pasteboard is shared by the whole process, so text left by an earlier test must not
        // reach this one.
        platform::ui::Pasteboard::general().clear();
    }
    void TearDown() override {
        platform::ui::Pasteboard::general().clear();
        // The clipboard of paths is kept in the settings and not in the screen, so it has to be
        // emptied apart from the pasteboard.
        CommonUtil::saveCopySystemPath(std::nullopt);
        DocumentsScreenTest::TearDown();
    }
    bool exists(const std::string& rel) const { return std::filesystem::exists(path(rel)); }
    std::optional<std::vector<std::string>> clipboard() const {
        // getCopySystemPath needs somewhere to put the kind of the clipboard; callers here only
        // want the paths, or nothing when it is empty.
        bool isCopy = true;
        return CommonUtil::getCopySystemPath(isCopy);
    }

    // Must stay declared before `actions`, which is built from it: members are initialised in the
    // order of their declaration and destroyed in reverse.
    ActionsStandIn screen;
    FileActions actions{screen};
};

}  // namespace

TEST_F(FileActionsAloneTest, APasteTakesFreeNamesReplacesNothingAndTellsTheScreenWhatChanged) {
    struct Case {
        const char* what;
        bool isCopy;
    };
    for (const Case c : {Case{"copy", true}, Case{"cut", false}}) {
        SCOPED_TRACE(c.what);
        // Both rounds use the same names, so what the copy made has to go before the cut starts.
        std::filesystem::remove_all(path("Files"));
        std::filesystem::create_directories(path("Files/In"));
        write("Files/a.txt", "a");
        write("Files/d/x.txt", "x");
        lock("Files/d", "p");
        write("Files/In/a.txt", "mine");
        // Assigns into the same object, so `actions` still serves this screen. It also wipes the
        // folder and the selection, which is why both are set again below.
        screen = ActionsStandIn{};
        screen.folder = path("Files/In");
        screen.selected = {path("Files/In/a.txt")};
        CommonUtil::saveCopySystemPath(std::vector<std::string>{path("Files/a.txt"), path("Files/d")}, c.isCopy);

        // The job runs inside this call, so everything below can be checked without waiting.
        actions.pasteClipboard();

        EXPECT_EQ(screen.jobs, std::vector<std::string>{"paste"});
        EXPECT_EQ(screen.job.holds, 1);
        EXPECT_EQ(screen.titles,
                  std::vector<std::string>{FileBundleLocalizedString(c.isCopy ? "Copying files" : "Moving files")});
        EXPECT_EQ(fixtures::readText(path("Files/In/a.txt")), "mine") << "what was there stays";
        EXPECT_EQ(fixtures::readText(path("Files/In/a 2.txt")), "a");
        EXPECT_EQ(fixtures::readText(path("Files/In/d/x.txt")), "x");
        EXPECT_EQ(FileManagerUtil::getFilePassword(path("Files/In/d")).value_or(""), "p") << "the lock travels";
        EXPECT_EQ(exists("Files/a.txt"), c.isCopy);
        // The names the items really got, in the order of the clipboard: "a 2.txt" because a.txt
        // was taken, and "d" unchanged.
        EXPECT_EQ(screen.added, (std::vector<std::string>{path("Files/In/a 2.txt"), path("Files/In/d")}));
        const std::vector<std::string> moved{path("Files/a.txt"), path("Files/d")};
        EXPECT_EQ(screen.removed, c.isCopy ? std::vector<std::string>{} : moved);
        // The last item pasted is the one brought into view.
        EXPECT_EQ(screen.scrolledTo, path("Files/In/d"));
        EXPECT_TRUE(screen.selected.empty());
        EXPECT_EQ(screen.pasteEnds, std::vector<bool>{c.isCopy});
        EXPECT_EQ(screen.busyStops, 1);
        EXPECT_FALSE(clipboard()) << "a paste that went whole uses the clipboard up";
        EXPECT_TRUE(screen.messages.empty() && screen.alerts.empty());
        if (!c.isCopy) {
            // The folder d counts as one item although it holds a file, so the total is 2 and the
            // progress goes 1, 2.
            EXPECT_EQ(screen.totals, std::vector<uint64_t>{2}) << "a move counts its items";
            EXPECT_EQ(screen.done, (std::vector<uint64_t>{1, 2}));
        }
    }
}

TEST_F(FileActionsAloneTest, ACancelledCopyTakesBackItsCopiesAndACancelledMoveKeepsWhatItMoved) {
    for (const bool isCopy : {true, false}) {
        SCOPED_TRACE(isCopy ? "copy" : "cut");
        std::filesystem::remove_all(path("Files"));
        std::filesystem::create_directories(path("Files/In"));
        for (const char* name : {"one.txt", "two.txt", "three.txt"}) write(std::string("Files/") + name, name);
        screen = ActionsStandIn{};
        screen.folder = path("Files/In");
        // Transfers count from 0, so 1 is two.txt.
        screen.cancelAt = 1;  // the job is cancelled once the second item is done
        CommonUtil::saveCopySystemPath(
            std::vector<std::string>{path("Files/one.txt"), path("Files/two.txt"), path("Files/three.txt")}, isCopy);

        actions.pasteClipboard();

        EXPECT_EQ(screen.transfers, 2) << "the third is never started";
        // For a copy, one.txt is taken back too, although it was finished before the cancel. For a
        // move, both finished items stay in the new place.
        EXPECT_EQ(exists("Files/In/one.txt"), !isCopy);
        EXPECT_EQ(exists("Files/In/two.txt"), !isCopy);
        EXPECT_FALSE(exists("Files/In/three.txt"));
        for (const char* name : {"one.txt", "two.txt"}) EXPECT_EQ(exists(std::string("Files/") + name), isCopy) << name;
        EXPECT_TRUE(exists("Files/three.txt"));
        EXPECT_FALSE(clipboard()) << "a cancelled paste is over";
        EXPECT_TRUE(screen.messages.empty() && screen.alerts.empty()) << "a cancel is no failure";
        EXPECT_EQ(screen.pasteEnds.size(), 1u) << "it ends the same way";
    }
}

// Three transfers take place: number 0 is a.txt and fails, number 1 is b.txt and meets the taken
// name, number 2 is b.txt again as "b 2.txt" and succeeds.
TEST_F(FileActionsAloneTest, AFailedItemKeepsTheClipboardAndANameTakenMeanwhileIsLeftAlone) {
    write("Files/a.txt", "a");
    write("Files/b.txt", "b");
    screen.failAt = 0;      // a.txt fails
    screen.takeNameAt = 1;  // b.txt finds "b.txt" taken just before its claim
    CommonUtil::saveCopySystemPath(std::vector<std::string>{path("Files/a.txt"), path("Files/b.txt")}, true);

    actions.pasteClipboard();

    EXPECT_FALSE(exists("Files/In/a.txt"));
    EXPECT_EQ(fixtures::readText(path("Files/In/b.txt")), "theirs") << "the name's new owner keeps it";
    EXPECT_EQ(fixtures::readText(path("Files/In/b 2.txt")), "b") << "the next free name is tried";
    // Stops the test here if there is no alert, since front() of an empty vector is undefined.
    ASSERT_EQ(screen.alerts.size(), 1u);
    EXPECT_NE(screen.alerts.front().find("“a.txt” (Input/output error)"), std::string::npos) << screen.alerts.front();
    // The whole list is kept, b.txt included, although that one was pasted.
    EXPECT_EQ(clipboard(), (std::vector<std::string>{path("Files/a.txt"), path("Files/b.txt")}))
        << "kept for another try";
}

TEST_F(FileActionsAloneTest, APasteTheScreenRefusesStartsNoJob) {
    // The clipboard is a cut, so a paste that went ahead would show by a.txt leaving its place.
    write("Files/a.txt", "a");
    screen.refusePaste = true;
    CommonUtil::saveCopySystemPath(std::vector<std::string>{path("Files/a.txt")}, false);
    actions.pasteClipboard();
    EXPECT_TRUE(screen.jobs.empty());
    EXPECT_TRUE(exists("Files/a.txt"));
    EXPECT_EQ(clipboard(), std::vector<std::string>{path("Files/a.txt")});
}

TEST_F(FileActionsAloneTest, ADeleteReportsEveryHundredEntriesAndEndsWithTheListingAndEditModeDone) {
    // Counting from 1000 gives all names the same length, so their alphabetical order is also
    // their numeric order.
    for (int i = 0; i < 150; ++i) write("Files/In/Big/f" + std::to_string(1000 + i) + ".txt");
    write("Files/In/keep.txt");
    screen.selected = {path("Files/In/Big")};

    actions.deleteSelection();

    EXPECT_EQ(screen.jobs, std::vector<std::string>{"delete"});
    EXPECT_FALSE(exists("Files/In/Big"));
    EXPECT_TRUE(exists("Files/In/keep.txt"));
    // The 150 files and the folder Big itself.
    EXPECT_EQ(screen.totals, std::vector<uint64_t>{151});
    EXPECT_EQ(screen.titles, std::vector<std::string>{FileBundleLocalizedString("Deleting")});
    // The value is the number of entries finished before the one reported: 0 at entry 1 and 100 at
    // entry 101. The next report would come at entry 201, beyond the 151 here.
    EXPECT_EQ(screen.done, (std::vector<uint64_t>{0, 100})) << "entries 1 and 101";
    EXPECT_TRUE(screen.selected.empty());
    EXPECT_EQ(screen.removedEnds, 1);
    EXPECT_EQ(screen.reloads, 1);

    // Nothing selected: no job.
    actions.deleteSelection();
    // The first delete emptied the selection, so the count of jobs stays at 1.
    EXPECT_EQ(screen.jobs.size(), 1u);
}

TEST_F(FileActionsAloneTest, TheTextsWrittenLeaveTheWatcherAsTheyFoundIt) {
    write("Files/In/taken.txt", "mine");
    write("Files/In/Paste.txt", "older");
    struct Case {
        const char* name;
        int addType;
        const char* oldName;
        bool ok;
    };
    // The order matters: the last case renames new.txt, which the first one writes. The cases
    // between are refused for a taken name, an empty one, "..", and one with a slash.
    const Case cases[] = {
        {"new.txt", 0, "", true}, {"taken.txt", 0, "", false}, {"", 0, "", false},
        {"..", 0, "", false},     {"a/b", 0, "", false},       {"renamed.txt", 1, "new.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        EXPECT_EQ(actions.writeTextFile(c.name, "text", c.addType, c.oldName, &error), c.ok);
        // Checked after every case, because a refused write must leave the balance at 0 just as a
        // successful one does.
        EXPECT_EQ(screen.watcherPaused, 0);
    }
    EXPECT_EQ(fixtures::readText(path("Files/In/taken.txt")), "mine");
    EXPECT_EQ(fixtures::readText(path("Files/In/renamed.txt")), "text");
    // The save with addType 1 and an old name leaves only the file under the new name.
    EXPECT_FALSE(exists("Files/In/new.txt"));

    // pasteText gets its text as an argument; the pasteboard is filled as well so that the last
    // check can see it emptied.
    platform::ui::Pasteboard::general().setString("pasted");
    actions.pasteText("pasted");
    // Paste.txt was written at the start, so the text goes to the next free name and the older
    // file keeps its content.
    EXPECT_EQ(fixtures::readText(path("Files/In/Paste 2.txt")), "pasted");
    EXPECT_EQ(fixtures::readText(path("Files/In/Paste.txt")), "older");
    EXPECT_EQ(screen.watcherPaused, 0);
    EXPECT_FALSE(platform::ui::Pasteboard::general().string()) << "the text is used up";
}
