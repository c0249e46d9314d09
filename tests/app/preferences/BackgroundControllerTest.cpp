// The background-picture chooser, driven as a user: a picture picked from the library becomes the
// one stored background, the transparency is stored when the finger leaves the slider, and
// deleting the row forgets the choice; without the library the button does nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/media/BackgroundSettings.h"
#include "Common/Utils/services/FileOpertion.h"
#include "PhotoLibraryServiceGone.h"
#include "PreferencesScreens.h"
#include "app/preferences/OtherBackgroundController.h"
#include "app/preferences/SystemSettings.h"
#include "app/preferences/TransparencyView.h"
#include "app/screens/AppOtherUIViewController.h"
#include "app/screens/AppTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/ui/ImagePickerController.h"
#include "platform/photos/values/PhotoLibraryService.h"
#include "platform/ui/views/Slider.h"
#include "platform/ui/views/TableViewCell.h"

using namespace platform;
using namespace platform::ui;
namespace fs = std::filesystem;

namespace {
// Works the chooser through its buttons, rows and slider and checks the outcome in the stored
// settings, the files on disk, the table's rows and the notifications posted. An observer
// registered in SetUp counts background changes in a field, and pick() waits for that count to
// grow, since storing a picture may end after the picker has closed. Tests that need pictures fill
// the library before opening the screen.
struct BackgroundControllerTest : PreferencesScreens {
    void SetUp() override {
        PreferencesScreens::SetUp();
        token = NotificationCenter::defaultCenter().addObserver(AppOtherUIViewController::kBackgroundChangeNotification,
                                                                [this](const Notification&) { ++changes; });
    }
    void TearDown() override {
        // The observer captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        NotificationCenter::defaultCenter().removeObserver(token);
        PreferencesScreens::TearDown();
    }
    // A library holding a small and a large picture.
    void fillLibrary(photos::AuthorizationStatus status) {
        auto lib = photos::PhotoLibrary::shared();
        // A fatal assertion leaves only this helper, not the test that called it, and needs a
        // function returning void.
        ASSERT_TRUE(lib);
        const fs::path src = container_.home() / "src";
        fs::create_directories(src);
        auto write = [&](const char* name, int w, int h, Color c) {
            auto data = Image::filled(w, h, c).pngData();
            std::ofstream((src / name).string(), std::ios::binary)
                .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        };
        // The two pictures differ in dimensions so that their files differ in size, which is how a
        // test later tells that one has replaced the other.
        write("small.png", 8, 8, Color::redColor());
        write("large.png", 300, 200, Color{0, 0, 1, 1});
        lib->importFolder(src.string(), "");
        // Set after the import, so a library with access denied still holds both pictures, and an
        // empty picker is due to the status alone.
        lib->setAuthorizationStatus(status);
    }
    // Puts the chooser above a root screen, so it is reached by a push as in a stack of several
    // screens and is not the root itself.
    std::shared_ptr<OtherBackgroundController> open() {
        auto root = AppTableViewController::instance();
        show(root);
        auto screen = OtherBackgroundController::instance();
        nav->pushViewController(screen, false);
        return screen;
    }
    std::string stored() const {
        // No stored array and an empty one both give an empty string; front() is reached only when
        // there is an element.
        return BackgroundSettings::getOtherBackgroundArray().value_or(std::vector<std::string>{}).empty()
                   ? ""
                   : BackgroundSettings::getOtherBackgroundArray()->front();
    }
    // Picks the library's picture and waits until the screen's job has read it and it is stored.
    void pick(const std::string& name) {
        ASSERT_TRUE(driver->tapBarItem("Photo Library"));
        auto picker = std::dynamic_pointer_cast<photos::ImagePickerController>(nav->presentedViewController());
        ASSERT_TRUE(picker) << driver->dumpScreen();
        // Noted before the row is tapped, so a notification that arrives during the pump below
        // still counts as new.
        const int before = changes;
        ASSERT_TRUE(driver->tapRowWithText(name));
        driver->pump();
        EXPECT_FALSE(nav->presentedViewController()) << "the picker closes";
        EXPECT_TRUE(driver->runUntil([&] { return changes > before; })) << driver->dumpScreen();
    }
    NotificationCenter::Token token = 0;
    int changes = 0;
};
}  // namespace

