// AboutUsControllerTest.cpp — the About screen: the header, and the first section's rows of the
// maker's details (e-mail, web site, review) whatever the locale's language.
#include <gtest/gtest.h>

#include "Common/Utils/services/SoftUtil.h"
#include "PreferencesScreens.h"
#include "app/preferences/AboutUsController.h"
#include "app/preferences/LogoView.h"
#include "platform/foundation/Device.h"

using namespace platform;
using namespace platform::ui;

namespace {
// Opens the About screen with the shared preferences fixture and compares its rows and header with
// fixed values, then builds the header alone under the tablet idiom to check its left inset.
struct AboutUsControllerTest : PreferencesScreens {};
}  // namespace

TEST_F(AboutUsControllerTest, TheHeaderAndTheMakersRowsShow) {
    auto about = AboutUsController::instance();
    show(about);
    EXPECT_EQ(about->title(), "About");
    EXPECT_EQ(rows(*driver->table()),
              (std::vector<std::string>{"Email | support@photozelto.app", "Web Site | https://photozelto.app",
                                        "Write a Review | Thank you for your support!"}));
    EXPECT_TRUE(about->softArrays().empty());
    auto logo = std::dynamic_pointer_cast<LogoView>(about->tableView()->tableHeaderView());
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->frame().height(), 67);
    EXPECT_EQ(logo->getLabel()->text(), SoftUtil::soft_title_version());
    // The picture is centred in the 67-high header: (67 - 50) / 2 = 8.5.
    EXPECT_EQ(logo->getImageFrame(), (Rect{10, 8.5, 50, 50}));
    EXPECT_EQ(AboutUsController::appInfo("NoSuchKey"), "") << "a missing entry is no content";
}

TEST_F(AboutUsControllerTest, HeaderStartsFurtherInOnAPad) {
    Device::setIdiom(UserInterfaceIdiom::Pad);
    auto logo = LogoView::create({0, 0, 768, 67});
    EXPECT_EQ(logo->getImageFrame().origin.x, 44);
    // The label starts 60 to the right of the picture's edge, 104 - 44, which leaves a gap of 10
    // beside a picture 50 wide.
    EXPECT_EQ(logo->getLabelFrame().origin.x, 104);
}
