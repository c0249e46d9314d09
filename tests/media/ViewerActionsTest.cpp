// ViewerActionsTest.cpp — the viewer's action sheet (mail and print of the picture on screen) and
// delete, from a folder and from the device photo library, bound to the entry the trash was
// tapped for.
#include "AlertAnswers.h"
#include "PrintAndWait.h"
#include "ViewerFixture.h"

#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "TestFiles.h"
#include "platform/contacts/ContactStore.h"
#include "platform/foundation/Container.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/ui/PhotoLibraryAlerts.h"
#include "platform/print/PrintInteractionController.h"
#include "platform/ui/controllers/AlertRegistry.h"

using namespace viewer_test;
using platform::mail::MailComposeViewController;
using platform::print::PrintInteractionController;

namespace {
// Runs the actions in the real viewer, reached through its toolbar, so the tests see what a
// deletion does to title, pages and navigation, and what mail and print leave on the device's
// disk.
class ViewerActionsTest : public ViewerTest {
public:
    void SetUp() override {
        ViewerTest::SetUp();
        MailComposeViewController::setCanSendMail(true);
        // The print controller is shared by the whole process, so it is reset before and after
        // each test; otherwise one test could find the print panel of another.
        PrintInteractionController::reset();
        // The library's deletion question is put in an alert, as the program with a console puts it.
        platform::photos::PhotoLibrary::setQuestions(std::make_shared<platform::photos::PhotoLibraryAlerts>());
    }
    void TearDown() override {
        PrintInteractionController::reset();
        ViewerTest::TearDown();
        // Taken out after the viewer has been torn down, so the library can still put its question
        // for as long as the viewer exists.
        platform::photos::PhotoLibrary::setQuestions(nullptr);
    }
    std::vector<std::string> sheetButtons() const { return topAlertButtons(driver); }
    bool answer(const std::string& button) { return answerTopAlert(driver, button); }
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception, and the caller's check of the size reports it. The order of the paths is not
    // defined.
    std::vector<fs::path> folder(const fs::path& dir) const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path());
        return out;
    }
};
}  // namespace

TEST_F(ViewerActionsTest, TheSheetOffersWhatSuitsTheEntry) {
    ASSERT_TRUE(fixtures::writeTestVideo(docs + "/clip.mp4", 64, 48, 5));
    auto items = files(pictures(1));
    items.push_back(ImageViewerItem::file(docs + "/clip.mp4"));
    open(items, 0);
    ASSERT_TRUE(tapTool(ImageViewScrollController::kActionTag));
    // "Sharing" is offered for a picture once it is on screen, so this list also needs the page to
    // have its picture by now.
    EXPECT_EQ(sheetButtons(),
              (std::vector<std::string>{"Email Photo", "Assign to Contact", "Print", "Sharing", "Cancel"}));
    ASSERT_TRUE(answer("Cancel"));
    ASSERT_TRUE(tapTool(ImageViewScrollController::kForwardTag));
    // The forward step has to be finished before the sheet is asked for, since its buttons follow
    // the entry on screen.
    settle();
    ASSERT_TRUE(tapTool(ImageViewScrollController::kActionTag));
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"Email Video", "Sharing", "Cancel"}));
    ASSERT_TRUE(answer("Cancel"));
}

TEST_F(ViewerActionsTest, MailAndPrintOfThePictureOnScreen) {
    auto paths = pictures(3);
    // Opens on the middle one of three, so that a mail or print of the first or last entry would
    // show up as the wrong name.
    open(files(paths), 1);
    ASSERT_TRUE(tapTool(ImageViewScrollController::kActionTag));
    ASSERT_TRUE(answer("Email Photo"));
    ASSERT_TRUE(driver.runUntil(
        [&] { return bool(std::dynamic_pointer_cast<MailComposeViewController>(nav->presentedViewController())); }, 10))
        << driver.dumpScreen();
    ASSERT_TRUE(driver.tapBarItem("Send")) << driver.dumpScreen();
    driver.advance(1);
    auto mails = folder(platform::Container::device() / "Outbox");
    // One file in the outbox means that one mail went out; its text is then searched for the name
    // of the attachment.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(fixtures::readText(mails[0]).find("p02.png"), std::string::npos) << "the picture on screen is attached";
    EXPECT_FALSE(viewer->isSearching()) << "the busy overlay is gone";

    ASSERT_TRUE(tapTool(ImageViewScrollController::kActionTag));
    ASSERT_TRUE(answer("Print"));
    auto pc = PrintInteractionController::sharedPrintController();
    ASSERT_TRUE(pc && pc->isPresented());
    auto job = printAndWait(*pc);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->output, platform::Container::device() / "Prints" / "p02.png");
    // The printed file must have the same content as the picture's own file, so a right name with
    // another picture's content would not pass.
    EXPECT_EQ(fixtures::readText(job->output), fixtures::readText(paths[1]));
}

