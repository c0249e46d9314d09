// BrowserSearchTest.cpp — the name search on its own, in front of a stand-in screen that keeps its
// jobs until the test runs them, so a search can be replaced or stopped between its start and its
// end: only the last search's hits show, the searching look comes back once however a search
// ended, and what actions change patches the shown hits by the search's own rule.
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DocumentsScreenTest.h"
#include "StandInCollaboratorScreen.h"
#include "browser/BrowserSearch.h"

namespace {

// The screen the search serves: a bar's text, the hits shown and the look drawn, recorded; its
// jobs wait in a queue, and a replaced one is cancelled as the screen's frame cancels it.
struct SearchStandIn : StandInCollaboratorScreen<BrowserSearch::Screen> {
    struct QueuedJob {
        std::unique_ptr<StandInCollaboratorJob> job;
        std::function<void(CollaboratorJob&)> body;
    };
    std::deque<QueuedJob> queued;
    std::string text;
    std::optional<std::vector<std::string>> hits;
    std::vector<bool> looks;  // every look drawn (true) or taken back (false), in order
    int reloads = 0, hitsShown = 0, replaced = 0, reports = 0;

    std::string searchText() const override { return text; }
    std::optional<std::vector<std::string>> shownHits() const override { return hits; }
    void showHits(std::optional<std::vector<std::string>> shown) override {
        hits = std::move(shown);
        ++hitsShown;
        ++reloads;
    }
    void patchHits(std::vector<std::string> shown) override {
        hits = std::move(shown);
        ++reloads;
    }
    void reload() override { ++reloads; }
    void drawSearchLook(bool searching) override { looks.push_back(searching); }
    bool isSearchLookDrawn() const override { return !looks.empty() && looks.back(); }
    bool isJobRunning() const override { return !queued.empty(); }
    void replaceJob() override {
        ++replaced;
        for (auto& q : queued) q.job->cancelled = true;
    }
    void runSearchJob(std::function<void(CollaboratorJob&)> body) override {
        jobs.push_back("search");
        queued.push_back({std::make_unique<StandInCollaboratorJob>(), std::move(body)});
    }
    void report(const std::function<void()>& step) override {
        ++reports;
        step();
    }
    // Runs the oldest waiting job to its end.
    void runNext() {
        auto q = std::move(queued.front());
        queued.pop_front();
        q.body(*q.job);
    }
};

std::vector<std::string> sortedNames(const std::optional<std::vector<std::string>>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths.value_or(std::vector<std::string>{})) out.push_back(FileUtil::getFileName(p));
    std::sort(out.begin(), out.end());
    return out;
}

class BrowserSearchAloneTest : public DocumentsScreenTest {
protected:
    void SetUp() override {
        DocumentsScreenTest::SetUp();
        screen.folder = docs;
    }

    SearchStandIn screen;
    BrowserSearch search{screen};
};

}  // namespace

TEST_F(BrowserSearchAloneTest, TheLastTextsHitsShowAndTheLookComesBackOnce) {
    write("xab.txt");
    write("abc.txt");
    write("ÁBC-upper.txt");
    write("sub/zabcz.txt");

    screen.text = "ab";
    search.textChanged("ab");
    EXPECT_TRUE(search.isRunning());
    screen.text = "abc";
    search.textChanged("abc");  // replaces the first before it could show anything
    EXPECT_EQ(screen.replaced, 1);
    EXPECT_EQ(screen.jobs, (std::vector<std::string>{"search", "search"}));

    // The replaced search finds its hits all the same, and drops them.
    screen.runNext();
    EXPECT_EQ(screen.hitsShown, 0);
    EXPECT_TRUE(search.isRunning()) << "the newer search keeps the look";
    screen.runNext();
    EXPECT_EQ(screen.hitsShown, 1);
    EXPECT_EQ(sortedNames(screen.hits), (std::vector<std::string>{"abc.txt", "zabcz.txt", "ÁBC-upper.txt"}));
    EXPECT_EQ(screen.looks, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(search.isRunning());
    EXPECT_FALSE(search.isLookShown());

    // An empty text shows the folder again.
    screen.text.clear();
    search.textChanged("");
    screen.runNext();
    EXPECT_EQ(screen.hits, std::nullopt);
    EXPECT_EQ(screen.hitsShown, 2);
}

// A search the user stopped (the overlay's Cancel, the bar's Cancel) never shows its hits, and its
// look is taken back once: by whoever stopped it, not again when the job ends.
TEST_F(BrowserSearchAloneTest, AStoppedSearchShowsNothingAndItsLookComesBackOnce) {
    write("abc.txt");
    screen.text = "abc";
    search.textChanged("abc");
    search.cancel();
    search.takeLookBack();
    EXPECT_EQ(screen.looks, (std::vector<bool>{true, false}));
    screen.runNext();
    search.takeLookBack();  // the frame at the job's end
    EXPECT_EQ(screen.hitsShown, 0);
    EXPECT_EQ(screen.hits, std::nullopt);
    EXPECT_EQ(screen.looks, (std::vector<bool>{true, false}));

    // With no job running there is nothing to stop.
    search.cancel();
    EXPECT_EQ(screen.replaced, 1);
}

TEST_F(BrowserSearchAloneTest, ChangesPatchTheShownHitsByTheSearchsRule) {
    write("abc.txt");
    write("other-abc.txt");
    screen.text = "abc";
    search.textChanged("abc");
    screen.runNext();
    ASSERT_EQ(sortedNames(screen.hits), (std::vector<std::string>{"abc.txt", "other-abc.txt"}));

    struct Case {
        const char* what;
        std::vector<std::string> added, removed;
        bool reloads;
        std::vector<std::string> hits;
    };
    const Case cases[] = {
        {"a name the search would not find", {path("notes.txt")}, {}, false, {"abc.txt", "other-abc.txt"}},
        {"names it would find, case and diacritics ignored",
         {path("Xabcx.txt"), path("àbç 2.txt"), path("abc.txt")},
         {},
         true,
         {"Xabcx.txt", "abc.txt", "other-abc.txt", "àbç 2.txt"}},
        {"a hit removed", {}, {path("other-abc.txt")}, true, {"Xabcx.txt", "abc.txt", "àbç 2.txt"}},
    };
    for (const auto& c : cases) {
        const int reloads = screen.reloads;
        search.itemsChanged(c.added, c.removed);
        EXPECT_EQ(screen.reloads > reloads, c.reloads) << c.what;
        EXPECT_EQ(sortedNames(screen.hits), c.hits) << c.what;
    }

    // While a search runs its own result will show the disk: a patch is dropped.
    search.textChanged("abc");
    const auto before = screen.hits;
    search.itemsChanged({path("more-abc.txt")}, {});
    EXPECT_EQ(screen.hits, before);
    screen.runNext();

    // With nothing searched the folder is reloaded, and searchOrReload reloads too.
    screen.text.clear();
    const int reloads = screen.reloads;
    search.itemsChanged({path("more-abc.txt")}, {});
    search.searchOrReload();
    EXPECT_EQ(screen.reloads, reloads + 2);
    EXPECT_TRUE(screen.queued.empty());
    // With a text, searchOrReload searches again.
    screen.text = "abc";
    search.searchOrReload();
    EXPECT_EQ(screen.queued.size(), 1u);
    screen.runNext();
}
