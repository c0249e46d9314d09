// AlbumGridModelTest.cpp — the album grid's model on its own, in front of a stand-in screen that
// records what the model asks of it: a listing taken a batch a turn of the main loop, a listing
// again that keeps its tiles, an overtaken listing, and the run that makes the missing thumbnails.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/Utils/media/ThumbnailCache.h"
#include "TestContainer.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "photolibrary/engine/AlbumGridModel.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/RunLoop.h"

namespace fs = std::filesystem;

namespace {

// The model is a template over its tile type, so a plain struct can stand where the screen's real
// tile would. The model gets a tile's path, its kind and a settled flag through the methods; the
// fields beside them are written by the recording screen or a test and read in the checks.
struct StandInTile {
    std::string path;
    bool directory = false;
    bool selected = false;
    int thumbnails = 0;  // thumbnails handed to the tile
    bool settled = false;
    bool blank = false;  // on a row, it read the cache before its thumbnail was there
    const std::string& filepath() const { return path; }
    bool isDirectory() const { return directory; }
    bool thumbnailSettled() const { return settled; }
    void setThumbnailSettled(bool on) { settled = on; }
};

using Model = AlbumGridModel<StandInTile>;

// The screen in front of the model: it records what the model asks of it, and holds the model as a
// screen holds it (last, so that its pool ends first).
struct RecordingGridScreen : Model::Screen, std::enable_shared_from_this<RecordingGridScreen> {
    // shared_from_this() needs a screen already owned by a shared_ptr, which is why the fixture
    // makes it with make_shared and never on the stack. The pointer returned shares ownership of
    // the whole screen, and so of the model inside it.
    std::shared_ptr<void> owner() override { return shared_from_this(); }
    // Counts tiles built, not tiles listed: a listing again that reuses a tile does not come
    // through here, which is what lets a test expect made == 1 for 1500 listed items.
    std::shared_ptr<StandInTile> makeTile(const AlbumListing::Item& item) override {
        ++made;
        return std::make_shared<StandInTile>(StandInTile{item.path, item.isDirectory});
    }
    const std::vector<std::string>& selectedItems() override { return selection; }
    void tileListed(StandInTile& tile, bool wasKept, bool isSelected) override {
        // The bool adds 0 or 1, so this counts the tiles carried over from the listing before.
        kept += wasKept;
        tile.selected = isSelected;
    }
    // Keeps the order of the changes and not just the last state, so that a test can tell one
    // raise and one drop, {true, false}, from a flag that flickers.
    void listingPending(bool on) override { pendingChanges.push_back(on); }
    void listingGrew() override { ++grew; }
    void listingEnded(const Model::ListedPaths& listed, bool again) override {
        ended.push_back(again);
        listedCount = listed.size();
    }
    bool isOnScreen(const StandInTile&) override { return false; }
    AccessGate::Opened openedLocks() override { return {}; }
    // A tile lacks its picture only while it is marked blank and has been handed nothing. The
    // first thumbnail turns the answer to false, so a blank tile that has been served no longer
    // counts as one.
    bool showsNoPicture(const StandInTile& tile) override { return tile.blank && tile.thumbnails == 0; }
    void thumbnailMade(StandInTile& tile, const platform::Image& image) override {
        // An empty image leaves the count alone, so a file that gives no picture stays at 0 even
        // though the run counts it as done.
        if (image) ++tile.thumbnails;
    }
    // Summed, since the count may come in several portions; the tests compare the total.
    void thumbnailsDone(uint64_t count) override { done += count; }

