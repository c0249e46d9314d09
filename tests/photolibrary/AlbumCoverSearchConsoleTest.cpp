// AlbumCoverSearchConsoleTest.cpp — the search for an album's cover (its first picture, through its
// folders) in the launched application, driven through its console. The search runs on the covers'
// workers: the album list shows at once with the album picture and answers the console while a
// search is held in its middle (the test's hook on the folders the search reads), and the row takes
// its cover once the search ends. What a search found is kept: showing the Photos tab again reads
// no folder again, until the album changes; a cover kept is drawn only while the lock gate lets the
// list show its picture. The search is bounded: an album whose first picture lies past its budget
// of folders shows the album picture, and no more folders than the budget are read for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "LaunchedConsole.h"
#include "MediaFixtures.h"
#include "TestTime.h"
#include "ThreadGate.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"

namespace fs = std::filesystem;

namespace {

// The folders the cover search read, and how many of them it read on the main thread.
struct SearchedFolders {
    std::mutex m;
    std::map<std::string, size_t> reads;
    size_t onMain = 0;

    size_t of(const fs::path& folder) {
        std::lock_guard lock(m);
        const auto at = reads.find(folder.string());
        return at == reads.end() ? 0 : at->second;
    }
    // Every folder read at or below `folder`.
    size_t below(const fs::path& folder) {
        std::lock_guard lock(m);
        size_t n = 0;
        for (const auto& [read, times] : reads)
            if (read == folder.string() || read.starts_with(folder.string() + "/")) n += times;
        return n;
    }
    size_t mainReads() {
        std::lock_guard lock(m);
        return onMain;
    }
};

class AlbumCoverSearch : public LaunchedConsole {
protected:
    void SetUp() override {
        LaunchedConsole::SetUp();
        // A search waits before it reads a folder named "held" until the gate opens. Never on the
        // main thread: a search there would hold the console the test types into; it is counted.
        ThumbnailCache::setFolderSearchHookForTesting([gate = gate_, searched = searched_](const std::string& folder) {
            const bool onMain = platform::RunLoop::isMainThread();
            {
                std::lock_guard lock(searched->m);
                ++searched->reads[folder];
                if (onMain) ++searched->onMain;
            }
            if (!onMain && fs::path(folder).filename() == "held") gate->wait();
        });
    }
    void TearDown() override {
        gate_->release();  // no search is left held while the application ends its jobs
        LaunchedConsole::TearDown();
        ThumbnailCache::setFolderSearchHookForTesting({});
    }

    static fs::path album(const std::string& name) { return platform::Container::documents() / name; }
    static void picture(const fs::path& file) {
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(fixtures::writeQuadrantPicture(file.string(), 64, 48)) << file;
    }
    // The row of the album as the screen shows it, with its picture: "[image] ..." for a cover.
    std::string rowShown(const std::string& title) {
        const std::string shown = screen();
        const size_t at = shown.find("\"" + title + "\"");
        if (at == std::string::npos) return "(no row " + title + ")";
        const size_t start = shown.rfind("Cell ", at);
        return shown.substr(start, shown.find('\n', at) - start);
    }
    // Leaves the Photos tab and comes back to it, then waits for the application to be idle.
    void returnToPhotos() {
        ASSERT_TRUE(type("tab Sharing")) << transcript_;
        ASSERT_TRUE(type("tab Photos")) << transcript_;
        ASSERT_TRUE(type("wait idle")) << transcript_;
    }

    std::shared_ptr<fixtures::ThreadGate> gate_ = std::make_shared<fixtures::ThreadGate>();
    std::shared_ptr<SearchedFolders> searched_ = std::make_shared<SearchedFolders>();
};

}  // namespace

