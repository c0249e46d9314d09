// PasswordGateTest.cpp — the password gate on its own, in front of a stand-in screen that records
// what the gate hands it; its prompts are real alerts, answered through the driver as a finger
// answers them.
#include <memory>
#include <string>
#include <vector>

#include "Common/Utils/resources/BundleUtil.h"
#include "DocumentsScreenTest.h"
#include "browser/PasswordGate.h"

using namespace platform::ui;

namespace {

// The screen the gate stands in front of: each prompt is an alert titled with the item's path whose
// buttons hand their answer to the gate.
struct GatedScreen : PasswordGate::Screen, AlertViewDelegate, std::enable_shared_from_this<GatedScreen> {
    std::shared_ptr<AlertController> askPassword(int64_t tag, const std::string& path) override {
        auto prompt = AlertController::create(AlertStyle::Alert, path, std::nullopt);
        prompt->setTag(tag);
        prompt->setDelegate(std::weak_ptr<AlertViewDelegate>(shared_from_this()));
        prompt->addButton("Cancel", AlertActionStyle::Cancel);
        prompt->addButton("OK");
        prompt->setAlertViewStyle(AlertViewStyle::SecureTextInput);
        prompt->show();
        asked.push_back(path);
        return prompt;
    }
    void setLockedItems(std::vector<std::string> locked) override { lockedLeft = std::move(locked); }
    void setActionItems(std::vector<std::string> items) override { actionItems = std::move(items); }
    void gateRefused() override { ++refusals; }
    void alertViewClickedButtonAtIndex(AlertController& alert, int64_t index) override { gate.answer(alert, index); }

    PasswordGate gate{*this};
    std::vector<std::string> asked, lockedLeft, actionItems;
    int refusals = 0;
};

class PasswordGateTest : public DocumentsScreenTest {
protected:
    void SetUp() override {
        DocumentsScreenTest::SetUp();
        for (const char* name : {"a.txt", "b.txt", "open.txt"}) write(name);
        lock("a.txt", "pa");
        lock("b.txt", "pb");
        screen = std::make_shared<GatedScreen>();
    }
    // Opens the gate of `tag` on every fixture item, its action counting its runs and their items.
    void openOnAll(int64_t tag, std::vector<std::vector<std::string>>& runs) {
        screen->gate.open(tag, {path("a.txt"), path("open.txt"), path("b.txt")}, {path("a.txt"), path("b.txt")},
                          [this, &runs] { runs.push_back(screen->actionItems); });
    }
    // Types `password` into the prompt on screen and presses OK; "" presses Cancel.
    bool answer(const std::string& password) {
        if (!password.empty() && !driver.typeIntoAlert(0, password)) return false;
        const bool answered = driver.answerAlert(password.empty() ? "Cancel" : "OK");
        driver.pump();  // a wrong password's message is queued for the main loop
        return answered;
    }
    std::string promptTitle() const { return driver.topAlert() ? driver.topAlert()->title().value_or("") : ""; }

    std::shared_ptr<GatedScreen> screen;
};

}  // namespace

TEST_F(PasswordGateTest, AsksEachLockedItemInTurnAndRunsTheActionOnceOnItsItems) {
    struct Case {
        const char* what;
        std::vector<std::string> answers;  // a password, or "" for Cancel
        bool runs;
    };
    const Case cases[] = {
        {"both right", {"pa", "pb"}, true},
        {"the second wrong", {"pa", "bad"}, false},
        {"the first cancelled", {""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlertRegistry::shared().reset();
        screen = std::make_shared<GatedScreen>();
        std::vector<std::vector<std::string>> runs;
        openOnAll(7, runs);
        const char* order[] = {"a.txt", "b.txt"};
        for (size_t i = 0; i < c.answers.size(); ++i) {
            ASSERT_TRUE(screen->gate.isOpen());
            EXPECT_EQ(screen->gate.tag(), 7);
            EXPECT_EQ(promptTitle(), path(order[i])) << "one prompt at a time, in order";
            EXPECT_EQ(screen->lockedLeft.size(), 2 - i) << "the locked items still to ask";
            EXPECT_TRUE(runs.empty()) << "nothing runs before the last answer";
            ASSERT_TRUE(answer(c.answers[i]));
        }
        EXPECT_FALSE(screen->gate.isOpen());
        EXPECT_TRUE(screen->lockedLeft.empty());
        if (c.runs) {
            EXPECT_EQ(runs, (std::vector<std::vector<std::string>>{{path("a.txt"), path("open.txt"), path("b.txt")}}));
            EXPECT_EQ(screen->refusals, 0);
            EXPECT_FALSE(driver.topAlert());
            continue;
        }
        EXPECT_TRUE(runs.empty());
        EXPECT_EQ(screen->refusals, 1);
        if (c.answers.back().empty()) {
            EXPECT_FALSE(driver.topAlert()) << "a Cancel says nothing";
        } else {
            ASSERT_TRUE(driver.topAlert());
            EXPECT_EQ(driver.topAlert()->message().value_or(""),
                      "'b.txt' " + FileBundleLocalizedString("PasswordIsError"));
        }
    }
}

TEST_F(PasswordGateTest, WithNothingLockedTheActionRunsAtOnce) {
    int runs = 0;
    screen->gate.open(3, {path("open.txt")}, {}, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(screen->actionItems, std::vector<std::string>{path("open.txt")});
    EXPECT_TRUE(screen->asked.empty());
    EXPECT_FALSE(screen->gate.isOpen());
}

TEST_F(PasswordGateTest, ANewQuestionReplacesTheOpenOneWhosePromptThenCountsForNothing) {
    std::vector<std::vector<std::string>> first, second;
    openOnAll(1, first);
    auto stale = driver.topAlert();
    ASSERT_TRUE(stale);
    screen->gate.open(2, {path("b.txt")}, {path("b.txt")}, [&] { second.push_back(screen->actionItems); });
    EXPECT_FALSE(stale->isVisible()) << "the replaced question's prompt goes";
    EXPECT_EQ(screen->gate.tag(), 2);
    // A press that reaches the replaced prompt after all changes nothing.
    if (auto field = stale->textFieldAtIndex(0)) field->setText("pa");
    screen->gate.answer(*stale, 1);
    EXPECT_TRUE(screen->gate.isOpen());
    EXPECT_EQ(promptTitle(), path("b.txt"));
    ASSERT_TRUE(answer("pb"));
    EXPECT_TRUE(first.empty()) << "the replaced action never runs";
    EXPECT_EQ(second, (std::vector<std::vector<std::string>>{{path("b.txt")}}));
    // Forgetting the question leaves its action unrun.
    screen->gate.open(3, {path("a.txt")}, {path("a.txt")}, [&] { first.push_back({}); });
    screen->gate.close();
    EXPECT_FALSE(screen->gate.isOpen());
    EXPECT_TRUE(first.empty());
}