TEST_F(BackgroundControllerTest, PickedPictureIsStoredShownAndRemoved) {
    fillLibrary(photos::AuthorizationStatus::Authorized);
    auto screen = open();
    EXPECT_EQ(screen->title(), "Background Picture");
    EXPECT_EQ(rows(*screen->tableView()), (std::vector<std::string>{"Transparency"}));

    pick("small.png");
    // The stored file does not take the name of the picked one: small.png ends up as Default1.png.
    const std::string file = FileOpertion::GetOtherBackgroundDirectory() + "/Default1.png";
    ASSERT_TRUE(fs::exists(file));
    // Kept because the second picture lands under the same name, and only the size can show that
    // the content has changed.
    const auto firstSize = fs::file_size(file);
    EXPECT_EQ(stored(), "Default1.png");
    EXPECT_EQ(changes, 1);
    auto shown = rows(*screen->tableView());
    ASSERT_EQ(shown.size(), 2u);
    // rfind from position 0 is a prefix test: the name is fixed, while the detail after the
    // separator is left open.
    EXPECT_EQ(shown[1].rfind("Default1.png | ", 0), 0u) << shown[1];
    EXPECT_FALSE(screen->isSystemBackground()) << "the screen shows the new picture";

    // A second picture replaces the first: still one stored background.
    pick("large.png");
    EXPECT_NE(fs::file_size(file), firstSize);
    EXPECT_EQ(rows(*screen->tableView()).size(), 2u);
    EXPECT_EQ(fs::directory_iterator(FileOpertion::GetOtherBackgroundDirectory())->path().filename(), "Default1.png");

    // Tapping the row shows the picture behind the list with the stored transparency.
    ASSERT_TRUE(driver->tapRow(0, 1));
    // The expected value is read from the settings and not written out, so the check is that
    // screen and settings agree.
    EXPECT_DOUBLE_EQ(screen->imageView()->alpha(), BackgroundSettings::getSystemTransparency());

    // Deleting the row forgets the choice: every screen falls back to the built-in picture.
    ASSERT_TRUE(driver->swipeToDelete(0, 1));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(stored(), "");
    // Two picks and one deletion: removing the background is announced in the same way as choosing
    // one.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(rows(*screen->tableView()), (std::vector<std::string>{"Transparency"}));
    // A screen made after the deletion cannot be showing a leftover picture, so what it displays
    // comes from the settings. view() is called first so that the screen has its views when
    // imageView() is read.
    auto fresh = AppOtherUIViewController::instance();
    fresh->view();
    EXPECT_EQ(fresh->imageView()->image().name, "Background.png");
}

