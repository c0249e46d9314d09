// The configuration singleton: made once per process, first class wins, the delegate's switch
// read live.
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "Common/Utils/services/GlobalConfig.h"

namespace {

class SwitchDelegate : public IApplicationDelegate {
public:
    bool isExtractAllSupportedArchive() const override { return extractAll; }
    // Flipped between calls to show that the configuration keeps no copy of the answer.
    std::atomic<bool> extractAll{false};
};

// A second class, so that a dynamic cast can tell which class initConfig really made. The
// inherited constructor lets it be built from a delegate.
class OtherConfig : public GlobalConfig {
public:
    using GlobalConfig::GlobalConfig;
};

// Counts how many objects were made, so that a racing double creation shows even when only one
// of them ends up registered.
class CountingConfig : public GlobalConfig {
public:
    explicit CountingConfig(std::shared_ptr<IApplicationDelegate> app) : GlobalConfig(std::move(app)) { ++made; }
    static inline std::atomic<int> made{0};
};

class GlobalConfigTest : public testing::Test {
protected:
    // The instance outlives a single test, so it is cleared on both sides: before, for an empty
    // start, and after, to leave nothing for the next test.
    void SetUp() override { GlobalConfig::resetForTesting(); }
    void TearDown() override { GlobalConfig::resetForTesting(); }
};

TEST_F(GlobalConfigTest, FirstInitWinsAndLaterCallsKeepIt) {
    EXPECT_EQ(GlobalConfig::shared(), nullptr);

    auto first = std::make_shared<SwitchDelegate>();
    auto second = std::make_shared<SwitchDelegate>();
    GlobalConfig::initConfig<AppGlobalConfig>(first);
    auto shared = GlobalConfig::shared();
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<AppGlobalConfig>(shared), nullptr);
    EXPECT_EQ(shared->app(), first);

    GlobalConfig::initConfig<OtherConfig>(second);
    // Repeating the class that won changes nothing either: the second delegate must not replace
    // the first.
    GlobalConfig::initConfig<AppGlobalConfig>(second);
    EXPECT_EQ(GlobalConfig::shared(), shared);
    EXPECT_EQ(std::dynamic_pointer_cast<OtherConfig>(GlobalConfig::shared()), nullptr);
    EXPECT_EQ(GlobalConfig::shared()->app(), first);

    GlobalConfig::resetForTesting();
    EXPECT_EQ(GlobalConfig::shared(), nullptr);
    // The class refused above is accepted now, since the reset emptied the slot.
    GlobalConfig::initConfig<OtherConfig>(second);
    EXPECT_NE(std::dynamic_pointer_cast<OtherConfig>(GlobalConfig::shared()), nullptr);
}

TEST_F(GlobalConfigTest, ArchiveSwitchIsAskedOfTheDelegateOnEveryCall) {
    EXPECT_FALSE(GlobalConfig(nullptr).isExtractAllSupportedArchive());
    // The plain base delegate answers false, the same as having no delegate.
    EXPECT_FALSE(GlobalConfig(std::make_shared<IApplicationDelegate>()).isExtractAllSupportedArchive());

    auto delegate = std::make_shared<SwitchDelegate>();
    GlobalConfig::initConfig<AppGlobalConfig>(delegate);
    auto config = GlobalConfig::shared();
    ASSERT_NE(config, nullptr);
    EXPECT_FALSE(config->isExtractAllSupportedArchive());
    delegate->extractAll = true;
    EXPECT_TRUE(config->isExtractAllSupportedArchive());
    delegate->extractAll = false;
    EXPECT_FALSE(config->isExtractAllSupportedArchive());

    delegate->extractAll = true;
    // The switch is still true at this point, so the false below can only come from the missing
    // delegate.
    config->setApp(nullptr);
    EXPECT_FALSE(config->isExtractAllSupportedArchive());
}

TEST_F(GlobalConfigTest, ConcurrentInitMakesExactlyOneInstance) {
    constexpr int kThreads = 16;
    // Static, so a count from an earlier run of this test in the same process would carry over.
    CountingConfig::made = 0;
    std::vector<std::shared_ptr<SwitchDelegate>> delegates;
    for (int i = 0; i < kThreads; ++i) delegates.push_back(std::make_shared<SwitchDelegate>());
    // Sized before the threads start: each one writes its own element, with no lock and no
    // reallocation.
    std::vector<std::shared_ptr<GlobalConfig>> seen(kThreads);

    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // Holds each thread until all 16 have arrived, so that the calls overlap as closely as
            // possible.
            start.arrive_and_wait();
            GlobalConfig::initConfig<CountingConfig>(delegates[i]);
            seen[i] = GlobalConfig::shared();
        });
    }
    // The joins come before any check, as they make the writes to seen visible here.
    for (auto& t : threads) t.join();

    EXPECT_EQ(CountingConfig::made.load(), 1);
    auto shared = GlobalConfig::shared();
    ASSERT_NE(shared, nullptr);
    // A thread that lost the race must also find the winner's object once its own initConfig has
    // returned.
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(seen[i], shared) << "thread " << i;
    int owners = 0;
    // Each comparison adds 0 or 1. The delegates are distinct objects, so a total of 1 means the
    // instance kept one of those passed in.
    for (const auto& d : delegates) owners += shared->app() == d;
    EXPECT_EQ(owners, 1);
}

}  // namespace
