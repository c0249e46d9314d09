// IconImageLoaderTest.cpp — the thumbnail loader and the cache clearing: no thumbnail is written
// while the cache is being cleared, and the loader never waits for the clearing; a listing let go
// of while its thumbnail is being delivered dies on the main thread.
#include "browser/IconImageLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "Common/Utils/files/RunningFileJobs.h"
#include "TestContainer.h"
#include "platform/foundation/RunLoop.h"

namespace {
struct Heard : IconImageLoadDelegate {
    std::atomic<int> finished{0};
    void onIconImageLoadFinisehd(const std::string&, const platform::ui::IndexPath&, const platform::Image&) override {
        ++finished;
    }
};
}  // namespace

TEST(IconImageLoader, NoThumbnailIsMadeWhileTheCacheIsCleared) {
    TestContainer container;
    auto loader = IconImageLoader::instance();
    std::atomic<int> made{0};
    loader->setImageMaker([&](const std::string&) {
        ++made;
        return platform::Image::filled(4, 4, platform::Color::redColor());
    });
    auto heard = std::make_shared<Heard>();
    auto drained = [&] {
        return platform::RunLoop::main().runUntil([&] { return loader->operationCount() == 0; }, 10);
    };

    ASSERT_TRUE(RunningFileJobs::tryBeginClearing());
    loader->loadImage("/a.jpg", platform::ui::IndexPath{0, 0}, heard);
    ASSERT_TRUE(drained()) << "the load does not wait for the clearing";
    EXPECT_EQ(made, 0);
    EXPECT_EQ(heard->finished, 0);
    RunningFileJobs::endClearing();

    loader->loadImage("/a.jpg", platform::ui::IndexPath{0, 0}, heard);
    ASSERT_TRUE(drained());
    EXPECT_EQ(made, 1) << "the next load makes it";
    EXPECT_EQ(heard->finished, 1);
    EXPECT_EQ(RunningFileJobs::count(), 0u);
}

namespace {
// Owns its loader, as a listing does, and holds up the delivery until the test lets it go on.
struct OwningListing : IconImageLoadDelegate {
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        bool delivering = false, letGo = false;
        std::atomic<bool> died{false}, diedOnMain{false};
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::shared_ptr<IconImageLoader> loader = IconImageLoader::instance();
    ~OwningListing() override {
        shared->diedOnMain = platform::RunLoop::isMainThread();
        shared->died = true;
    }
    void onIconImageLoadFinisehd(const std::string&, const platform::ui::IndexPath&, const platform::Image&) override {
        std::unique_lock lock(shared->m);
        shared->delivering = true;
        shared->cv.notify_all();
        shared->cv.wait(lock, [&] { return shared->letGo; });
    }
};
}  // namespace

TEST(IconImageLoader, AListingLetGoOfDuringItsDeliveryDiesOnTheMainThread) {
    TestContainer container;
    auto listing = std::make_shared<OwningListing>();
    auto shared = listing->shared;
    listing->loader->setImageMaker(
        [](const std::string&) { return platform::Image::filled(4, 4, platform::Color::redColor()); });
    listing->loader->loadImage("/a.jpg", platform::ui::IndexPath{0, 0}, listing);
    {
        std::unique_lock lock(shared->m);
        shared->cv.wait(lock, [&] { return shared->delivering; });
    }
    listing.reset();  // the screen lets go; the delivering load holds the last reference
    {
        std::lock_guard lock(shared->m);
        shared->letGo = true;
    }
    shared->cv.notify_all();
    // Destroyed on the load's thread, the listing's loader would wait there for that very load.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return shared->died.load(); }, 10));
    EXPECT_TRUE(shared->diedOnMain);
}
