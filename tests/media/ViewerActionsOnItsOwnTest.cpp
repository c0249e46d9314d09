// ViewerActionsOnItsOwnTest.cpp — the picture viewer's actions on their own, in front of a stand-in
// screen that says which entry is on screen, records what the actions ask of it and runs their
// jobs; the sheets are answered and the picker and the mail found on screen as a user meets them.
#include <gtest/gtest.h>

#include "AlertAnswers.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "DocumentsScreenTest.h"
#include "MediaFixtures.h"
#include "PhotoLibraryServiceGone.h"
#include "TestTime.h"
#include "media/ViewerActions.h"
#include "platform/contacts/PeoplePickerNavigationController.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/ui/PhotoLibraryAlerts.h"

using namespace platform::ui;

namespace {

// Tells the actions what is on screen through plain fields that a test sets, and keeps what they
// ask for in vectors that it reads afterwards. No field follows from another: a test that sets
// `entry` to a library asset or a video must set `deviceLibrary` or `video` to match.
struct ActionsStandInScreen : ViewerActions::Screen {
    std::shared_ptr<void> owner() override { return alive; }
    std::shared_ptr<ViewController> presenter() override { return over; }
    ScreenJobs& jobs() override { return screenJobs; }
    std::optional<ImageViewerItem> entryOnScreen() const override { return entry; }
    bool isVideoOnScreen() const override { return video; }
    bool showsPictureOnScreen() const override { return picture; }
    // With no entry there is no file; otherwise the path is the entry's own, so it changes as soon
    // as a test changes `entry`.
    std::optional<std::string> fileOnScreen() const override {
        return entry ? std::optional(entry->filepath) : std::nullopt;
    }
    bool isShowRunning() const override { return showRunning; }
    bool isDeviceLibrary() const override { return deviceLibrary; }
    std::shared_ptr<BarButtonItem> toolItem(int64_t) const override { return nullptr; }
    void showBars() override {}
    // Keeps the whole sequence and not just the last state, so {true, false} shows that the
    // overlay came up once and went away once.
    void showBusy(bool busy) override { busyChanges.push_back(busy); }
    void showFailure(const std::string& text) override { failures.push_back(text); }
    // Records the entry but leaves `entry` as it is, so a test can ask for the same deletion
    // again.
    void unlist(const ImageViewerItem& gone) override { unlisted.push_back(gone); }

    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::shared_ptr<ViewController> over = std::make_shared<ViewController>();
    std::optional<ImageViewerItem> entry;
    bool video = false;
    bool picture = true;
    bool showRunning = false;
    bool deviceLibrary = false;
    std::vector<bool> busyChanges;
    std::vector<std::string> failures;
    std::vector<ImageViewerItem> unlisted;
    ScreenJobs screenJobs{"ActionsStandInScreen", ScreenJob::Replaced::StillRun};  // last: its jobs are cancelled first
};

class ViewerActionsOnItsOwn : public DocumentsScreenTest {
protected:
    void SetUp() override {
        DocumentsScreenTest::SetUp();
        platform::mail::MailComposeViewController::setCanSendMail(true);
        // The library's deletion question is put in an alert, as the program with a console puts it.
        platform::photos::PhotoLibrary::setQuestions(std::make_shared<platform::photos::PhotoLibraryAlerts>());
        mount(screen.over);
    }
    void TearDown() override {
        // The stand-in's jobs end before it goes (a screen's frame would not wait for them).
        screen.screenJobs.cancel();
        // cancel() alone does not mean that a running job has ended, so the loop runs until none
        // is left. This comes before the base class's TearDown, while the driver can still run the
        // loop.
        EXPECT_TRUE(driver.runUntil([&] { return !screen.screenJobs.hasRunningJobs(); }, testSeconds(30)));
        DocumentsScreenTest::TearDown();
        // The questions object is set for the library as a whole and not for this fixture, so it
        // is taken out again or the next test would inherit it.
        platform::photos::PhotoLibrary::setQuestions(nullptr);
    }
    // A small picture at Documents/`name`, as an entry.
    ImageViewerItem picture(const std::string& name) {
        // EXPECT and not ASSERT: gtest's ASSERT returns without a value, which a function that
        // returns an entry cannot do.
        EXPECT_TRUE(fixtures::writeQuadrantPicture(path(name), 64, 48));
        return ImageViewerItem::file(path(name));
    }
    // A picture saved into the device's library, on screen as the library's entry.
    void showLibraryEntry(const std::string& name) {
        // An ASSERT that fails here leaves just this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        auto lib = platform::photos::PhotoLibrary::shared();
        ASSERT_TRUE(lib);
        lib->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
        picture(name);
        auto assets = UPickPhotoUtil::addAssetToGroupWithURL(path(name), nullptr);
        ASSERT_TRUE(assets && assets->size() == 1);
        // Kept beside the entry so that a test can look the asset up in the library by its
        // identifier later on.
        libraryAsset = assets->front();
        screen.entry = ImageViewerItem::libraryAsset(libraryAsset);
        screen.deviceLibrary = true;
    }
    std::vector<std::string> sheetButtons() const { return topAlertButtons(driver); }
    bool answer(const std::string& button) { return answerTopAlert(driver, button); }

