// IconImageLoaderTest.cpp — the thumbnail loader and the cache clearing: no thumbnail is written
// while the cache is being cleared, and the loader never waits for the clearing.
#include "browser/IconImageLoader.h"

#include <gtest/gtest.h>

#include <atomic>

#include "Common/Utils/services/RunningFileJobs.h"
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