TEST_F(BackgroundControllerTest, TransparencyIsStoredWhenTheFingerLeavesTheSlider) {
    auto screen = open();
    // Layout comes first so that the row has a cell to hand out.
    screen->tableView()->layoutIfNeeded();
    auto cell = screen->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    auto slider = std::dynamic_pointer_cast<Slider>(cell->accessoryView());
    ASSERT_TRUE(slider);
    // The value with nothing stored yet, and the starting point for the checks below.
    EXPECT_DOUBLE_EQ(slider->value(), 0.5);
    int alphaPosts = 0;
    auto t = NotificationCenter::defaultCenter().addObserver(BackgroundBaseController::kBackgroundAlphaNotification,
                                                             [&](const Notification&) { ++alphaPosts; });
    // While the finger is down only the slider moves.
    slider->touchBegan(slider->pointForValue(0.5));
    slider->touchMoved(slider->pointForValue(0.2));
    // A tolerance is needed because the value is worked out from a touch position.
    EXPECT_NEAR(slider->value(), 0.2, 0.01);
    // The slider already stands near 0.2, but the setting keeps 0.5 and nothing has been posted
    // until the touch ends.
    EXPECT_DOUBLE_EQ(BackgroundSettings::getSystemTransparency(), 0.5);
    EXPECT_EQ(alphaPosts, 0);
    slider->touchEnded(slider->pointForValue(0.2));
    EXPECT_NEAR(BackgroundSettings::getSystemTransparency(), 0.2, 0.01);
    EXPECT_EQ(alphaPosts, 1);
    // The driver's slide is a whole drag: stored at once, and leaving the slider counts too.
    ASSERT_TRUE(driver->slide(slider, 0.8));
    EXPECT_NEAR(BackgroundSettings::getSystemTransparency(), 0.8, 0.01);
    slider->touchBegan(slider->pointForValue(0.8));
    // Moves 40 past the right edge without lifting the finger. The value stops at the maximum,
    // 1.0, and is stored with no touchEnded.
    slider->touchMoved({slider->bounds().width() + 40, 100});
    EXPECT_DOUBLE_EQ(BackgroundSettings::getSystemTransparency(), 1.0);

    // The header form of the same control, bound to the same events.
    screen->loadTransparency();
    auto header = std::dynamic_pointer_cast<TransparencyView>(screen->tableView()->tableHeaderView());
    ASSERT_TRUE(header);
    EXPECT_DOUBLE_EQ(header->progress()->value(), BackgroundSettings::getSystemTransparency());
    // Covers a finger lifted inside, lifted outside and dragged out of the control, the ways in
    // which a drag can finish here.
    EXPECT_TRUE(header->progress()->hasActionsFor(TouchUpInside | TouchUpOutside | TouchDragExit));
    // The observer writes to a local variable, so it must not outlive this test.
    NotificationCenter::defaultCenter().removeObserver(t);
}

TEST_F(BackgroundControllerTest, CancelOrAnEmptyLibraryStoresNothing) {
    // Without access the picker offers nothing; Cancel closes it and nothing is stored.
    fillLibrary(photos::AuthorizationStatus::Denied);
    open();
    ASSERT_TRUE(driver->tapBarItem("Photo Library"));
    auto picker = std::dynamic_pointer_cast<photos::ImagePickerController>(nav->presentedViewController());
    ASSERT_TRUE(picker);
    // The library does hold two pictures, so the empty list shows that the picker respects the
    // denied status.
    EXPECT_TRUE(picker->itemTitles().empty());
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    driver->pump();
    EXPECT_FALSE(nav->presentedViewController());
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(changes, 0);
}

TEST_F(BackgroundControllerTest, WithoutThePhotoLibraryTheChooserSaysSoAndShowsNoPicker) {
    fillLibrary(photos::AuthorizationStatus::Authorized);
    open();
    // Created after the library is filled and the screen is open, so only the tap on the button
    // meets the missing service.
    PhotoLibraryServiceGone gone;
    ASSERT_TRUE(driver->tapBarItem("Photo Library"));
    driver->pump();
    EXPECT_FALSE(nav->presentedViewController()) << driver->dumpScreen();
    auto alert = driver->topAlert();
    ASSERT_TRUE(alert) << driver->dumpScreen();
    // The message is optional; an alert without one compares as empty text and fails here instead
    // of being dereferenced.
    EXPECT_EQ(alert->message().value_or(""), photos::PhotoLibraryService::kNotAvailable);
    EXPECT_TRUE(driver->answerAlert("OK"));
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(changes, 0);
}

TEST_F(BackgroundControllerTest, PreferencesOpenTheChooser) {
    auto settings = SystemSettings::instance();
    show(settings);
    // The row is addressed by its position, so rearranging the preferences table means changing
    // these numbers.
    ASSERT_TRUE(driver->tapRow(5, 1));
    EXPECT_TRUE(std::dynamic_pointer_cast<OtherBackgroundController>(nav->topViewController()));
}
