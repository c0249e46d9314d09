// FileManagerSearchTest.cpp — the name search: each typed text cancels the running search and
// only the last one's hits show, the searching look comes back once; one rule (case and
// diacritics ignored) for the search and for the patch of the shown hits; hits that vanish from
// the disk go at the next reload.
#include "BrowserScreenFixture.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/SearchBar.h"

using namespace browser_test;
using namespace platform::ui;

namespace {

std::vector<std::string> names(const std::optional<std::vector<std::string>>& paths) {
    std::vector<std::string> out;
    for (auto& p : paths.value_or(std::vector<std::string>{})) out.push_back(FileUtil::getFileName(p));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

class BrowserSearchTest : public BrowserScreenTest {
public:
    std::shared_ptr<SearchBar> bar() { return screen->searchSegmentView()->searchBar(); }
    // The list pulled down to show the bar, a finger on the bar, then the keyboard.
    void type(const std::string& text) {
        if (!bar()->isFirstResponder()) {
            driver.table()->setContentOffset({0, 0});
            ASSERT_TRUE(driver.tapView(bar()));
        }
        bar()->typeText(text);
    }
};

TEST(BrowserSearchRule, CaseAndDiacriticsAreIgnored) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"Résumé.txt", "resume", true},     {"RESUME.TXT", "résumé", true}, {"Straße", "STRASSE", true},
        {"naïve café", "Naive Cafe", true}, {"notes.txt", "abc", false},    {"anything", "", false},
    };
    for (auto [name, text, match] : cases) EXPECT_EQ(BrowserSearch::isMatchName(name, text), match) << name;
}

TEST_F(BrowserSearchTest, TypingAbThenAbcLeavesOnlyTheSecondSearch) {
    write("xab.txt");
    write("abc.txt");
    write("ÁBC-upper.txt");
    write("sub/zabcz.txt");
    show();
    type("ab");
    EXPECT_TRUE(screen->search().isRunning());
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem()->isEnabled()) << "no edit mode while searching";
    EXPECT_TRUE(Application::shared().isNetworkActivityIndicatorVisible());
    type("abc");  // before the first search could show anything
    ASSERT_TRUE(waitIdle());
    driver.pump();
    EXPECT_TRUE(screen->isSearchResult());
    EXPECT_EQ(names(screen->searchArray()), (std::vector<std::string>{"abc.txt", "zabcz.txt", "ÁBC-upper.txt"}));
    EXPECT_EQ(screen->looksRestored, 1) << "the look comes back once, after the last search";
    EXPECT_FALSE(screen->search().isRunning());
    EXPECT_TRUE(screen->navigationItem().rightBarButtonItem()->isEnabled());
    EXPECT_FALSE(Application::shared().isNetworkActivityIndicatorVisible());
    EXPECT_TRUE(driver.tapRowWithText("zabcz.txt /sub")) << "a hit below names its folder\n" << driver.dumpScreen();
    driver.advance(BaseUIViewController::kNoticeShowSeconds + 2 * BaseUIViewController::kNoticeSlideSeconds);

    // An empty text lists the folder again.
    type("");
    ASSERT_TRUE(waitIdle());
    driver.pump();
    EXPECT_FALSE(screen->isSearchResult());
    EXPECT_TRUE(rowOf("xab.txt"));
}

TEST_F(BrowserSearchTest, StartingASearchEndsEditMode) {
    write("a.txt");
    show();
    select({"a.txt"});
    type("a");
    EXPECT_FALSE(screen->isEditing());
    EXPECT_TRUE(screen->selectedRows().empty());
    ASSERT_TRUE(waitIdle());
}

