// RotationRuleTest.cpp — the orientation lock as every container and screen answers it: the rule
// itself, a base screen, a navigation stack (with the print progress sheet's exception) and the
// tab bar, on phone and tablet.
#include <gtest/gtest.h>

#include <optional>

#include "UITestEnvironment.h"
#include "app/screens/BaseUIViewController.h"
#include "app/shell/NavigationAutoRotate.h"
#include "app/shell/RotationRule.h"
#include "app/shell/TabBarCustomController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/NavigationController.h"

using namespace platform;
using namespace platform::ui;

namespace {
struct RotationRuleTest : UITestEnvironment {
    void SetUp() override {
        UITestEnvironment::SetUp();
        // Gives navigation stacks the application's rotation rules; without this call they answer
        // with the platform's defaults, as the last test shows.
        NavigationAutoRotate::install();
    }
    // The rules and the device idiom are static settings, not part of a controller, so they would
    // carry over into later tests if they were not put back here.
    void TearDown() override {
        NavigationController::setRotationRules(nullptr);
        Device::setIdiom(UserInterfaceIdiom::Phone);
        UITestEnvironment::TearDown();
    }
    // An empty optional writes nothing, which leaves a missing key distinct from a stored false or
    // 0. It also removes nothing, so a caller that stores repeatedly has to clear both keys first.
    static void store(std::optional<bool> lock, std::optional<int64_t> orientation) {
        auto& d = UserDefaults::standard();
        if (lock) d.setBool(*lock, "SYSTEM_LOCKORIENTATION");
        if (orientation) d.setInteger(*orientation, "SYSTEM_LOCKORIENTATION_Interface");
    }
};

// The platform's print progress sheet, as the print stand-in would show it.
struct PrintingProgressScreen : ViewController {
    // The stack recognises the sheet by this name, so an otherwise plain controller is enough to
    // trigger the exception.
    std::string className() const override { return NavigationAutoRotate::kPrintingProgressClassName; }
};
}  // namespace