TEST_F(AlbumCoverSearch, TheCoverIsSearchedOffTheMainLoopShownWhenFoundAndKeptUntilTheAlbumChanges) {
    picture(album(".Trip") / "held" / "a.jpg");
    start();
    ASSERT_TRUE(driver_.runUntil([&] { return gate_->isReached(); }, testSeconds(30)))
        << "the search never reached the folder it is held at off the main loop; folders read on the main "
           "thread: "
        << searched_->mainReads() << "\n"
        << screen();
    EXPECT_EQ(searched_->mainReads(), 0u) << "the cover was searched for on the main loop";

    // Held, the search leaves the list on screen with the album picture, and the console answers:
    // its wait names the covers' job still running.
    EXPECT_EQ(rowShown("Trip (1)"), "Cell [AlbumThumbnail.png] \"Trip (1)\" (i)") << screen();
    const size_t before = transcript_.size();
    EXPECT_FALSE(type("wait idle 1")) << transcript_;
    EXPECT_NE(transcript_.find("running: album cover", before), std::string::npos) << transcript_.substr(before);

    // Let go, the search ends and the row takes its cover.
    gate_->release();
    ASSERT_TRUE(type("wait idle")) << transcript_;
    EXPECT_EQ(rowShown("Trip (1)"), "Cell [image] \"Trip (1)\" (i)") << screen();
    EXPECT_EQ(searched_->of(album(".Trip")), 1u);

    // Shown again and again, the album is not searched again.
    returnToPhotos();
    ASSERT_TRUE(type("tab Settings")) << transcript_;
    ASSERT_TRUE(type("tab Photos")) << transcript_;
    returnToPhotos();
    EXPECT_EQ(searched_->of(album(".Trip")), 1u) << "the album was searched again\n" << transcript_;
    EXPECT_EQ(rowShown("Trip (1)"), "Cell [image] \"Trip (1)\" (i)") << screen();

    // A picture put into the album changes it: it is searched again once, off the main loop.
    picture(album(".Trip") / "0.jpg");
    returnToPhotos();
    returnToPhotos();
    EXPECT_EQ(searched_->of(album(".Trip")), 2u) << transcript_;
    EXPECT_EQ(rowShown("Trip (2)"), "Cell [image] \"Trip (2)\" (i)") << screen();
    EXPECT_EQ(searched_->mainReads(), 0u);
}

// A cover kept for an album is drawn only while the gate lets the list show its picture: a lock
// given meanwhile on the folder that holds it takes it away at the next drawing.
TEST_F(AlbumCoverSearch, AKeptCoverIsNotDrawnOnceItsPictureIsBehindALock) {
    picture(album(".Trip") / "Day1" / "a.jpg");
    start();
    ASSERT_TRUE(type("wait idle")) << transcript_;
    ASSERT_EQ(rowShown("Trip (1)"), "Cell [image] \"Trip (1)\" (i)") << screen();

    // Locked as the grid's form locks a folder (its password stored), without a word to the list.
    ASSERT_TRUE(FileManagerUtil::saveFilePassword(album(".Trip/Day1").string(), std::string("pw")));
    returnToPhotos();
    EXPECT_EQ(rowShown("Trip (1)"), "Cell [AlbumThumbnail.png] \"Trip (1)\" (i)") << screen();
}

// An album whose first picture lies past the search's budget of folders shows the album picture;
// the search read no more folders than its budget. One within it shows its cover.
TEST_F(AlbumCoverSearch, AnAlbumWhoseFirstPictureLiesPastTheBoundShowsTheAlbumPicture) {
    const size_t budget = ThumbnailCache::kMostFoldersSearched;
    for (const auto& [name, empty] : {std::pair<const char*, size_t>{".Far", budget}, {".Near", 10}}) {
        for (size_t i = 0; i < empty; ++i) fs::create_directories(album(name) / ("a" + std::to_string(10000 + i)));
        picture(album(name) / "b" / "z.jpg");
    }
    start();
    ASSERT_TRUE(type("wait idle")) << transcript_;
    EXPECT_EQ(rowShown("Far (" + std::to_string(budget + 1) + ")"),
              "Cell [AlbumThumbnail.png] \"Far (" + std::to_string(budget + 1) + ")\" (i)")
        << screen();
    EXPECT_LE(searched_->below(album(".Far")), budget);
    EXPECT_EQ(rowShown("Near (11)"), "Cell [image] \"Near (11)\" (i)") << screen();
}
