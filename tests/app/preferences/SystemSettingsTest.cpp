// SystemSettingsTest.cpp — the Preferences tab driven as a user would: a fresh installation's rows,
// each picker's round trip back to its row, the switches, and the cache clearing on a fixture
// container (refused while file jobs run; Documents untouched; the background falls back).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/media/BackgroundSettings.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "Common/Utils/settings/ImageSettings.h"
#include "PreferencesScreens.h"
#include "app/preferences/AboutUsController.h"
#include "app/preferences/ImageSlideUtil.h"
#include "app/preferences/PickImageFormatController.h"
#include "app/preferences/PickSlideShowEachTime.h"
#include "app/preferences/SettingsLoginPassword.h"
#include "app/preferences/SlideTypeSetting.h"
#include "app/preferences/SystemSettings.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/Switch.h"

using namespace platform;
using namespace platform::ui;
namespace fs = std::filesystem;

namespace {

// Drives the Settings screen by taps and compares what its table shows with what the settings
// classes and the disk hold afterwards. SetUp puts the shared controller on show, so each test
// starts with it on the navigation stack. Picker tests push a second screen, choose there, go back
// and read the rows again, while the notification test changes the stored values directly. The
// clearing tests write real files under the FileUtil directories, tap the row and wait for the
// screen's own thread before they look at the disk.
struct SystemSettingsTest : PreferencesScreens {
    void SetUp() override {
        PreferencesScreens::SetUp();
        // The shared instance is cast to the concrete screen because the tests need its table and
        // its clearing thread. A null cast fails fatally, and googletest then skips the test body,
        // so no test runs with an empty pointer.
        screen = std::dynamic_pointer_cast<SystemSettings>(SystemSettingsController::instance());
        ASSERT_TRUE(screen) << "the Preferences root is the product's screen";
        show(screen);
    }
    // The result is one flat list in which a section title takes an entry of its own, marked "# ".
    // An index is therefore not a row number: [1] is section 0 row 0, and [7] is section 2 row 0,
    // because the titles at [0] and [6] count too.
    std::vector<std::string> preferenceRows() { return rows(*screen->tableView()); }
    // Lays the table out first so that its cells are current. The result is null both when the row
    // has no cell and when its accessory is something other than a switch.
    std::shared_ptr<Switch> switchAt(int64_t section, int64_t row) {
        screen->tableView()->layoutIfNeeded();
        auto cell = screen->tableView()->cellForRowAtIndexPath({section, row});
        return cell ? std::dynamic_pointer_cast<Switch>(cell->accessoryView()) : nullptr;
    }
    // Missing parent directories are made on the way. The stream is a temporary, so it is flushed
    // and closed at the end of the statement and the file is complete when the call returns.
    static void write(const fs::path& p, const std::string& text = "x") {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Taps the clearing row and waits until its thread has finished.
    void clearCache() {
        // Needs a moment without running file jobs, since a refused tap leaves no thread to wait
        // for. A failed ASSERT here leaves just this helper; the calling test carries on with its
        // own checks.
        ASSERT_TRUE(driver->tapRowWithText("Clear Cache and Temporary Files"));
        // Holding the pointer keeps the thread object alive while the loop below polls it.
        auto thread = screen->cacheClearingThread();
        ASSERT_TRUE(thread);
        ASSERT_TRUE(driver->runUntil([&] { return thread->isFinished(); }));
        // The thread being finished says nothing about work it may have queued for the main loop,
        // so the loop turns once more before the caller checks the results.
        driver->pump();
    }
    std::shared_ptr<SystemSettings> screen;
};

}  // namespace

TEST_F(SystemSettingsTest, FreshInstallationShowsTheProductRows) {
    EXPECT_EQ(screen->title(), "Settings");
    const std::vector<std::string> expected = {
        "# Slideshow",
        "Play Each Slide For 3 s",
        "Push Top",
        "Repeat",
        "Authentication",
        "Lock Orientation",
        "# Import Picture Format",
        "Automatic",
        "Clear Cache and Temporary Files",
        "Instructions",
        "About",
        "Help",
        "Background Picture",
    };
    EXPECT_EQ(preferenceRows(), expected);
    // For rows with a switch the accessory column is not compared, because the switch is the
    // cell's accessory view; the loop checks its on/off state instead.
    struct Row {
        int64_t section, row;
        AccessoryType accessory;
        bool hasSwitch, switchOn;
    };
    const Row cases[] = {
        {0, 0, AccessoryType::DetailButton, false, false}, {0, 1, AccessoryType::DetailButton, false, false},
        {0, 2, AccessoryType::None, true, false},          {1, 0, AccessoryType::DetailButton, false, false},
        {1, 1, AccessoryType::None, true, false},          {2, 0, AccessoryType::DetailButton, false, false},
        {2, 1, AccessoryType::None, false, false},         {3, 0, AccessoryType::DetailButton, false, false},
    };
    for (const auto& c : cases) {
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // argument in two.
        SCOPED_TRACE((IndexPath{c.section, c.row}.toString()));
        // Brings the row into view first, so that the table has a cell to hand out even for the
        // lower sections.
        screen->tableView()->scrollToRowAtIndexPath({c.section, c.row}, ScrollPosition::None, false);
        auto cell = screen->tableView()->cellForRowAtIndexPath({c.section, c.row});
        ASSERT_TRUE(cell);
        auto sw = std::dynamic_pointer_cast<Switch>(cell->accessoryView());
        EXPECT_EQ(bool(sw), c.hasSwitch);
        if (sw) {
            EXPECT_EQ(sw->isOn(), c.switchOn);
        } else {
            EXPECT_EQ(cell->accessoryType(), c.accessory);
        }
    }
}

TEST_F(SystemSettingsTest, EachPickerRoundTripUpdatesItsRow) {
    // Interval: the picker stays open; back on the Preferences the row reads the new value.
    ASSERT_TRUE(driver->tapRow(0, 0));
    auto interval = std::dynamic_pointer_cast<PickSlideShowEachTime>(nav->topViewController());
    ASSERT_TRUE(interval);
    // Checked rows read as "section.row", so "0.2" is the third interval. Row 0 is 1 second and
    // row 2 is 3 seconds, which matches the "3 s" of the fresh Settings row.
    EXPECT_EQ(checked(*interval->tableView()), std::vector<std::string>{"0.2"}) << "3 seconds on a fresh install";
    ASSERT_TRUE(driver->tapRow(0, 0));
    EXPECT_EQ(nav->topViewController(), interval) << "stays open";
    EXPECT_EQ(ImageSlideUtil::getSlideInterval(), 1);
    EXPECT_EQ(interval->tableView()->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "1 second");
    EXPECT_EQ(checked(*interval->tableView()), std::vector<std::string>{"0.0"});
    ASSERT_TRUE(driver->back());
    EXPECT_EQ(preferenceRows()[1], "Play Each Slide For 1 s");

    // Transition and direction: each section keeps its own checkmark.
    ASSERT_TRUE(driver->tapAccessory(0, 1)) << "the information button acts as the row";
    auto type = std::dynamic_pointer_cast<SlideTypeSetting>(nav->topViewController());
    ASSERT_TRUE(type);
    // The first row of each section is the fresh choice, shown on the Settings row as "Push Top".
    // Choosing row 7 and then row 2 below must move one mark each and give "Cube Left".
    EXPECT_EQ(checked(*type->tableView()), (std::vector<std::string>{"0.0", "1.0"}));
    ASSERT_TRUE(driver->tapRow(0, 7));
    ASSERT_TRUE(driver->tapRow(1, 2));
    EXPECT_EQ(checked(*type->tableView()), (std::vector<std::string>{"0.7", "1.2"}));
    EXPECT_EQ(nav->topViewController(), type);
    ASSERT_TRUE(driver->back());
    EXPECT_EQ(preferenceRows()[2], "Cube Left");

    // Import format: the choice closes the picker.
    ASSERT_TRUE(driver->tapRowWithText("Automatic"));
    auto format = std::dynamic_pointer_cast<PickImageFormatController>(nav->topViewController());
    ASSERT_TRUE(format);
    EXPECT_EQ(format->title(), "Import Picture Format");
    ASSERT_TRUE(driver->tapRow(0, 1));
    // The picker leaves by itself, so the clock is moved on for the closing to end before the top
    // of the stack is read.
    driver->advance(1);
    EXPECT_EQ(nav->topViewController(), screen) << "closed after the choice";
    EXPECT_EQ(ImageSettings::getImageFormatForImport(), "jpg");
    EXPECT_EQ(preferenceRows()[7], "jpg");
}

TEST_F(SystemSettingsTest, AnySettingsNotificationRebuildsEveryRow) {
    // The values are stored behind the screen's back, without a picker, so the table keeps its old
    // text until the notification arrives.
    ImageSlideUtil::saveSlideInterval(12);
    ImageSlideUtil::saveSlideType(2);
    ImageSlideUtil::saveSlideDirectionType(3);
    ImageSettings::saveImageFormatForImport("PNG");
    EXPECT_EQ(preferenceRows()[1], "Play Each Slide For 3 s") << "nothing announced yet";
    NotificationCenter::defaultCenter().postNotification(SystemSettingsController::kSystemSettingsNotification);
    auto now = preferenceRows();
    EXPECT_EQ(now[1], "Play Each Slide For 12 s");
    EXPECT_EQ(now[2], "Fade Right");
    // Saved as "PNG" above but shown in lower case, so the spelling is normalised somewhere
    // between saving and display.
    EXPECT_EQ(now[7], "png");
}

TEST_F(SystemSettingsTest, SwitchesStoreTheirStateAndTheLockKeepsTheOrientation) {
    // The orientation has to be set before the tap, because switching the lock on stores the
    // orientation of that moment.
    Application::shared().setStatusBarOrientation(InterfaceOrientation::LandscapeLeft);
    ASSERT_TRUE(driver->tapView(switchAt(1, 1)));
    EXPECT_TRUE(CommonUtil::isLockOrientation());
    EXPECT_EQ(CommonUtil::getLockOrientation(), int64_t(InterfaceOrientation::LandscapeLeft));

    // The switch is looked up again for each tap, so the test does not depend on the same cell
    // surviving the first change.
    ASSERT_TRUE(driver->tapView(switchAt(0, 2)));
    EXPECT_TRUE(ImageSlideUtil::isRepeatShow());
    ASSERT_TRUE(driver->tapView(switchAt(0, 2)));
    EXPECT_FALSE(ImageSlideUtil::isRepeatShow());
}

TEST_F(SystemSettingsTest, RowsOpenThePasswordSettingsAndAbout) {
    ASSERT_TRUE(driver->tapRowWithText("Authentication"));
    EXPECT_TRUE(std::dynamic_pointer_cast<SettingsLoginPassword>(nav->topViewController()));
    ASSERT_TRUE(driver->back());
    ASSERT_TRUE(driver->tapRow(4, 0));
    auto about = std::dynamic_pointer_cast<AboutUsController>(nav->topViewController());
    ASSERT_TRUE(about);
    EXPECT_EQ(about->tableView()->numberOfSections(), 0) << "no maker details in this product";
}

TEST_F(SystemSettingsTest, CacheClearingEmptiesTheCachesAndLeavesDocuments) {
    const fs::path tmp = FileUtil::tempDirectory(), system = FileUtil::systemPath(), caches = FileUtil::cachePath();
    const fs::path docs = FileUtil::documentDirectory();
    // One nested file and one loose file, so that clearing has to remove whole directories as well
    // as plain files.
    write(tmp / "archive" / "a.txt");
    write(tmp / "loose.txt");
    write(system / "LocalThumbnail" / "_a_thumb" / "a_75_75.jpg");
    write(system / "Tmp" / "job" / "b");
    write(caches / "c.bin");
    write(docs / ".Default Album" / "p.jpg");
    write(docs / "keep.zip");
    // A chosen screen background lives in System and goes with it.
    write(fs::path(FileOpertion::GetOtherBackgroundDirectory()) / "Default1.png");
    BackgroundSettings::saveOtherBackgroundName("Default1.png");
    int backgroundChanges = 0;
    // The observer captures a local counter by reference and must be removed before the test ends,
    // or a later notification would write to a dead variable.
    auto token = NotificationCenter::defaultCenter().addObserver("MFOtherBackgroundChangeNotification",
                                                                 [&](const Notification&) { ++backgroundChanges; });

    clearCache();
    NotificationCenter::defaultCenter().removeObserver(token);

    // The directories are treated differently: the temporary and cache directories stay in place
    // but empty, while the system directory itself is gone.
    EXPECT_TRUE(fs::is_directory(tmp));
    EXPECT_TRUE(fs::is_empty(tmp));
    EXPECT_FALSE(fs::exists(system));
    EXPECT_TRUE(fs::is_directory(caches));
    EXPECT_TRUE(fs::is_empty(caches));
    EXPECT_TRUE(fs::exists(docs / ".Default Album" / "p.jpg"));
    EXPECT_TRUE(fs::exists(docs / "keep.zip"));
    EXPECT_FALSE(BackgroundSettings::getOtherBackgroundArray()) << "the screens fall back to the built-in picture";
    EXPECT_EQ(backgroundChanges, 1);
    EXPECT_FALSE(screen->isSearching()) << "the busy overlay has gone";
    EXPECT_FALSE(RunningFileJobs::isClearing());
}

TEST_F(SystemSettingsTest, CacheClearingIsRefusedWhileAFileJobRuns) {
    const fs::path staged = fs::path(FileUtil::tempDirectory()) / "archive" / "part.bin";
    write(staged);
    {
        // The scope object counts as a running job for as long as this block lasts. The block has
        // to close before clearCache() below, which expects the tap to start a thread.
        RunningFileJobs::Scope job;
        ASSERT_TRUE(driver->tapRowWithText("Clear Cache and Temporary Files"));
        EXPECT_FALSE(screen->cacheClearingThread()) << "no clearing started";
        driver->pump();
        auto alert = driver->topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message().value_or(""), SystemSettingsController::kClearCacheBusyKey);
        EXPECT_TRUE(fs::exists(staged)) << "the job's files stay";
        // The alert is answered so that it no longer covers the row that the second attempt taps.
        ASSERT_TRUE(driver->answerAlert(0));
    }
    clearCache();
    EXPECT_FALSE(fs::exists(staged)) << "once the job has ended the clearing runs";
}
