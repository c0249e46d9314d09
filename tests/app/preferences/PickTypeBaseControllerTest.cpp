// PickTypeBaseControllerTest.cpp — the single-choice pickers: where the checkmark starts for stored
// values in and out of range, what a choice stores and announces, and which pickers close.
#include <gtest/gtest.h>

#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/ImageSettings.h"
#include "PreferencesScreens.h"
#include "app/preferences/ImageSlideUtil.h"
#include "app/preferences/PickExportPictureFormat.h"
#include "app/preferences/PickFileOrderType.h"
#include "app/preferences/PickImageFormatController.h"
#include "app/preferences/PickPlayModeController.h"
#include "app/preferences/PickShowItemsTypeController.h"
#include "app/preferences/PickSlideShowEachTime.h"
#include "app/preferences/SlideTypeSetting.h"
#include "app/preferences/SystemSettingsController.h"
#include "app/screens/AppTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

using namespace platform;
using namespace platform::ui;

namespace {
// Shows each single-choice picker above a root screen and checks it from both sides: which rows
// are marked for a value already stored, and what a tap stores, announces and closes. The fixture
// counts the settings notifications in posts, and open() puts the picker on the navigation stack.
// Two tests run tables of cases whose pickers come from factory functions, so that each picker is
// built only once its case is set up. Checkmarks are compared as "section.row" texts, such as
// "0.2" for the third row of the first section.
struct PickerTest : PreferencesScreens {
    // Shows `picker` pushed above a root screen, so that closing it can be seen.
    template <class T>
    std::shared_ptr<T> open(std::shared_ptr<T> picker) {
        root = AppTableViewController::instance();
        show(root);
        nav->pushViewController(picker, false);
        return picker;
    }
    int settingsPosts() const { return posts; }
    void SetUp() override {
        PreferencesScreens::SetUp();
        token = NotificationCenter::defaultCenter().addObserver(SystemSettingsController::kSystemSettingsNotification,
                                                                [this](const Notification&) { ++posts; });
    }
    void TearDown() override {
        // Removed before the base fixture is torn down, because the callback writes to posts
        // through the captured this.
        NotificationCenter::defaultCenter().removeObserver(token);
        PreferencesScreens::TearDown();
    }
    std::shared_ptr<AppTableViewController> root;
    NotificationCenter::Token token = 0;
    // Counts over a whole test, so a test with several rounds has to set it back to 0 itself.
    int posts = 0;
};
using Strings = std::vector<std::string>;
}  // namespace

