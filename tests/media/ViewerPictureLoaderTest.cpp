// ViewerPictureLoaderTest.cpp — the picture viewer's worker on its own, in front of a stand-in
// screen that says which entry is on screen and which files to preview; its pages are real pages
// without a viewer, and each run can be held at the loader's pause so the test moves in between.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "MediaFixtures.h"
#include "TestTime.h"
#include "UITestEnvironment.h"
#include "media/ViewerPictureLoader.h"

namespace {

using Request = ViewerPictureLoader::Request;

// A page's request for entry `index`, with no picture in hand.
Request requestFor(const std::shared_ptr<ImageScrollView>& page, uint64_t index) {
    return Request{page, index, {}, 0, {}};
}

struct LoaderStandInScreen : ViewerPictureLoader::Screen {
    std::shared_ptr<void> owner() override { return alive; }
    uint64_t visibleIndex() const override { return visible; }
    std::vector<std::string> previewFiles() const override { return files; }

    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::atomic<uint64_t> visible{0};
    std::vector<std::string> files;  // set before the worker is woken
};

// Holds each run of the loader at its pause until the test lets it through, and records the
// entries still pending as each run reaches it. Lets every run through as it goes.
class LoaderRunGate {
public:
    explicit LoaderRunGate(ViewerPictureLoader& loader) : loader_(loader) {
        loader_.setPauseForTesting([this] { arrive(); });
    }
    ~LoaderRunGate() {
        letThrough(INT_MAX);
        loader_.waitUntilIdle();
        loader_.setPauseForTesting({});
    }
    // Whether `n` runs have reached the gate (waited for with a generous deadline).
    bool reached(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(testSeconds(60)), [&] { return arrived_ >= n; });
    }
    void letThrough(int n) {
        {
            std::lock_guard lock(mutex_);
            allowed_ = n == INT_MAX ? INT_MAX : allowed_ + n;
        }
        changed_.notify_all();
    }
    // The entries pending as each run reached the gate.
    std::vector<std::vector<uint64_t>> pendingAtEachRun() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    void arrive() {
        std::vector<uint64_t> pending;
        for (const auto& r : loader_.pending()) pending.push_back(r.index);
        std::unique_lock lock(mutex_);
        seen_.push_back(std::move(pending));
        const int me = ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return allowed_ >= me; });
    }

    ViewerPictureLoader& loader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    int allowed_ = 0;
    std::vector<std::vector<uint64_t>> seen_;
};

class ViewerPictureLoaderTest : public UITestEnvironment {
protected:
    std::shared_ptr<ImageScrollView> makePage() { return ImageScrollView::create({{0, 0}, {10, 10}}); }
    // Waits (with a generous deadline) until the worker has let its flag go.
    bool loaderSettles() {
        for (int i = 0; i < 1000 && loader.isLoading(); ++i) loader.waitUntilIdle();
        return !loader.isLoading();
    }

    LoaderStandInScreen screen;
    ViewerPictureLoader loader{screen, "ViewerPictureLoaderTest"};
};

}  // namespace

TEST_F(ViewerPictureLoaderTest, PendingRequestsKeepOnePerPageAndTheVisibleEntryGoesFirst) {
    auto a = makePage();
    auto b = makePage();
    std::vector<Request> pending;
    ViewerPictureLoader::admitRequest(pending, Request{a, 3, {}, 1});
    ViewerPictureLoader::admitRequest(pending, Request{b, 4, {}, 2});
    ViewerPictureLoader::admitRequest(pending, Request{{}, 9, {}, 3});
    ViewerPictureLoader::admitRequest(pending, Request{a, 5, {}, 4});
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].index, 5u) << "the newer request for page a, in the older one's place";
    EXPECT_EQ(pending[0].serial, 4u);
    EXPECT_EQ(pending[1].index, 4u);
    EXPECT_EQ(pending[2].index, 9u) << "a request without a page is appended";

    const std::pair<uint64_t, size_t> cases[] = {{5, 0}, {4, 1}, {9, 2}, {7, 2}};
    for (auto [visible, chosen] : cases)
        EXPECT_EQ(ViewerPictureLoader::chooseRequest(pending, visible), chosen) << visible;
}

TEST_F(ViewerPictureLoaderTest, RunsServeTheEntryOnScreenFirstThenTheNewestAndEachPageTakesItsEntry) {
    std::vector<std::shared_ptr<ImageScrollView>> pages;
    for (int i = 0; i < 4; ++i) pages.push_back(makePage());
    screen.visible = 2;
    {
        LoaderRunGate gate(loader);
        loader.admit(requestFor(pages[0], 1));
        ASSERT_TRUE(gate.reached(1));
        for (uint64_t i = 1; i < 4; ++i) loader.admit(requestFor(pages[i], i + 1));
        EXPECT_TRUE(loader.isLoading());
        gate.letThrough(INT_MAX);
        loader.waitUntilIdle();
        // A run serves what is pending at its pause less what the next run still finds.
        const std::vector<std::vector<uint64_t>> expected = {{1}, {2, 3, 4}, {3, 4}, {3}};
        EXPECT_EQ(gate.pendingAtEachRun(), expected) << "1 (alone), 2 (on screen), 4 (newest), 3";
    }
    EXPECT_TRUE(loaderSettles());
    EXPECT_TRUE(loader.pending().empty());
    for (uint64_t i = 0; i < 4; ++i) EXPECT_EQ(pages[i]->imageIndex(), i + 1);
}

TEST_F(ViewerPictureLoaderTest, APageMovedOnWhileItsRequestWasServedKeepsItsNewerEntry) {
    auto page = makePage();
    LoaderRunGate gate(loader);
    loader.admit(requestFor(page, 1));
    ASSERT_TRUE(gate.reached(1));  // the run has chosen the request for entry 1
    // The slide show moves the page on: a newer request first, then the page takes its entry.
    loader.admit(requestFor(page, 5));
    page->setImageIndex(5);
    gate.letThrough(1);
    ASSERT_TRUE(gate.reached(2));  // the first run is over
    EXPECT_EQ(page->imageIndex(), 5u) << "the older request must not write its entry back";
    ASSERT_EQ(loader.pending().size(), 1u);
    EXPECT_EQ(loader.pending().front().index, 5u);
    gate.letThrough(INT_MAX);
    loader.waitUntilIdle();
    EXPECT_EQ(page->imageIndex(), 5u);
}

TEST_F(ViewerPictureLoaderTest, TheIdleWorkerPreviewsTheListedFilesOnceEachAndStops) {
    const std::string docs = FileUtil::documentDirectory();
    std::filesystem::create_directories(docs);
    const std::string first = docs + "/a.png", broken = docs + "/b.png", last = docs + "/c.png";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(first, 64, 48));
    std::ofstream(broken) << "not a picture";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(last, 66, 48));
    screen.files = {first, broken, last};
    loader.admit(std::nullopt);
    ASSERT_TRUE(loaderSettles()) << "a file that cannot be previewed is tried once, not for ever";
    EXPECT_TRUE(ThumbnailCache::isHadScreenFilePath(first));
    EXPECT_TRUE(ThumbnailCache::isHadScreenFilePath(last));
}

TEST_F(ViewerPictureLoaderTest, ARunOfAScreenThatHasGoneTouchesNoPage) {
    auto page = makePage();
    screen.alive.reset();
    loader.admit(requestFor(page, 3));
    loader.waitUntilIdle();
    EXPECT_EQ(page->imageIndex(), kNoImageIndex);
}
