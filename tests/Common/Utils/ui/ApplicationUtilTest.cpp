// Screen-scale and system-version tests.
#include <gtest/gtest.h>

#include <tuple>

#include "Common/Utils/ui/ApplicationUtil.h"
#include "TestContainer.h"
#include "platform/foundation/Device.h"
#include "platform/ui/controllers/Application.h"

namespace {

// Components are compared as numbers because text order would put "10.0" before "9.3", as "1"
// sorts before "9".
TEST(ApplicationUtilVersions, ComparesVersionsAsNumbersNotAsText) {
    TestContainer container;
    struct Case {
        const char* version;
        bool after5, after6, after7, after8;
    };
    // After includes the version itself: "7.0" already counts as after 7, and "8" needs no minor
    // part. An empty version is after none of them.
    const Case cases[] = {
        {"4.3.5", false, false, false, false}, {"5.0", true, false, false, false}, {"7.0", true, true, true, false},
        {"7.1", true, true, true, false},      {"8", true, true, true, true},      {"10.0", true, true, true, true},
        {"", false, false, false, false},
    };
    for (const auto& c : cases) {
        platform::Device::setSystemVersion(c.version);
        EXPECT_EQ(ApplicationUtil::isSystemVersionAfter5(), c.after5) << c.version;
        EXPECT_EQ(ApplicationUtil::isSystemVersionAfter6(), c.after6) << c.version;
        EXPECT_EQ(ApplicationUtil::isSystemVersionAfter7(), c.after7) << c.version;
        EXPECT_EQ(ApplicationUtil::isSystemVersionAfter8(), c.after8) << c.version;
    }
    EXPECT_EQ(ApplicationUtil::compareVersions("10.0", "9.3"), 1);
    // Missing components count as zero, so "8.0.0" equals "8", while "8.0" is below "8.0.1".
    EXPECT_EQ(ApplicationUtil::compareVersions("8.0.0", "8"), 0);
    EXPECT_EQ(ApplicationUtil::compareVersions("8.0", "8.0.1"), -1);
}

TEST(ApplicationUtilScreen, RetinaMeansExactlyTwoAndThree) {
    TestContainer container;
    // The scale is matched exactly and not as a minimum: 2.5 is neither, and 3 does not also count
    // as 2.
    const std::tuple<double, bool, bool> cases[] = {
        {1, false, false}, {2, true, false}, {3, false, true}, {2.5, false, false}};
    for (auto [scale, retina, retina3] : cases) {
        platform::Device::setScreenScale(scale);
        EXPECT_EQ(ApplicationUtil::isRetinaScreen(), retina) << scale;
        EXPECT_EQ(ApplicationUtil::isRetina3Screen(), retina3) << scale;
    }
}

TEST(ApplicationUtilScreen, LandscapeIsEitherLandscapeOrientation) {
    TestContainer container;
    using platform::ui::InterfaceOrientation;
    auto& app = platform::ui::Application::shared();
    // The shared application object outlives this test, so its orientation is remembered here and
    // put back at the end; otherwise later tests would start in landscape.
    const InterfaceOrientation before = app.statusBarOrientation();
    const std::pair<InterfaceOrientation, bool> cases[] = {
        {InterfaceOrientation::Portrait, false},
        {InterfaceOrientation::PortraitUpsideDown, false},
        {InterfaceOrientation::LandscapeLeft, true},
        {InterfaceOrientation::LandscapeRight, true},
    };
    for (auto [orientation, landscape] : cases) {
        app.setStatusBarOrientation(orientation);
        EXPECT_EQ(ApplicationUtil::isLandscape(), landscape) << static_cast<int>(orientation);
    }
    // EXPECT_EQ does not leave the function when it fails, so this line is reached even after a
    // failed row. An ASSERT in the loop would skip it.
    app.setStatusBarOrientation(before);
}

}  // namespace