    std::vector<std::string> selection;
    int made = 0, kept = 0, grew = 0;
    std::vector<bool> pendingChanges, ended;
    size_t listedCount = 0;
    uint64_t done = 0;
    // Being last also means that the fields above are initialised before the model is given a
    // reference to the screen.
    Model model{*this};
};

class AlbumGridModelTest : public ::testing::Test {
protected:
    fs::path album(const std::string& name) { return platform::Container::documents() / name; }
    // Lists `folder` by name and runs the main loop until the listing has arrived; the tile counts
    // after each turn that changed them.
    std::vector<size_t> listWhole(const fs::path& folder) {
        // Beginning and starting are two steps: beginListing hands back the request, and
        // startListing sets it going. AnOvertakenListingIsDropped relies on the gap between them
        // to begin two before either is read.
        screen->model.startListing(screen->model.beginListing(folder.string(), AlbumListing::Order::Name, true));
        std::vector<size_t> shown;
        auto& loop = platform::RunLoop::main();
        const bool arrived = loop.runUntil(
            [&] {
                const size_t n = screen->model.tiles().size();
                // The condition also takes the samples. Counts seen as 0, 0, 300, 300, 1324 would
                // be kept as {300, 1324}. In a listing again the old tiles still stand, so the
                // first sample is their number. An album without tiles gives an empty vector, on
                // which front() and back() must not be called.
                if (n != (shown.empty() ? 0 : shown.back())) shown.push_back(n);
                // Answered after the sample, so the call that ends the wait has already noted the
                // final count.
                return !screen->model.isListing();
            },
            testSeconds(20));
        // EXPECT and not ASSERT, because a fatal check can only be used in a function that returns
        // void.
        EXPECT_TRUE(arrived);
        return shown;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& t : screen->model.tiles()) out.push_back(fs::path(t->path).filename().string());
        return out;
    }

    // Declared before the screen and so destroyed after it: the fixture lets go of the screen and
    // its model while the container still stands.
    TestContainer container;
    std::shared_ptr<RecordingGridScreen> screen = std::make_shared<RecordingGridScreen>();
};

}  // namespace

TEST_F(AlbumGridModelTest, AFirstListingShowsItsFirstBatchAheadThenTheRestABatchATurn) {
    constexpr size_t kPictures = 2600;
    const fs::path folder = album(".Large");
    // Counting from 10000 gives every name five digits, p10000 to p12599, so that order by name is
    // also order by number. Without it p10 would come before p2.
    for (size_t i = 0; i < kPictures; ++i) fixtures::writeText(folder / ("p" + std::to_string(10000 + i) + ".jpg"), "");
    // Two folders that must be listed and two entries that must not. "Sub" goes before "another"
    // because a capital S has a lower character code than a small a.
    fs::create_directories(folder / "Sub");
    fs::create_directories(folder / "another");
    fixtures::writeText(folder / "notes.txt", "not a picture");
    fs::create_symlink(folder / "p10000.jpg", folder / "link.jpg");

    const auto shown = listWhole(folder);
    ASSERT_GE(shown.size(), 3u) << "no turn takes the whole album";
    // The first sample may already hold the first batch and one batch of 1024 after it, hence the
    // sum.
    EXPECT_LE(shown.front(), AlbumListing::kFirstBatch + 1024);
    // The counts are unsigned, so one that fell would wrap to a huge difference and fail here as
    // well.
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i] - shown[i - 1], 1024u) << "turn " << i;
    EXPECT_EQ(shown.back(), kPictures + 2);

    const auto listed = names();
    // Fatal, because the lines below index the first two names and start a range at the third.
    ASSERT_EQ(listed.size(), kPictures + 2) << "a text and a link are no album items";
    EXPECT_EQ(listed[0], "Sub") << "folders first, capitals first";
    EXPECT_EQ(listed[1], "another");
    EXPECT_TRUE(std::is_sorted(listed.begin() + 2, listed.end()));
    EXPECT_EQ(screen->model.folderCount(), 2u);
    EXPECT_EQ(screen->model.pictureCount(), kPictures);
    EXPECT_EQ(screen->pendingChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(screen->ended, std::vector<bool>{false});
    EXPECT_EQ(screen->listedCount, kPictures + 2);
    EXPECT_GE(screen->grew, 2) << "a first listing shows each batch as it comes";
}

