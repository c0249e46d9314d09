// PlayBackgroundControllerTest.cpp — the player-background chooser stores a picked picture twice
// under the first free number, clears stray files, deletes rows with their files, and tells when
// the list goes from empty to not empty and back; entries that name no file of the folder delete
// nothing.
#include "media/PlayBackgroundController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/BackgroundSettings.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/settings/SettingsStore.h"
#include "UITestEnvironment.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

namespace fs = std::filesystem;

namespace {

// The chooser runs in a real window, and each action is judged by three results: the list in the
// settings, the files in the folder and the number of change notifications. Pictures come in
// through saveImage and go out by a swipe on their row. Row 0 is the transparency row, so pictures
// start at row 1. A test that writes the list into the settings itself must call getPictures
// afterwards, so that the screen works from the new list.
class PlayBackgroundTest : public UITestEnvironment {
protected:
    // The screen size is fixed before the chooser is made, because stored pictures are fitted to
    // it. The observer is added before the chooser too, so no change goes uncounted.
    void SetUp() override {
        UITestEnvironment::SetUp();
        platform::Device::setScreenSize({320, 480});
        token = platform::NotificationCenter::defaultCenter().addObserver(
            PlayBackgroundController::kChangeNotification, [this](const platform::Notification&) { ++changes; });
        screen = PlayBackgroundController::instance();
        window = platform::ui::Window::create();
        window->setRootViewController(platform::ui::NavigationController::create(screen));
        window->makeKeyAndVisible();
        driver = platform::ui::Driver(window);
        driver.pump();
        folder = FileOpertion::GetPlayBackgroundDirectory();
    }
    // The observer captures this fixture and the notification center is shared, so it has to be
    // removed before the fixture is destroyed.
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        UITestEnvironment::TearDown();
    }
    std::string file(const std::string& name) const { return folder + "/" + name; }
    std::vector<std::string> listed() const {
        // A list that was never stored and an empty one both read as empty here.
        return BackgroundSettings::getPlayBackgroundArray().value_or(std::vector<std::string>{});
    }

    std::shared_ptr<PlayBackgroundController> screen;
    std::shared_ptr<platform::ui::Window> window;
    platform::ui::Driver driver;
    std::string folder;
    uint64_t token = 0;
    // Counts the moves between an empty and a filled list, not the pictures added or deleted.
    int changes = 0;
};

}  // namespace

TEST_F(PlayBackgroundTest, APickedPictureIsStoredTwiceUnderTheFirstFreeNumber) {
    screen->saveImage(platform::Image::filled(640, 960, platform::Color::redColor()));  // larger than the screen
    EXPECT_EQ(listed(), std::vector<std::string>{"Default1.png"});
    EXPECT_EQ(changes, 1);
    auto portrait = platform::Image::pixelSizeOfFile(file("Default1.png"));
    auto landscape = platform::Image::pixelSizeOfFile(file("Landscape-Default1.png"));
    ASSERT_TRUE(portrait && landscape);
    EXPECT_EQ(*portrait, (platform::Size{320, 480}));
    // The second file is for the turned screen: the same 640x960 picture ends up exactly 480x320,
    // although its shape is 2:3 and not 3:2.
    EXPECT_EQ(*landscape, (platform::Size{480, 320}));
    std::ifstream in(file("Default1.png"), std::ios::binary);
    char magic[2] = {};
    in.read(magic, 2);
    // The cast matters: where char is signed, this byte reads as -1 and would not equal 0xFF.
    EXPECT_EQ(uint8_t(magic[0]), 0xFF) << "JPEG data whatever the name says";
    EXPECT_EQ(uint8_t(magic[1]), 0xD8);

    // At 20x10 the picture is below the screen size in both directions and is not enlarged.
    screen->saveImage(platform::Image::filled(20, 10, platform::Color::whiteColor()));  // smaller: as it is
    EXPECT_EQ(listed(), (std::vector<std::string>{"Default1.png", "Default2.png"}));
    EXPECT_EQ(changes, 1) << "told only when the list stops being empty";
    EXPECT_EQ(*platform::Image::pixelSizeOfFile(file("Landscape-Default2.png")), (platform::Size{20, 10}));
    EXPECT_NE(driver.dumpScreen().find("Default2.png"), std::string::npos) << driver.dumpScreen();

    // Default1 forgotten by the list: a stray, deleted when the next picture comes; that one takes
    // the first free number after the files that were there.
    SettingsStore::set(BackgroundSettings::kPlayBackgroundKey,
                       platform::Value(platform::Value::Array{platform::Value("Default2.png")}));
    screen->getPictures();
    // The files of 1 and 2 are still there when the number is chosen, so the new picture becomes
    // 3, although the same call deletes the stray files of 1.
    screen->saveImage(platform::Image::filled(20, 10, platform::Color::blackColor()));
    EXPECT_FALSE(fs::exists(file("Default1.png")));
    EXPECT_FALSE(fs::exists(file("Landscape-Default1.png")));
    EXPECT_TRUE(fs::exists(file("Default2.png")));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Default2.png", "Default3.png"}));
}

TEST_F(PlayBackgroundTest, DeletingRowsDeletesTheirFilesOnlyAndTellsWhenNoneAreLeft) {
    screen->saveImage(platform::Image::filled(20, 10, platform::Color::redColor()));
    screen->saveImage(platform::Image::filled(20, 10, platform::Color::redColor()));
    ASSERT_EQ(changes, 1);
    // Deleting the first picture moves Default2 up to row 1, so the same swipe further down
    // deletes that one.
    ASSERT_TRUE(driver.swipeToDelete(0, 1)) << driver.dumpScreen();
    EXPECT_EQ(listed(), std::vector<std::string>{"Default2.png"});
    EXPECT_FALSE(fs::exists(file("Default1.png")));
    EXPECT_FALSE(fs::exists(file("Landscape-Default1.png")));
    // One picture is left, so there is nothing to tell yet.
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(driver.swipeToDelete(0, 1)) << driver.dumpScreen();
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(changes, 2) << "the last picture went";
    EXPECT_FALSE(driver.swipeToDelete(0, 0)) << "the transparency row stays";

    // Entries that are no file name of the folder: their rows go, nothing is deleted.
    const std::string docs = FileUtil::documentDirectory();
    fs::create_directories(docs);
    std::ofstream(docs + "/keep.txt") << "x";
    // Joined to the folder, an empty entry names the folder itself and ".." its parent. This file
    // and the one in the documents directory would show it if such a path were deleted.
    std::ofstream(file("keep.png")) << "x";
    SettingsStore::set(
        BackgroundSettings::kPlayBackgroundKey,
        platform::Value(platform::Value::Array{platform::Value(""), platform::Value(".."), platform::Value("../..")}));
    screen->getPictures();
    // The table must have rows for the three new entries before they can be swiped.
    screen->tableView()->reloadData();
    // The rows below move up after each deletion, so row 1 is the right one all three times.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(driver.swipeToDelete(0, 1)) << driver.dumpScreen();
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(fs::exists(docs + "/keep.txt"));
    EXPECT_TRUE(fs::exists(file("keep.png")));
}