TEST_F(ViewerActionsTest, DeletingFromAFolderClosesTheGap) {
    auto paths = pictures(4);
    // Starts on the last entry (index 3 of 4): once it is deleted no entry has that index, so the
    // viewer has to step back to index 2, shown as "3 of 3".
    open(files(paths), 3);
    ASSERT_TRUE(tapTool(ImageViewScrollController::kTrashTag));
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"OK", "Cancel"}));
    ASSERT_TRUE(answer("OK"));
    settle();
    EXPECT_FALSE(fs::exists(paths[3]));
    EXPECT_EQ(viewer->entries().count(), 3u);
    EXPECT_EQ(viewer->title(), "3 of 3 - p03.png") << "the last deleted, the one before it is shown";
    EXPECT_TRUE(page() && page()->hasPicture());

    // Two steps back lead from index 2 to index 0, for a deletion at the other end of the list.
    tapTool(ImageViewScrollController::kRewindTag);
    tapTool(ImageViewScrollController::kRewindTag);
    settle();
    ASSERT_TRUE(tapTool(ImageViewScrollController::kTrashTag));
    ASSERT_TRUE(answer("OK"));
    settle();
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_EQ(viewer->title(), "1 of 2 - p02.png") << "the first deleted, the new first is shown";
    auto shown = slots();
    // At index 0 of two entries the slots hold 0 and 1, and -1 for the place before the first
    // entry, where there is nothing to show.
    EXPECT_EQ(shown, (std::vector<int64_t>{0, 1, -1}));

    // Cancel keeps it.
    ASSERT_TRUE(tapTool(ImageViewScrollController::kTrashTag));
    ASSERT_TRUE(answer("Cancel"));
    EXPECT_TRUE(fs::exists(paths[1]));
    EXPECT_EQ(viewer->entries().count(), 2u);
}

TEST_F(ViewerActionsTest, DeleteIsBoundToTheEntryOfTheTrashTap) {
    auto paths = pictures(4);
    open(files(paths), 1);
    ASSERT_TRUE(tapTool(ImageViewScrollController::kTrashTag));
    // The user pages on before answering.
    viewer->paging().scrollView()->setContentOffset(viewer->paging().frameForPageAtIndex(2).origin);
    settle();
    // Makes sure that the page has really changed before OK is answered; otherwise the tapped
    // entry and the one on screen would be the same and the test would prove nothing.
    ASSERT_EQ(viewer->currentIndex(), 2u);
    ASSERT_TRUE(answer("OK"));
    settle();
    EXPECT_FALSE(fs::exists(paths[1])) << "the entry shown when the trash was tapped";
    EXPECT_TRUE(fs::exists(paths[2]));
    // p03.png was at index 2; with index 1 deleted it moves down to index 1, so the same picture
    // is now "2 of 3".
    EXPECT_EQ(viewer->title(), "2 of 3 - p03.png") << "the entry on screen stays on screen";
}

TEST_F(ViewerActionsTest, DeletingTheOnlyEntryReturnsToTheScreenBelowWithItsBars) {
    auto paths = pictures(1);
    open(files(paths), 0);
    ASSERT_TRUE(tapTool(ImageViewScrollController::kTrashTag));
    ASSERT_TRUE(answer("OK"));
    driver.pump();
    EXPECT_FALSE(fs::exists(paths[0]));
    // With no entry left there is nothing to page to, so the viewer leaves the navigation stack,
    // and the screen below must have its navigation bar back.
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_FALSE(nav->isNavigationBarHidden());
}