TEST_F(AlbumGridModelTest, AListingAgainKeepsItsTilesAndTheSelectionAndShowsWholeAtItsEnd) {
    constexpr size_t kPictures = 1500;
    const fs::path folder = album(".Again");
    for (size_t i = 0; i < kPictures; ++i) fixtures::writeText(folder / ("p" + std::to_string(10000 + i) + ".jpg"), "");
    listWhole(folder);
    // Bare addresses, kept for comparison only; they keep no tile alive. The loop further down
    // stops before the last of them, which belongs to the deleted picture.
    std::vector<const StandInTile*> before;
    for (const auto& t : screen->model.tiles()) before.push_back(t.get());
    // One selected picture that will stay and one that will be deleted. The names run from p10000
    // to p11499, so these are the last two tiles.
    screen->selection = {(folder / "p11498.jpg").string(), (folder / "p11499.jpg").string()};

    // A picture arrives at the front and one of the selected goes.
    fixtures::writeText(folder / "A.jpg", "");
    fs::remove(folder / "p11499.jpg");
    // Clears what the first listing counted, 1500 tiles made among it. The list of ended listings
    // is left as it is, so it holds both ends at the bottom of the test.
    screen->made = screen->kept = screen->grew = 0;
    const auto shown = listWhole(folder);
    // One arrives and one goes, so the total is 1500 before and after, and a single sample means
    // no other count was ever seen. A grid that was emptied and filled again would leave more
    // samples.
    EXPECT_EQ(shown, std::vector<size_t>{kPictures}) << "the shown tiles stay until the listing is whole";
    EXPECT_EQ(screen->grew, 0);
    ASSERT_EQ(screen->model.tiles().size(), kPictures);
    EXPECT_EQ(names().front(), "A.jpg");
    EXPECT_EQ(screen->made, 1);
    EXPECT_EQ(screen->kept, int(kPictures - 1));
    // "A.jpg" sorts ahead of every "p", so each survivor moves up by one: tile 1 is before[0], and
    // tile 1499 is before[1498].
    for (size_t i = 0; i + 1 < kPictures; ++i)
        ASSERT_EQ(screen->model.tiles()[i + 1].get(), before[i]) << "the same tile, one place further on";
    // With p11499 gone the last tile is p11498, still selected, while the new one in front was
    // never in the selection.
    EXPECT_TRUE(screen->model.tiles().back()->selected);
    EXPECT_FALSE(screen->model.tiles().front()->selected);
    EXPECT_EQ(screen->ended, (std::vector<bool>{false, true}));
}

TEST_F(AlbumGridModelTest, AnOvertakenListingIsDropped) {
    fixtures::writePictures(album(".First"), 3);
    fixtures::writeText(album(".Second") / "only.jpg", "");
    auto& model = screen->model;
    const auto first = model.beginListing(album(".First").string(), AlbumListing::Order::Name, true);
    // Beginning the second listing is what makes the first one outdated, before either folder has
    // been read.
    const auto second = model.beginListing(album(".Second").string(), AlbumListing::Order::Name, true);
    // The overtaken one is read after all, and handed over first.
    Model::listAndDeliver(model.weakSelf(), first);
    model.startListing(second);
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !model.isListing(); }, testSeconds(20)));
    // One more turn after the listing has ended, so that a late delivery of the first would show
    // in the checks below.
    platform::RunLoop::main().pump();
    EXPECT_EQ(names(), std::vector<std::string>{"only.jpg"});
    // Two listings were begun, yet the screen hears of one end, and the pending flag goes up once
    // and down once.
    EXPECT_EQ(screen->ended.size(), 1u);
    EXPECT_EQ(screen->pendingChanges, (std::vector<bool>{true, false}));
}

