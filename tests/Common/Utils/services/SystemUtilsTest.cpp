// The launch counter kept in the user defaults under "SystemLoginTimes".
#include <gtest/gtest.h>

#include "Common/Utils/services/SystemUtils.h"
#include "TestContainer.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using platform::UserDefaults;
using platform::Value;

// Spelled out here so that the tests can look at the stored entry directly, past SystemUtils; a
// changed key would make those lookups fail.
const char* const kKey = "SystemLoginTimes";

TEST(SystemUtilsLaunches, CountsLaunchesAsAnIntegerThatSurvivesReopening) {
    TestContainer container;
    EXPECT_TRUE(SystemUtils::isFirstLogin());
    EXPECT_EQ(SystemUtils::getLoginTimes(), 0u);

    EXPECT_TRUE(SystemUtils::systemLogin());
    EXPECT_EQ(SystemUtils::getLoginTimes(), 1u);
    // A first login means a count of zero, so the question has to be asked before systemLogin
    // raises it.
    EXPECT_FALSE(SystemUtils::isFirstLogin());

    EXPECT_TRUE(SystemUtils::systemLogin());
    EXPECT_TRUE(SystemUtils::systemLogin());
    EXPECT_EQ(SystemUtils::getLoginTimes(), 3u);

    // Reopening reads the file back: the count must have reached the disk, as a number.
    ASSERT_TRUE(platform::Container::open(container.home()));
    auto stored = UserDefaults::standard().objectForKey(kKey);
    ASSERT_TRUE(stored.has_value());
    ASSERT_TRUE(stored->isInteger()) << stored->toJSON();
    EXPECT_EQ(*stored->asInteger(), 3);
    EXPECT_EQ(SystemUtils::getLoginTimes(), 3u);

    // Counting goes on from the value read back, 3 to 4, instead of starting over.
    SystemUtils::systemLogin();
    EXPECT_EQ(SystemUtils::getLoginTimes(), 4u);
}

TEST(SystemUtilsLaunches, StoredValueIsReadAsACountOnlyWhenItIsANumber) {
    struct Case {
        const char* what;
        Value stored;
        uint64_t timesBefore;
        int64_t storedAfterLaunch;
    };
    // Text is not parsed: "5" reads as 0 and the next launch stores 1. A real number does count:
    // 2.0 reads as 2 and is stored as the integer 3.
    const Case cases[] = {
        {"text", Value("abc"), 0, 1},
        {"digits as text", Value("5"), 0, 1},
        {"dictionary", Value(Value::Dictionary{{"n", Value(4)}}), 0, 1},
        {"array", Value(Value::Array{Value(4)}), 0, 1},
        {"integer", Value(7), 7, 8},
        {"real", Value(2.0), 2, 3},
    };
    for (const auto& c : cases) {
        // A new container for each row, so the count written by the row before is not there.
        TestContainer container;
        UserDefaults::standard().setObject(c.stored, kKey);
        EXPECT_EQ(SystemUtils::getLoginTimes(), c.timesBefore) << c.what;
        EXPECT_EQ(SystemUtils::isFirstLogin(), c.timesBefore == 0) << c.what;

        EXPECT_TRUE(SystemUtils::systemLogin()) << c.what;
        auto stored = UserDefaults::standard().objectForKey(kKey);
        ASSERT_TRUE(stored.has_value()) << c.what;
        // Whatever kind of value was found, the launch rewrites it as an integer. This is asserted
        // before the value is dereferenced below.
        ASSERT_TRUE(stored->isInteger()) << c.what << ": " << stored->toJSON();
        EXPECT_EQ(*stored->asInteger(), c.storedAfterLaunch) << c.what;
        EXPECT_EQ(SystemUtils::getLoginTimes(), static_cast<uint64_t>(c.storedAfterLaunch)) << c.what;
    }
}

}  // namespace