TEST_F(PickerTest, StartingCheckmarkFollowsTheStoredValue) {
    auto& d = UserDefaults::standard();
    struct Case {
        const char* what;
        const char* key;
        Value stored;
        // A function and not a finished picker: the loop stores the value first and calls this
        // afterwards, so the picker starts from the case's value.
        std::function<std::shared_ptr<AppTableViewController>()> make;
        Strings marked;
    };
    // Values outside the offered ones are not treated alike: an unknown import format and file
    // order 9 mark the first row, while play mode 7 and an interval of 11 seconds mark none.
    const Case cases[] = {
        {"import format in another case",
         "SystemSettingsImageImportFormat",
         Value("PNG"),
         [] { return PickImageFormatController::instance(); },
         {"0.2"}},
        {"unknown import format",
         "SystemSettingsImageImportFormat",
         Value("gif"),
         [] { return PickImageFormatController::instance(); },
         {"0.0"}},
        {"file order out of range",
         "SYSTEM_FILE_TYPE_ORDER_KEY",
         Value("9"),
         [] { return PickFileOrderType::instance(); },
         {"0.0"}},
        {"file order as text",
         "SYSTEM_FILE_TYPE_ORDER_KEY",
         Value("2"),
         [] { return PickFileOrderType::instance(); },
         {"0.2"}},
        {"play mode out of range",
         "System_play_mode_key",
         Value(7),
         [] { return PickPlayModeController::instance(); },
         {}},
        {"export format",
         "SYSTEM_EXPORT_PICTURE_FORMAT",
         Value(1),
         [] { return PickExportPictureFormat::instance(); },
         {"0.1"}},
        {"interval not offered",
         "SYSTEM_SLIDE_INTERVAL",
         Value(11),
         [] { return PickSlideShowEachTime::instance(); },
         {}},
        {"show items as icons",
         "SystemShowItemsOptions",
         Value(1),
         [] { return PickShowItemsTypeController::instance(); },
         {"0.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written under the raw key, since several of these values, such as order "9" or format
        // "gif", are ones a picker does not offer.
        d.setObject(c.stored, c.key);
        auto picker = open(c.make());
        EXPECT_EQ(checked(*picker->tableView()), c.marked);
    }
}

TEST_F(PickerTest, IntervalRowsShowTheirSecondsAndOnlyTheChosenOneIsGray) {
    // 11 is not among the offered intervals, so no row counts as chosen and all visible rows start
    // white.
    ImageSlideUtil::saveSlideInterval(11);
    auto picker = open(PickSlideShowEachTime::instance());
    auto rowsNow = rows(*picker->tableView());
    ASSERT_EQ(rowsNow.size(), 13u);
    EXPECT_EQ(rowsNow.front(), "1 second");
    EXPECT_EQ(rowsNow.back(), "20 seconds");
    for (auto& cell : picker->tableView()->visibleCells()) EXPECT_EQ(cell->backgroundColor(), Color::whiteColor());
    // Row 4 is the fifth row and stands for 5 seconds, as the first row stands for 1.
    ASSERT_TRUE(driver->tapRow(0, 4));
    EXPECT_EQ(ImageSlideUtil::getSlideInterval(), 5);
    // The count covers the whole test, the direct save above included, so exactly one notification
    // may have been posted by now.
    EXPECT_EQ(settingsPosts(), 1);
    EXPECT_EQ(picker->tableView()->cellForRowAtIndexPath({0, 4})->backgroundColor(), Color::lightGrayColor());
    // The row next to the chosen one must stay white, which shows that the gray does not spread to
    // other rows.
    EXPECT_EQ(picker->tableView()->cellForRowAtIndexPath({0, 3})->backgroundColor(), Color::whiteColor());
}

TEST_F(PickerTest, ChoicesStoreAnnounceAndCloseOrStay) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<AppTableViewController>()> make;
        IndexPath tap;
        // Evaluated after the tap, so it reads the setting as the picker left it.
        std::function<bool()> stored;
        int settingsPosts;
        bool closes;
        // Compared only for pickers that stay open; cases that close leave it empty.
        Strings marked;
    };
    // The first three pickers post one settings notification and close; file order and play mode
    // post none and stay. The slide screen has two sections: tapping {1, 3} must set direction 3
    // and leave the type at 0, hence the two marks "0.0" and "1.3".
    const Case cases[] = {
        {"import format",
         [] { return PickImageFormatController::instance(); },
         {0, 2},
         [] { return ImageSettings::getImageFormatForImport() == "png"; },
         1,
         true,
         {}},
        {"show items",
         [] { return PickShowItemsTypeController::instance(); },
         {0, 1},
         [] { return CommonUtil::getShowItemsOptionsValue() == 1; },
         1,
         true,
         {}},
        {"export format",
         [] { return PickExportPictureFormat::instance(); },
         {0, 1},
         [] { return ImageSlideUtil::getExportPicureFormat() == 1; },
         1,
         true,
         {}},
        {"file order",
         [] { return PickFileOrderType::instance(); },
         {0, 3},
         [] { return UserDefaults::standard().objectForKey("SYSTEM_FILE_TYPE_ORDER_KEY") == Value("3"); },
         0,
         false,
         {"0.3"}},
        {"play mode",
         [] { return PickPlayModeController::instance(); },
         {0, 2},
         [] { return CommonUtil::getPlayModeEnum() == 2; },
         0,
         false,
         {"0.2"}},
        {"slide direction",
         [] { return SlideTypeSetting::instance(); },
         {1, 3},
         [] { return ImageSlideUtil::getSlideDirectionTypeInt() == 3 && ImageSlideUtil::getSlideTypeInt() == 0; },
         1,
         false,
         {"0.0", "1.3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The observer lives through all cases, so without this reset the counts would add up from
        // one case to the next.
        posts = 0;
        auto picker = open(c.make());
        ASSERT_TRUE(driver->tapRow(c.tap.section, c.tap.row));
        driver->advance(1);
        EXPECT_TRUE(c.stored());
        EXPECT_EQ(posts, c.settingsPosts);
        // The root is on top again only if the picker was taken off the stack, so this one
        // comparison covers both closing and staying.
        EXPECT_EQ(nav->topViewController() == root, c.closes);
        if (!c.closes) {
            EXPECT_EQ(checked(*picker->tableView()), c.marked);
        }
    }
}