class AlbumGridThumbnailsTest : public AlbumGridModelTest {
protected:
    // Runs `body` as the job of a run, running the main loop meanwhile until it has ended.
    void runJob(std::function<void()> body) {
        // Atomic, since the job sets it and the main thread reads it. It is set after the body has
        // returned, so the plain variables a body writes by reference can be read once the wait is
        // over.
        std::atomic<bool> over{false};
        jobs.start([&over, body = std::move(body)] {
            body();
            over = true;
        });
        // The bodies call performOnMain and wait for it, so the main loop has to turn here; a
        // plain wait for the job would leave each thread waiting for the other.
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return over.load(); }, testSeconds(60)));
        platform::RunLoop::main().pump();
    }
    std::map<std::string, int> thumbnailsByName() const {
        std::map<std::string, int> out;
        for (const auto& t : screen->model.tiles()) out[fs::path(t->path).filename().string()] = t->thumbnails;
        return out;
    }
    // A member of the derived class, so it is destroyed before the screen and the container in the
    // base, which the jobs use.
    platform::JobOwner jobs;
};

TEST_F(AlbumGridThumbnailsTest, ARunMakesEachMissingThumbnailOnceAndNothingIsMissingAfterIt) {
    const fs::path folder = fixtures::writePictures(album(".Pictures"), 6);
    fixtures::writeText(folder / "empty.jpg", "");
    fs::create_directories(folder / "Sub");
    listWhole(folder);
    auto& model = screen->model;

    // The steps of a run change threads: begin on the main thread, findMissing on the job,
    // queueThumbnails on the main thread, waitForAll on the job, endRun on the main thread.
    auto run = model.beginThumbnails();
    ASSERT_TRUE(run);
    EXPECT_TRUE(model.thumbnailsRunning());
    bool found = false, queued = false, allMade = false;
    runJob([&] {
        found = run->findMissing([] { return false; });
        platform::performOnMain([&] { queued = model.queueThumbnails(run); }, true);
        allMade = run->waitForAll();
        platform::performOnMain([&] { model.endRun(run); }, true);
    });
    ASSERT_TRUE(found);
    // The six pictures and the empty file make 7.
    EXPECT_EQ(run->missingCount(), 7u) << "the folder has none";
    EXPECT_TRUE(queued);
    EXPECT_TRUE(allMade);
    EXPECT_FALSE(model.thumbnailsRunning());
    EXPECT_EQ(screen->done, 7u) << "every item counts, with or without a thumbnail";
    const std::map<std::string, int> expected = {{"Sub", 0},      {"empty.jpg", 0}, {"p100.png", 1}, {"p101.png", 1},
                                                 {"p102.png", 1}, {"p103.png", 1},  {"p104.png", 1}, {"p105.png", 1}};
    EXPECT_EQ(thumbnailsByName(), expected);

    // Made into the cache: a second run finds nothing to make but the empty file's.
    auto again = model.beginThumbnails();
    ASSERT_TRUE(again);
    // The search alone fills missingCount, so nothing needs to be queued to see that the cache now
    // holds the six.
    runJob([&] { found = again->findMissing([] { return false; }); });
    EXPECT_TRUE(found);
    EXPECT_EQ(again->missingCount(), 1u);
}

TEST_F(AlbumGridThumbnailsTest, ACancelledRunEndsItsWaitAndHandsNothingMoreToTheTiles) {
    const fs::path folder = fixtures::writePictures(album(".Cancelled"), 40);
    listWhole(folder);
    auto& model = screen->model;
    auto run = model.beginThumbnails();
    ASSERT_TRUE(run);
    // Starts as true, so that the false expected below can only have come from waitForAll.
    bool allMade = true;
    std::map<std::string, int> atCancel;
    runJob([&] {
        ASSERT_TRUE(run->findMissing([] { return false; }));
        platform::performOnMain(
            [&] {
                // Queueing, cancelling and taking the snapshot happen in one call on the main
                // thread, so nothing handed over on that thread can fall between them. An ASSERT
                // that fails in a lambda leaves the lambda only.
                ASSERT_TRUE(model.queueThumbnails(run));
                EXPECT_TRUE(model.cancelThumbnails());
                atCancel = thumbnailsByName();
            },
            true);
        // The cancel has already happened when this wait begins, so waitForAll has to notice an
        // earlier cancel as well as one that comes while it sleeps.
        allMade = run->waitForAll();
    });
    EXPECT_FALSE(allMade) << "the cancel woke the wait";
    EXPECT_TRUE(run->isCancelled());
    EXPECT_FALSE(model.thumbnailsRunning());
    EXPECT_FALSE(model.queueThumbnails(run)) << "a run that is no longer the model's queues nothing";
    // What the pool's tasks still made is not handed to the tiles.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return model.pool().count() == 0; }, testSeconds(60)));
    // The pool is idle by now; this turn runs whatever its tasks left for the main thread, so a
    // wrong delivery would show in the comparison.
    platform::RunLoop::main().pump();
    EXPECT_EQ(thumbnailsByName(), atCancel);
}