TEST_F(BrowserSearchTest, ChangesPatchTheShownHits) {
    write("abc.txt");
    write("other-abc.txt");
    show();
    type("abc");
    ASSERT_TRUE(waitIdle());
    driver.pump();
    ASSERT_EQ(names(screen->searchArray()), (std::vector<std::string>{"abc.txt", "other-abc.txt"}));

    // What an action adds: the names the search would find join the hits, others change nothing.
    write("Xabcx.txt");
    write("notes.txt");
    write("àbç 2.txt");
    int reloads = screen->reloads;
    screen->addToSearchResultOrReload({path("notes.txt")}, {});
    EXPECT_EQ(screen->reloads, reloads) << "nothing changed, nothing reloaded";
    screen->addToSearchResultOrReload({path("Xabcx.txt"), path("àbç 2.txt")}, {});
    EXPECT_GT(screen->reloads, reloads);
    EXPECT_EQ(names(screen->searchArray()),
              (std::vector<std::string>{"Xabcx.txt", "abc.txt", "other-abc.txt", "àbç 2.txt"}));
    // The watcher's reload of those files comes too: the rows settle before a finger rests on one.
    ASSERT_TRUE(driver.runUntil([&] { return screen->isReloadPending(); }, 10));
    driver.advance(FileManagerController::kWatcherMaxDelay);
    driver.pump();

    // Deleting a hit through the screen takes it out of the hits.
    ASSERT_TRUE(longPress("abc.txt"));
    ASSERT_TRUE(answer(FileBundleLocalizedString("Delete")));
    ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
    ASSERT_TRUE(waitIdle());
    driver.pump();
    EXPECT_EQ(names(screen->searchArray()), (std::vector<std::string>{"Xabcx.txt", "other-abc.txt", "àbç 2.txt"}));
    EXPECT_FALSE(rowOf("abc.txt"));

    // Removed by something else: gone at the next reload the watcher brings.
    std::filesystem::remove(path("other-abc.txt"));
    ASSERT_TRUE(driver.runUntil([&] { return screen->isReloadPending(); }, 10));
    driver.advance(FileManagerController::kWatcherMaxDelay);
    driver.pump();
    EXPECT_EQ(names(screen->searchArray()), (std::vector<std::string>{"Xabcx.txt", "àbç 2.txt"}));
}

// The watcher reloads the hits while a finger rests on one: its cell is recycled and comes back
// showing another hit. The hold ends there (as on a touch screen), so nothing is selected and no
// sheet can delete the hit that now lies under the finger.
TEST_F(BrowserSearchTest, AHoldOverAHitReplacedDuringTheHoldDoesNothing) {
    for (const char* name : {"abc.txt", "other-abc.txt", "third-abc.txt"}) write(name);
    show();
    type("abc");
    ASSERT_TRUE(waitIdle());
    driver.pump();
    ASSERT_EQ(names(screen->searchArray()), (std::vector<std::string>{"abc.txt", "other-abc.txt", "third-abc.txt"}));
    const auto before = rowOf("abc.txt");
    ASSERT_TRUE(before);

    write("fourth-abc.txt");  // its reload comes after the quiet delay, while the finger is down
    ASSERT_TRUE(driver.runUntil([&] { return screen->isReloadPending(); }, 10));
    static_assert(FileManagerController::kWatcherQuietDelay < FileManagerController::kLongPressSeconds);
    const int reloads = screen->reloads;
    EXPECT_FALSE(driver.longPressRow(before->section, before->row)) << "the hold ended with the reload";
    driver.pump();
    EXPECT_GT(screen->reloads, reloads) << "the list was reloaded under the finger";
    EXPECT_FALSE(driver.topAlert()) << "no sheet for whatever lies under the finger now";
    EXPECT_TRUE(screen->selectedRows().empty()) << "selected: " << screen->selectedRows().front();
    for (const char* name : {"abc.txt", "other-abc.txt", "third-abc.txt", "fourth-abc.txt"})
        EXPECT_TRUE(std::filesystem::exists(path(name))) << name;

    // Once the rows have settled, the same hold opens the sheet of the hit under the finger.
    ASSERT_TRUE(longPress("abc.txt"));
    EXPECT_EQ(screen->selectedRows(), std::vector<std::string>{path("abc.txt")});
    EXPECT_TRUE(driver.topAlert());
}