TEST_F(RotationRuleTest, EveryContainerAnswersTheLockAsTheRuleDoes) {
    struct Case {
        const char* what;
        std::optional<bool> lock;
        // Wide and signed so that values outside 1 to 4 can be stored too. For example, the low
        // five bits of 33 are 1, which would pass for portrait if the number were cut down before
        // its range is checked.
        std::optional<int64_t> stored;
        UserInterfaceIdiom idiom;
        // Each orientation is one bit, 1 shifted left by its number: portrait 1 gives 2, upside
        // down 2 gives 4, then 8 and 16. All four make 30; 26 is the same set without upside down.
        uint32_t mask;
    };
    const auto Phone = UserInterfaceIdiom::Phone;
    const auto Pad = UserInterfaceIdiom::Pad;
    const Case cases[] = {
        {"nothing stored, phone: all four, not the platform's 26", std::nullopt, std::nullopt, Phone, 30},
        {"nothing stored, tablet", std::nullopt, std::nullopt, Pad, 30},
        {"lock off keeps a stored orientation inactive", false, 3, Phone, 30},
        {"lock on without orientation means portrait", true, std::nullopt, Phone, 2},
        {"portrait", true, 1, Phone, 2},
        {"upside down", true, 2, Phone, 4},
        {"landscape right", true, 3, Phone, 8},
        {"landscape left", true, 4, Phone, 16},
        {"landscape right on a tablet", true, 3, Pad, 8},
        {"0 is no orientation: lock off", true, 0, Phone, 30},
        {"5 is no orientation: lock off", true, 5, Phone, 30},
        {"negative: lock off", true, -1, Pad, 30},
        {"33 is no orientation even if its low bits were: lock off", true, 33, Phone, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Keys from the case before would change the result: the lock without an orientation
        // follows a case that stored 3, and would then yield 8 instead of 2.
        UserDefaults::standard().removeObjectForKey("SYSTEM_LOCKORIENTATION");
        UserDefaults::standard().removeObjectForKey("SYSTEM_LOCKORIENTATION_Interface");
        store(c.lock, c.stored);
        Device::setIdiom(c.idiom);

        // The screen sits in the stack and the stack in the tab bar, so the same stored lock is
        // put to each level of one hierarchy.
        auto screen = BaseUIViewController::instance();
        auto nav = NavigationController::create(screen);
        auto tabs = TabBarCustomController::instance();
        tabs->setViewControllers({nav});

        EXPECT_EQ(RotationRule::supportedInterfaceOrientations(), c.mask);
        EXPECT_EQ(screen->supportedInterfaceOrientations(), c.mask);
        EXPECT_EQ(nav->supportedInterfaceOrientations(), c.mask);
        EXPECT_EQ(tabs->supportedInterfaceOrientations(), c.mask);
        // Turning stays enabled even under a lock; it is the mask that narrows where to.
        EXPECT_TRUE(screen->shouldAutorotate());
        EXPECT_TRUE(nav->shouldAutorotate());
        EXPECT_TRUE(tabs->shouldAutorotate());
        for (int o = 1; o <= 4; ++o) {
            auto orientation = static_cast<InterfaceOrientation>(o);
            // The older question about a single orientation has to agree with the mask: with mask
            // 8, only orientation 3 is allowed and 1, 2 and 4 are refused.
            bool allowed = (c.mask & orientationMask(orientation)) != 0;
            EXPECT_EQ(screen->shouldAutorotateToInterfaceOrientation(orientation), allowed) << o;
            EXPECT_EQ(nav->shouldAutorotateToInterfaceOrientation(orientation), allowed) << o;
            EXPECT_EQ(tabs->shouldAutorotateToInterfaceOrientation(orientation), allowed) << o;
        }

        // The print progress sheet on top of a stack may turn anywhere, even while locked.
        auto printNav = NavigationController::create(std::make_shared<PrintingProgressScreen>());
        EXPECT_EQ(printNav->supportedInterfaceOrientations(), 30u);
    }
}

TEST_F(RotationRuleTest, TabBarAsksTheSelectedTabOnly) {
    store(true, 1);
    // Differs from the locked stack on both questions (30 against 2, false against true), so each
    // answer shows which tab it came from.
    struct Free : ViewController {
        uint32_t supportedInterfaceOrientations() override { return 30; }
        bool shouldAutorotate() override { return false; }
    };
    auto free = std::make_shared<Free>();
    auto locked = NavigationController::create(BaseUIViewController::instance());
    auto tabs = TabBarCustomController::instance();
    tabs->setViewControllers({locked, free});
    // No index has been chosen yet, so the first tab answers, with the stored portrait lock.
    EXPECT_EQ(tabs->supportedInterfaceOrientations(), 2u);
    EXPECT_TRUE(tabs->shouldAutorotate());
    // Only the selection changes; the lock stays stored, yet the bar now passes on the free tab's
    // answers.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(tabs->supportedInterfaceOrientations(), 30u);
    EXPECT_FALSE(tabs->shouldAutorotate());
    EXPECT_EQ(TabBarCustomController::instance()->supportedInterfaceOrientations(), 2u) << "no tab: the rule";
}

TEST_F(RotationRuleTest, StackAsksItsTopScreenAboutOneOrientation) {
    // The stack's mask follows the rule, but the top screen decides about a given orientation.
    struct PortraitOnly : ViewController {
        bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) override {
            return o == InterfaceOrientation::Portrait;
        }
    };
    auto nav = NavigationController::create(std::make_shared<PortraitOnly>());
    EXPECT_EQ(nav->supportedInterfaceOrientations(), 30u);
    // Landscape left (16) is part of the mask of 30, so this refusal can come only from the top
    // screen.
    EXPECT_FALSE(nav->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
    EXPECT_TRUE(nav->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::Portrait));

    // The stack already exists when the rules are taken away and its answer still changes: they
    // are consulted on each call, not fixed at creation.
    NavigationController::setRotationRules(nullptr);
    EXPECT_EQ(nav->supportedInterfaceOrientations(), kOrientationMaskAllButUpsideDown)
        << "without the application's rules a stack answers as the platform does";
}