    ActionsStandInScreen screen;
    // Declared after `screen`, which it is built on: members are destroyed in reverse order, so
    // the actions go before the screen they refer to.
    ViewerActions actions{screen};
    platform::photos::Asset libraryAsset;  // what showLibraryEntry saved
};

}  // namespace

TEST_F(ViewerActionsOnItsOwn, TheSheetsOfferWhatSuitsTheEntryAndNoneOpensDuringAShow) {
    struct Case {
        const char* what;
        bool video, picture, showRunning;
        std::vector<std::string> buttons;
    };
    // The second row differs from the first in `picture` alone, and that takes "Sharing" away. An
    // empty list means that no sheet comes up.
    const Case cases[] = {
        {"a picture on screen", false, true, false, {"Email Photo", "Assign to Contact", "Print", "Sharing", "Cancel"}},
        {"a picture not read yet", false, false, false, {"Email Photo", "Assign to Contact", "Print", "Cancel"}},
        {"a video", true, true, false, {"Email Video", "Sharing", "Cancel"}},
        {"during a slide show", false, true, true, {}},
    };
    screen.entry = picture("a.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen.video = c.video;
        screen.picture = c.picture;
        screen.showRunning = c.showRunning;
        actions.showSheet();
        EXPECT_EQ(sheetButtons(), c.buttons);
        // The sheet is answered before the deletion is asked for, since sheetButtons() reads the
        // alert on top and would otherwise find the sheet again.
        if (!c.buttons.empty()) {
            EXPECT_EQ(actions.sheet()->tag(), ViewerActions::kActionSheetTag);
            ASSERT_TRUE(answer("Cancel"));
        }
        actions.confirmDelete();
        // The confirmation depends on the show alone: pictures, read or not, and videos get the
        // same two buttons.
        const std::vector<std::string> confirmation =
            c.showRunning ? std::vector<std::string>{} : std::vector<std::string>{"OK", "Cancel"};
        EXPECT_EQ(sheetButtons(), confirmation);
        if (!c.showRunning) {
            ASSERT_TRUE(answer("Cancel"));
        }
    }
    EXPECT_TRUE(std::filesystem::exists(path("a.png"))) << "Cancel deletes nothing";
    EXPECT_TRUE(screen.unlisted.empty());
}

