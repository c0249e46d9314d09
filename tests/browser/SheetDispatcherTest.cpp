// SheetDispatcherTest.cpp — the dispatcher of a screen's sheets and alerts on its own: sheets and
// alerts are shown and answered through the driver as a finger answers them, and each answer goes
// where its tag says, once.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UITestEnvironment.h"
#include "browser/SheetDispatcher.h"
#include "platform/ui/Driver.h"

using namespace platform::ui;

namespace {

// What a screen does with its alerts' calls: both go to its dispatcher.
struct DispatchingScreen : AlertViewDelegate {
    void alertViewClickedButtonAtIndex(AlertController& alert, int64_t index) override {
        dispatcher.alertClicked(alert, index);
    }
    void alertViewDidDismissWithButtonIndex(AlertController& alert, int64_t index) override {
        dispatcher.sheetDismissed(alert, index);
    }
    SheetDispatcher dispatcher;
};

class SheetDispatcherTest : public UITestEnvironment {
protected:
    void SetUp() override {
        UITestEnvironment::SetUp();
        screen = std::make_shared<DispatchingScreen>();
        screen->dispatcher.onSheet(1, [this](const std::optional<std::string>& row, int64_t index) {
            heard.push_back("sheet 1: " + row.value_or("cancelled") + " at " + std::to_string(index));
        });
        screen->dispatcher.onAlert({2, 3}, [this](AlertController& alert, int64_t index) {
            heard.push_back("alert " + std::to_string(alert.tag()) + ": " + std::to_string(index));
        });
        screen->dispatcher.otherwise(
            [this](AlertController& sheet, int64_t index) {
                heard.push_back("other sheet " + std::to_string(sheet.tag()) + ": " + std::to_string(index));
            },
            [this](AlertController& alert, int64_t index) {
                heard.push_back("other alert " + std::to_string(alert.tag()) + ": " + std::to_string(index));
            });
    }
    // A sheet or an alert of `tag` with the rows "One", "Two" and "Cancel", shown.
    std::shared_ptr<AlertController> show(AlertStyle style, int64_t tag) {
        auto alert = AlertController::create(style, std::string("title"), std::nullopt);
        alert->setTag(tag);
        alert->setDelegate(std::weak_ptr<AlertViewDelegate>(screen));
        alert->addButton("One");
        alert->addButton("Two");
        alert->addButton("Cancel", AlertActionStyle::Cancel);
        alert->show();
        return alert;
    }

    std::shared_ptr<DispatchingScreen> screen;
    std::vector<std::string> heard;
    Driver driver;
};

}  // namespace

TEST_F(SheetDispatcherTest, EachAnswerGoesWhereItsTagSaysOnce) {
    struct Case {
        const char* what;
        AlertStyle style;
        int64_t tag;
        std::string press;  // a row, or "" to dismiss from code
        const char* heard;
    };
    const Case cases[] = {
        {"a sheet's row, once the sheet has gone", AlertStyle::ActionSheet, 1, "Two", "sheet 1: Two at 1"},
        {"a sheet's Cancel row", AlertStyle::ActionSheet, 1, "Cancel", "sheet 1: cancelled at 2"},
        {"a sheet dismissed from code", AlertStyle::ActionSheet, 1, "", "sheet 1: cancelled at -1"},
        {"a sheet of another tag", AlertStyle::ActionSheet, 9, "One", "other sheet 9: 0"},
        {"an alert's button, when pressed", AlertStyle::Alert, 3, "One", "alert 3: 0"},
        {"an alert's Cancel", AlertStyle::Alert, 2, "Cancel", "alert 2: 2"},
        {"an alert of another tag", AlertStyle::Alert, 1, "Two", "other alert 1: 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        auto alert = show(c.style, c.tag);
        if (c.press.empty()) alert->dismissWithClickedButtonIndex(-1, false);
        else ASSERT_TRUE(driver.answerAlert(c.press));
        EXPECT_FALSE(alert->isVisible());
        EXPECT_EQ(heard, std::vector<std::string>{c.heard});
    }
}