TEST_F(ViewerActionsTest, DeletingFromTheDeviceLibraryAsksTheLibraryFirst) {
    auto lib = platform::photos::PhotoLibrary::shared();
    ASSERT_TRUE(lib);
    lib->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
    std::vector<ImageViewerItem> items;
    // Each file is first imported into the library, and the entries are built from the assets that
    // come back, so that deleting one goes through the library and not through the source file.
    for (auto& p : pictures(3, "src")) {
        auto assets = UPickPhotoUtil::addAssetToGroupWithURL(p, nullptr);
        ASSERT_TRUE(assets && assets->size() == 1);
        items.push_back(ImageViewerItem::libraryAsset(assets->front()));
    }
    open(items, 1, true);
    EXPECT_EQ(viewer->title(), "2 of 3 - p02.png");
    EXPECT_TRUE(page() && page()->hasPicture());

    // Waits for the library's own question, which follows the viewer's OK and Cancel. It is known
    // by its tag, as both are simply the alert on top.
    auto libraryAlert = [&] {
        return driver.runUntil(
            [&] {
                auto a = driver.topAlert();
                return a && a->tag() == platform::photos::PhotoLibrary::kDeleteConfirmationTag;
            },
            10);
    };
    // Refused in the library's own question: the item stays, and the user is told.
    ASSERT_TRUE(tapTool(ImageViewScrollController::kTrashTag));
    ASSERT_TRUE(answer("OK"));
    ASSERT_TRUE(libraryAlert()) << driver.dumpScreen();
    ASSERT_TRUE(answer("Don't Allow"));
    // The overlay goes when the refused deletion is over; the pump after it lets the message reach
    // the screen before the checks.
    ASSERT_TRUE(driver.runUntil([&] { return !viewer->isSearching(); }, 10));
    driver.pump();
    EXPECT_EQ(viewer->entries().count(), 3u);
    EXPECT_TRUE(PhotoLibraryUtil::getItemById(items[1].asset->localIdentifier));
    EXPECT_NE(driver.dumpScreen().find("p02.png was not deleted."), std::string::npos) << driver.dumpScreen();

    // The refusal has left viewer and library as they were, so the same tap now asks for the same
    // entry again.
    ASSERT_TRUE(tapTool(ImageViewScrollController::kTrashTag));
    ASSERT_TRUE(answer("OK"));
    ASSERT_TRUE(libraryAlert());
    ASSERT_TRUE(answer("Delete"));
    // The entry leaves the list after the library has answered, so the wait is for the count to
    // fall from 3 to 2 and not for a fixed time.
    ASSERT_TRUE(driver.runUntil([&] { return viewer->entries().count() == 2; }, 10));
    settle();
    EXPECT_FALSE(PhotoLibraryUtil::getItemById(items[1].asset->localIdentifier));
    EXPECT_EQ(viewer->title(), "2 of 2 - p03.png");
}

TEST_F(ViewerActionsTest, DuringASlideShowTheActionAndTrashDoNothing) {
    open(files(pictures(3)), 0);
    ASSERT_TRUE(tapTool(ImageViewScrollController::kPlayTag));
    ASSERT_TRUE(viewer->isAutoPlay());
    // Calls the actions directly, because the bars are hidden while a show runs and a tap on a
    // tool would not test the actions' own check.
    viewer->actions().showSheet();
    viewer->actions().confirmDelete();
    EXPECT_FALSE(driver.topAlert());
    // Ends the show, so that it is not still running when the fixture is torn down.
    viewer->pausePhoto();
}

TEST_F(ViewerActionsTest, ThePictureOnScreenBecomesAContactsPictureInOneSave) {
    using platform::contacts::ContactStore;
    auto store = ContactStore::shared();
    platform::contacts::Contact ann;
    ann.givenName = "Ann";
    ann.familyName = "Adams";
    // The stored contact replaces the local one, because the identifier used in the lookups below
    // comes from the store.
    ann = *store->addContact(ann);
    // Three bytes serve as the old picture: a failed save must leave exactly these, and a longer
    // result shows that the new picture has been written.
    ASSERT_TRUE(store->setImageData(ann, {1, 2, 3}));
    open(files(pictures(2)), 1);

    // The picture is read on the viewer's job and given on the main loop once it is in: `done` says
    // when it was.
    auto assign = [&](const std::function<bool()>& done) {
        // An ASSERT that fails in here leaves just the lambda and not the test, so the line that
        // turns saving back on is still reached.
        ASSERT_TRUE(tapTool(ImageViewScrollController::kActionTag));
        ASSERT_TRUE(answer("Assign to Contact"));
        driver.advance(1);
        ASSERT_TRUE(driver.tapRowWithText("Ann Adams")) << driver.dumpScreen();
        driver.advance(1);
        EXPECT_EQ(driver.topViewController(), viewer) << "the picker closes";
        ASSERT_TRUE(driver.runUntil(done)) << driver.dumpScreen();
    };
    // A save that fails keeps the old picture, and the user is told.
    ContactStore::setSavesFail(true);
    // The message is the sign that the save was tried and failed. Checking the store at once would
    // find the old bytes even if nothing had been tried yet.
    assign([&] { return driver.dumpScreen().find("could not be saved") != std::string::npos; });
    ContactStore::setSavesFail(false);
    EXPECT_EQ(store->imageData(ann.identifier), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_NE(driver.dumpScreen().find("The picture of Ann Adams could not be saved."), std::string::npos)
        << driver.dumpScreen();

    // Waits until more than the three old bytes are stored, since the picture is read and saved
    // after the picker has closed.
    assign([&] { return store->imageData(ann.identifier).size() > 3; });
    auto data = store->imageData(ann.identifier);
    ASSERT_GT(data.size(), 3u);
    // Reads the stored bytes back as a picture, since their number alone would not show that they
    // are one.
    auto picture = platform::Image::withData(data);
    ASSERT_TRUE(picture);
    EXPECT_GT(picture.pixelWidth(), 0);
}
