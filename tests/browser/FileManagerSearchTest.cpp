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
        {"Résumé.txt", "resume", true}, {"RESUME.TXT", "résumé", true}, {"Straße", "STRASSE", true},
        {"naïve café", "Naive Cafe", true}, {"notes.txt", "abc", false}, {"anything", "", false},
    };
    for (auto [name, text, match] : cases) EXPECT_EQ(FileManagerController::isMatchName(name, text), match) << name;
}

TEST_F(BrowserSearchTest, TypingAbThenAbcLeavesOnlyTheSecondSearch) {
    write("xab.txt");
    write("abc.txt");
    write("ÁBC-upper.txt");
    write("sub/zabcz.txt");
    show();
    type("ab");
    EXPECT_TRUE(screen->isCurrentSearching());
    EXPECT_FALSE(screen->navigationItem().rightBarButtonItem()->isEnabled()) << "no edit mode while searching";
    EXPECT_TRUE(Application::shared().isNetworkActivityIndicatorVisible());
    type("abc");  // before the first search could show anything
    ASSERT_TRUE(waitIdle());
    driver.pump();
    EXPECT_TRUE(screen->isSearchResult());
    EXPECT_EQ(names(screen->searchArray()), (std::vector<std::string>{"abc.txt", "zabcz.txt", "ÁBC-upper.txt"}));
    EXPECT_EQ(screen->looksRestored, 1) << "the look comes back once, after the last search";
    EXPECT_FALSE(screen->isCurrentSearching());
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