TEST_F(AlbumGridThumbnailsTest, ARunOverTheUnsettledTilesTakesWhatALaterListingBroughtAndRereadsABlankTile) {
    const fs::path folder = fixtures::writePictures(album(".Follow"), 3);
    listWhole(folder);
    auto& model = screen->model;
    // Takes a run through all its steps and tells whether anything was queued; when nothing was,
    // it neither waits nor ends the run.
    auto makeAll = [&](const std::shared_ptr<AlbumThumbnailRun>& run) {
        bool queued = false;
        runJob([&] {
            ASSERT_TRUE(run->findMissing([] { return false; }));
            platform::performOnMain([&] { queued = model.queueThumbnails(run); }, true);
            if (!queued) return;
            EXPECT_TRUE(run->waitForAll());
            platform::performOnMain([&] { model.endRun(run); }, true);
        });
        return queued;
    };
    auto first = model.beginThumbnails();
    ASSERT_TRUE(first);
    ASSERT_TRUE(makeAll(first));
    EXPECT_FALSE(model.hasUnsettledThumbnails());
    // With true the run covers the unsettled tiles alone, and there is no run at all when every
    // tile is settled.
    EXPECT_FALSE(model.beginThumbnails(true)) << "nothing to settle";

    // Three pictures arrive while the grid shows. Someone else makes the thumbnails of two: one
    // before the grid lists it, one after its tile read the cache (it shows none).
    const auto png = platform::Image::filled(4, 4, platform::Color::blackColor()).pngData();
    for (const char* name : {"q1.png", "q2.png", "q3.png"})
        fixtures::writeText(folder / name, std::string(png.begin(), png.end()));
    for (const char* name : {"q1.png", "q3.png"})
        ASSERT_TRUE(ThumbnailCache::generateThumbnailAndScreen((folder / name).string()));
    // The three old tiles are kept with their settled flag, so only the q tiles are unsettled
    // after this.
    listWhole(folder);
    ASSERT_EQ(model.tiles().size(), 6u);
    EXPECT_TRUE(model.hasUnsettledThumbnails());
    for (auto& t : model.tiles())
        if (fs::path(t->path).filename() == "q1.png") t->blank = true;

    auto follow = model.beginThumbnails(true);
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->pictureCount(), 3u) << "the new pictures alone";
    ASSERT_TRUE(makeAll(follow));
    // q1 has a cached thumbnail but its tile is blank, so it counts; q2 has none in the cache, so
    // it counts; q3 is cached and not blank, so it is settled without work. That makes 2 of 3.
    EXPECT_EQ(follow->missingCount(), 2u) << "the blank one and the one nobody made";
    const std::map<std::string, int> expected = {{"p100.png", 1}, {"p101.png", 1}, {"p102.png", 1},
                                                 {"q1.png", 1},   {"q2.png", 1},   {"q3.png", 0}};
    EXPECT_EQ(thumbnailsByName(), expected) << "q3 reads the cache when it comes on a row";
    EXPECT_FALSE(model.hasUnsettledThumbnails());
}