TEST_F(ViewerActionsOnItsOwn, DeleteTakesTheEntryOfTheTrashTapWhileItsScreenLives) {
    struct Case {
        const char* what;
        bool screenGone;
    };
    const Case cases[] = {{"the screen stays", false}, {"the screen has gone", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The second case needs a fresh start: the first one has left an entry in `unlisted` and
        // deleted first.png, which picture() writes again below.
        screen.alive = std::make_shared<int>(0);
        screen.unlisted.clear();
        auto first = picture("first.png");
        auto second = picture("second.png");
        screen.entry = first;
        actions.confirmDelete();
        screen.entry = second;  // the user pages on before answering
        // The screen goes after the question is up and before OK, so the check for a living owner
        // has to come with the answer and not with the tap.
        if (c.screenGone) screen.alive.reset();
        ASSERT_TRUE(answer("OK"));
        // One comparison serves both cases: with the screen there the file must be gone (false ==
        // false), and with the screen gone it must still exist (true == true).
        EXPECT_EQ(std::filesystem::exists(first.filepath), c.screenGone);
        EXPECT_TRUE(std::filesystem::exists(second.filepath));
        if (c.screenGone) {
            EXPECT_TRUE(screen.unlisted.empty());
        } else {
            ASSERT_EQ(screen.unlisted.size(), 1u);
            EXPECT_TRUE(screen.unlisted[0].isSameEntry(first));
        }
        EXPECT_TRUE(screen.failures.empty());
    }
}

TEST_F(ViewerActionsOnItsOwn, ALibraryEntryIsDeletedOnlyWhenTheLibraryAgreesAndTheOverlayGoesEitherWay) {
    ASSERT_NO_FATAL_FAILURE(showLibraryEntry("lib.png"));
    // The refusal comes first because it leaves the asset in the library for the second round; the
    // other way round there would be nothing left to refuse.
    const std::pair<const char*, bool> answers[] = {{"Don't Allow", false}, {"Delete", true}};
    for (const auto& [button, deleted] : answers) {
        SCOPED_TRACE(button);
        screen.busyChanges.clear();
        screen.failures.clear();
        actions.confirmDelete();
        ASSERT_TRUE(answer("OK"));
        // Two questions follow each other: the actions' own OK, then the library's, which comes up
        // later. The tag tells the library's alert from the one just answered.
        ASSERT_TRUE(driver.runUntil(
            [&] {
                auto a = driver.topAlert();
                return a && a->tag() == platform::photos::PhotoLibrary::kDeleteConfirmationTag;
            },
            10))
            << driver.dumpScreen();
        ASSERT_TRUE(answer(button));
        // Two changes mean that the overlay has come and gone, so the deletion has finished,
        // whichever way it was answered.
        ASSERT_TRUE(driver.runUntil([&] { return screen.busyChanges.size() == 2; }, 10));
        EXPECT_EQ(screen.busyChanges, (std::vector<bool>{true, false}));
        // `unlisted` is not cleared between the rounds: it is still empty after the refusal and
        // holds one entry after the deletion.
        EXPECT_EQ(screen.unlisted.size(), deleted ? 1u : 0u);
        EXPECT_EQ(screen.failures,
                  deleted ? std::vector<std::string>{} : std::vector<std::string>{"lib.png was not deleted."});
    }
}

TEST_F(ViewerActionsOnItsOwn, WithoutThePhotoLibraryALibraryEntryIsNotDeletedAndTheScreenSaysSo) {
    ASSERT_NO_FATAL_FAILURE(showLibraryEntry("lib.png"));
    {
        // The service is away for this block alone. It has to be back by the end of the test,
        // where the library is asked whether the asset is still there.
        PhotoLibraryServiceGone gone;
        actions.confirmDelete();
        ASSERT_TRUE(answer("OK"));
    }
    EXPECT_EQ(screen.failures, (std::vector<std::string>{platform::photos::PhotoLibraryService::kNotAvailable}));
    EXPECT_TRUE(screen.busyChanges.empty()) << "no deletion was started";
    EXPECT_FALSE(driver.topAlert()) << "nothing is asked";
    EXPECT_TRUE(screen.unlisted.empty());
    EXPECT_TRUE(platform::photos::PhotoLibrary::shared()
                    ->fetchAssetsWithLocalIdentifiers({libraryAsset.localIdentifier})
                    .size() == 1)
        << "the item is still in the library";
}

TEST_F(ViewerActionsOnItsOwn, ThePersonPickerAndTheMailShowOverTheScreen) {
    screen.entry = picture("m.png");
    actions.showSheet();
    ASSERT_TRUE(answer("Assign to Contact"));
    driver.advance(1);
    auto picker = std::dynamic_pointer_cast<platform::contacts::PeoplePickerNavigationController>(
        screen.over->presentedViewController());
    ASSERT_TRUE(picker) << driver.dumpScreen();
    // The test makes the picker's cancel call itself instead of tapping a button, so what is
    // checked is that the actions close the picker on that call.
    actions.peoplePickerDidCancel(*picker);
    driver.advance(1);
    EXPECT_FALSE(screen.over->presentedViewController()) << "the picker closes";

    actions.showSheet();
    ASSERT_TRUE(answer("Email Photo"));
    // The mail is made while the overlay shows and comes up some time after the answer, so the
    // loop runs until the composer is presented.
    ASSERT_TRUE(driver.runUntil(
        [&] {
            return bool(std::dynamic_pointer_cast<platform::mail::MailComposeViewController>(
                screen.over->presentedViewController()));
        },
        10))
        << driver.dumpScreen();
    // The list has not been cleared since the test began, so this also shows that the cancelled
    // picker put up no overlay.
    EXPECT_EQ(screen.busyChanges, (std::vector<bool>{true, false})) << "the overlay shows while the mail is made";
    ASSERT_TRUE(actions.email());
    ASSERT_TRUE(driver.tapBarItem("Send")) << driver.dumpScreen();
    driver.advance(1);
}
