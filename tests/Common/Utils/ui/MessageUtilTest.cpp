// MessageUtilTest.cpp — the alerts: queued plain messages, questions with tags, text entry.
#include <gtest/gtest.h>

#include <thread>

#include "Common/Utils/services/SoftUtil.h"
#include "Common/Utils/ui/MessageUtil.h"
#include "UITestEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/AlertRegistry.h"

using namespace platform::ui;

namespace {
// Looks the key up when the test runs, so the expectations compare with the bundle's own text and
// not with fixed wording.
std::string text(const std::string& key) { return platform::Bundle::named("FileBundle")->localizedStringForKey(key); }
using MessageUtilTest = UITestEnvironment;
// Keeps each answer as a pair of alert tag and button index, in the order they arrive.
struct Dispatcher : AlertViewDelegate {
    std::vector<std::pair<int64_t, int64_t>> answers;
    void alertViewClickedButtonAtIndex(AlertController& a, int64_t i) override { answers.emplace_back(a.tag(), i); }
};
}  // namespace

TEST_F(MessageUtilTest, AlertMsgFromAWorkerShowsOnceAfterTheCallerReturned) {
    std::thread worker([] { MessageUtil::alertMsg("Done"); });
    // Joined before the main loop runs, so the count of 0 below proves that the call returned
    // without waiting for the alert to show.
    worker.join();
    EXPECT_EQ(AlertRegistry::shared().count(), 0u) << "queued, not shown on the caller's thread";
    Driver d;
    // Nothing appears until the main loop runs, so it is driven until the alert is registered, and
    // pumped once more before asking whether it is shown.
    ASSERT_TRUE(d.runUntil([] { return AlertRegistry::shared().count() > 0; }));
    d.pump();
    EXPECT_EQ(AlertRegistry::shared().shownCount(), 1u);
    auto a = d.topAlert();
    EXPECT_EQ(a->title(), SoftUtil::title());
    EXPECT_EQ(a->message(), "Done");
    EXPECT_EQ(a->numberOfButtons(), 1);
    EXPECT_EQ(a->buttonTitleAtIndex(0), text("OK"));
    // The first alert has not been answered, so the count goes from 1 to 2 once the loop has been
    // pumped.
    MessageUtil::alertMsg("On main");
    EXPECT_EQ(AlertRegistry::shared().count(), 1u) << "queued even on the main thread";
    d.pump();
    EXPECT_EQ(AlertRegistry::shared().count(), 2u);
}

TEST_F(MessageUtilTest, QuestionsAnswerTheDispatcherByTagCancelFirst) {
    auto dispatcher = std::make_shared<Dispatcher>();
    // With a delegate and a tag the text becomes the alert's title; in the plain alert it is the
    // message below the program's title.
    MessageUtil::alertMsg("Delete?", dispatcher, 77);
    Driver d;
    d.pump();
    auto a = d.topAlert();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->title(), "Delete?");
    EXPECT_EQ(a->buttonTitleAtIndex(0), text("Cancel"));
    EXPECT_EQ(a->cancelButtonIndex(), 0);
    EXPECT_EQ(a->buttonTitleAtIndex(1), text("OK"));
    // Index 1 is OK because Cancel takes index 0. The dispatcher must then hold the single pair
    // {77, 1}.
    d.answerAlert(1);
    EXPECT_EQ(dispatcher->answers, (std::vector<std::pair<int64_t, int64_t>>{{77, 1}}));
}

TEST_F(MessageUtilTest, TextEntryAlerts) {
    auto dispatcher = std::make_shared<Dispatcher>();
    // The title is a key that gets translated, while the placeholder is used as given. The 9
    // becomes the tag of the text field.
    auto a = MessageUtil::alertWithTextWithTag(5, 9, "NewFolder", std::nullopt, dispatcher, "Name", "");
    EXPECT_EQ(a->title(), text("NewFolder"));
    EXPECT_FALSE(a->message().has_value()) << "no message key, no message";
    // This overload builds nothing: it takes an existing alert and returns its text field.
    auto field = MessageUtil::alertWithTextWithTag(*a);
    EXPECT_EQ(field->tag(), 9);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->placeholder(), "Name");
    EXPECT_EQ(field->clearButtonMode(), TextFieldViewMode::WhileEditing);
    EXPECT_TRUE(field->isFirstResponder());

    auto zip = MessageUtil::alertZipNameWithPassword(dispatcher, 6, "photos.zip");
    // The file name fills the first field and is read back as the user name; the second field is
    // the password and hides its text.
    EXPECT_EQ(zip->message(), text("Zip"));
    EXPECT_EQ(MessageUtil::alertUserNameValue(*zip), "photos.zip");
    EXPECT_TRUE(zip->textFieldAtIndex(1)->isSecureTextEntry());
    EXPECT_EQ(zip->textFieldAtIndex(1)->placeholder(), text("Password"));
    Driver d;
    // Typed through the driver and not set on the field, so the password is read back from what a
    // user would have entered.
    d.typeIntoAlert(1, "s3cret");
    EXPECT_EQ(MessageUtil::alertPasswordValue(*zip), "s3cret");

    auto login = MessageUtil::alertUserNameAndPassword(dispatcher, 8, "bob");
    EXPECT_EQ(login->message(), text("Authentication"));
    EXPECT_EQ(login->textFieldAtIndex(0)->placeholder(), text("Username"));
    EXPECT_EQ(MessageUtil::alertUserNameValue(*login), "bob");
    EXPECT_EQ(MessageUtil::alertPasswordTag(), 18889);
}

TEST_F(MessageUtilTest, PhotoLibraryHelpNamesTheSettingsPathOfTheSystem) {
    // The settings path depends on the system version: 9.3 leads through Privacy to Photos, 5.1
    // through Settings to LocationServices. Where the change lies between them is not fixed here.
    const std::pair<const char*, std::string> cases[] = {
        {"9.3", text("Privacy") + " --> " + text("Photos")},
        {"5.1", text("Settings") + " --> " + text("LocationServices")}};
    for (auto [version, path] : cases) {
        platform::Device::setSystemVersion(version);
        MessageUtil::alertMsgForPhotoLibrary();
        platform::RunLoop::main().pump();
        auto a = AlertRegistry::shared().top();
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->title().has_value());
        // The path must begin a new line and end with the program's title, so a path that is
        // merely contained in a longer one does not pass.
        EXPECT_NE(a->message()->find("\r" + path + " --> " + SoftUtil::title()), std::string::npos) << *a->message();
        // Cleared so that the second round cannot pass on the alert of the first.
        AlertRegistry::shared().reset();
    }
}
