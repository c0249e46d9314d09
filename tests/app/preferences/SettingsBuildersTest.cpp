// The rows the settings table offers its subclasses beyond this product's own: the editor's
// automatic backups, and the maker's other applications with the hand-over to its receiving
// application. A settings screen of the test's own shows them as a subclass would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "Common/Utils/settings/EditorBakSettings.h"
#include "PreferencesScreens.h"
#include "app/preferences/SystemSettingsController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/Switch.h"

using namespace platform;
using namespace platform::ui;
namespace fs = std::filesystem;

namespace {

struct EditorAndApps : SystemSettingsController {
    bool showApps = true;
    void loadPreferences() override {
        preferences_.clear();
        loadEditorPreferences();
        loadSoftInfos();
    }
    bool isLoadSoftInfos() const override { return showApps; }
};

struct SettingsBuilders : PreferencesScreens {
    void TearDown() override {
        Bundle::setResourceRoot(Bundle::defaultResourceRoot());
        Application::shared().reset();
        PreferencesScreens::TearDown();
    }
    // The resources with the maker's details of the "AppInfo" table replaced by `entries`, in a
    // folder of their own: a bundle is read once per folder, so a folder used again (by an earlier
    // call, or an earlier test of this process) would still answer with the tables it had then.
    void makerDetails(const std::string& entries) {
        static int made = 0;
        const fs::path root =
            fs::path(testing::TempDir()) / ("pz-appinfo-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        fs::remove_all(root);
        fs::copy(Bundle::defaultResourceRoot(), root, fs::copy_options::recursive);
        std::ofstream(root / "FileBundle" / "en.lproj" / "AppInfo.strings", std::ios::trunc) << entries;
        Bundle::setResourceRoot(root);
        made_.push_back(root);
    }
    ~SettingsBuilders() override {
        for (const auto& root : made_) fs::remove_all(root);
    }
    std::shared_ptr<EditorAndApps> open() {
        auto screen = std::make_shared<EditorAndApps>();
        show(screen);
        return screen;
    }
    std::vector<fs::path> made_;
};

}  // namespace

TEST_F(SettingsBuilders, TheEditorRowShowsAndStoresTheBackupSwitch) {
    auto screen = open();
    EXPECT_EQ(rows(*screen->tableView()), (std::vector<std::string>{"# Text Editor", "Back Up Before Saving"}));
    auto cell = screen->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    auto sw = std::dynamic_pointer_cast<Switch>(cell->accessoryView());
    ASSERT_TRUE(sw);
    EXPECT_TRUE(sw->isOn()) << "backups are on until switched off";
    ASSERT_TRUE(driver->tapView(sw));
    EXPECT_FALSE(EditorBakSettings::getSystemEditorAutoBak());
    screen->updateSystemSettings();
    sw = std::dynamic_pointer_cast<Switch>(screen->tableView()->cellForRowAtIndexPath({0, 0})->accessoryView());
    ASSERT_TRUE(sw);
    EXPECT_FALSE(sw->isOn()) << "the rebuilt row shows what was stored";
    ASSERT_TRUE(driver->tapView(sw));
    EXPECT_TRUE(EditorBakSettings::getSystemEditorAutoBak());
}

TEST_F(SettingsBuilders, TheOtherApplicationsOpenTheirStorePages) {
    makerDetails(
        "\"OtherAppNames\" = \"Notes, Maps\";\n"
        "\"OtherAppLinks\" = \"itms-apps://notes, itms-apps://maps\";\n"
        "\"Notes\" = \"Quick Notes\";\n\"Notes Description\" = \"Write things down\";\n"
        "\"Maps\" = \"Trail Maps\";\n\"Maps Description\" = \"Find the way\";\n"
        "\"ReceiverAppScheme\" = \"quicknotes\";\n");
    auto screen = open();
    EXPECT_EQ(rows(*screen->tableView()),
              (std::vector<std::string>{"# Text Editor", "Back Up Before Saving", "# More Apps",
                                        "Quick Notes | Write things down", "Trail Maps | Find the way"}));
    EXPECT_EQ(screen->softArrays(), (std::vector<std::string>{"itms-apps://notes", "itms-apps://maps"}));
    ASSERT_TRUE(driver->tapRowWithText("Trail Maps"));
    EXPECT_EQ(Application::shared().openedURLs(), std::vector<std::string>{"itms-apps://maps"});

    // The receiving application opens only when the device can open it.
    EXPECT_FALSE(screen->openReceiverApp("a note & more"));
    EXPECT_EQ(Application::shared().openedURLs().size(), 1u);
    Application::shared().setOpenableSchemes({"quicknotes"});
    EXPECT_TRUE(screen->openReceiverApp("a note & more"));
    EXPECT_EQ(Application::shared().openedURLs().back(), "quicknotes://a%20note%20%26%20more");
}

TEST_F(SettingsBuilders, NoApplicationRowsWhenTheListsDoNotPairUpOrWhenNotWanted) {
    makerDetails("\"OtherAppNames\" = \"Notes, Maps\";\n\"OtherAppLinks\" = \"itms-apps://notes\";\n");
    auto screen = open();
    EXPECT_EQ(rows(*screen->tableView()), (std::vector<std::string>{"# Text Editor", "Back Up Before Saving"}));
    EXPECT_TRUE(screen->softArrays().empty());
    EXPECT_FALSE(screen->openReceiverApp("x")) << "no receiving application named";

    makerDetails("\"OtherAppNames\" = \"Notes\";\n\"OtherAppLinks\" = \"itms-apps://notes\";\n");
    auto quiet = std::make_shared<EditorAndApps>();
    quiet->showApps = false;
    show(quiet);
    EXPECT_EQ(rows(*quiet->tableView()).size(), 2u);
}
