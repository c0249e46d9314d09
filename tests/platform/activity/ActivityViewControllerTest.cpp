// ActivityViewControllerTest.cpp — the sharing screen offers what the device can do with the items
// handed to it, does the chosen activity for real and tells its presenter once how it ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestFiles.h"
#include "UITestEnvironment.h"
#include "platform/activity/ActivityViewController.h"
#include "platform/foundation/Container.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/print/PrintInteractionController.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

namespace fs = std::filesystem;
using namespace platform;
using platform::activity::ActivityItem;
using platform::activity::ActivityType;
using platform::activity::ActivityViewController;

namespace {

// Drives the sharing screen by tapping its rows and bar buttons, then reads the effects back from
// the folders, the mail outbox and the pasteboard. The fixture shows a plain view controller in a
// window, presents the sharing screen on it and appends each completion call to one list, so a
// test sees both what was reported and how often. The mail, print and pasteboard state is shared
// by the whole process, so it is put back before and after each test. A test writes its files
// first, presents, taps, and pumps the driver where the result needs the event loop.
struct Outcome {
    std::optional<ActivityType> activity;
    bool completed = false;
};

struct SharingScreen : UITestEnvironment {
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    std::unique_ptr<ui::Driver> driver;
    std::vector<Outcome> outcomes;

    // The base class sets up its environment first. The shared mail, print and pasteboard state is
    // cleared before the window exists, so nothing left by an earlier test can change which
    // activities are offered.
    void SetUp() override {
        UITestEnvironment::SetUp();
        print::PrintInteractionController::reset();
        mail::MailComposeViewController::setCanSendMail(true);
        ui::Pasteboard::general().clear();
        window = ui::Window::create();
        window->setRootViewController(ui::NavigationController::create(screen));
        window->makeKeyAndVisible();
        driver = std::make_unique<ui::Driver>(window);
    }
    void TearDown() override {
        print::PrintInteractionController::reset();
        mail::MailComposeViewController::setCanSendMail(true);
        ui::Pasteboard::general().clear();
        UITestEnvironment::TearDown();
    }
    // Writes the bytes under the documents folder and returns the full path. The stream is a
    // temporary that closes at the end of its statement, so the file is complete before the path
    // is handed out. Binary mode keeps the bytes as given.
    std::string file(const std::string& name, const std::string& bytes) const {
        const fs::path p = Container::documents() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // Encodes a small real PNG, so the file holds a picture by its content as well as by its name.
    // The string is built from a pair of iterators because PNG data contains zero bytes.
    std::string picture(const std::string& name) const {
        const auto png = Image::filled(8, 6, Color{0, 1, 0, 1}).pngData();
        return file(name, std::string(png.begin(), png.end()));
    }
    // The handler is set before the screen is presented, so no ending can be missed. It appends
    // instead of overwriting: a second report for one activity would make the list longer and fail
    // the size checks. Presenting without animation and pumping once leaves the rows ready to be
    // tapped.
    std::shared_ptr<ActivityViewController> present(std::vector<ActivityItem> items) {
        auto vc = ActivityViewController::create(std::move(items));
        vc->setCompletionWithItemsHandler([this](std::optional<ActivityType> a, bool done) {
            outcomes.push_back({a, done});
        });
        screen->presentViewController(vc, false);
        driver->pump();
        return vc;
    }
    // Keeps the order of activities(), so comparing with a list of titles checks the order of the
    // rows as well as their presence.
    static std::vector<std::string> titles(const ActivityViewController& vc) {
        std::vector<std::string> out;
        for (auto a : vc.activities()) out.push_back(activity::activityTitle(a));
        return out;
    }
    // The error_code form of the iterator makes a folder that does not exist read as empty instead
    // of throwing, which the cancel test relies on. Directory order is unspecified, so the names
    // are sorted before they are compared.
    static std::vector<std::string> names(const fs::path& folder) {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST_F(SharingScreen, OffersWhatTheDeviceCanDoWithTheItems) {
    // The binary file is given its length, 2, because its first byte is zero: built from the bare
    // literal, the string would end there and the file would be empty.
    const auto text = file("notes.txt", "hello"), pdf = file("doc.pdf", "%PDF-1.4"),
               bin = file("data.bin", std::string("\0\1", 2));
    const auto pic = picture("p.png");
    struct Case {
        const char* what;
        std::vector<ActivityItem> items;
        bool canMail, canPrint;
        std::vector<std::string> expected;
    };
    // Read together, the rows give the rules. Print appears for a single PDF or picture and goes
    // away with two pictures. Copy appears for a text or for pictures, but not for a PDF, binary
    // data or a text mixed with a picture. Saving is offered in each row, and Mail wherever an
    // account is set. The last row takes the picture file's four activities and loses Mail and
    // Print with its two flags.
    const Case cases[] = {
        {"a text file", {ActivityItem::file(text)}, true, true, {"Save to Files", "Mail", "Copy"}},
        {"a PDF", {ActivityItem::file(pdf)}, true, true, {"Save to Files", "Mail", "Print"}},
        {"a picture file", {ActivityItem::file(pic)}, true, true, {"Save to Files", "Mail", "Copy", "Print"}},
        {"a picture in memory",
         {ActivityItem::image(Image::filled(4, 4, Color{1, 0, 0, 1}), "IMG_1.JPG")},
         true,
         true,
         {"Save to Files", "Mail", "Copy", "Print"}},
        {"binary data", {ActivityItem::file(bin)}, true, true, {"Save to Files", "Mail"}},
        {"two pictures",
         {ActivityItem::file(pic), ActivityItem::file(pic)},
         true,
         true,
         {"Save to Files", "Mail", "Copy"}},
        {"a text and a picture",
         {ActivityItem::file(text), ActivityItem::file(pic)},
         true,
         true,
         {"Save to Files", "Mail"}},
        {"no mail account, no printer", {ActivityItem::file(pic)}, false, false, {"Save to Files", "Copy"}},
    };
    for (const auto& c : cases) {
        // Both flags are set on each pass and before the controller is created, so no case
        // inherits the device state of the one before it.
        mail::MailComposeViewController::setCanSendMail(c.canMail);
        print::PrintInteractionController::setPrintingAvailable(c.canPrint);
        EXPECT_EQ(titles(*ActivityViewController::create(c.items)), c.expected) << c.what;
    }
}

TEST_F(SharingScreen, SaveToFilesCopiesUnderFreeNamesAndCloses) {
    const auto text = file("notes.txt", "hello");
    // The folder and a clashing notes.txt are made by hand before the screen runs, so the save
    // meets a name that is already taken.
    fs::create_directories(ActivityViewController::filesFolder());
    std::ofstream(ActivityViewController::filesFolder() / "notes.txt") << "already there";
    present({ActivityItem::file(text), ActivityItem::image(Image::filled(4, 4, Color{1, 0, 0, 1}), "IMG_7.HEIC")});
    const std::string shown = driver->dumpScreen();
    EXPECT_NE(shown.find("\"Share\""), std::string::npos) << shown;
    // The list shows the item under the name it was given, although the saved file ends up as
    // IMG_7.jpg.
    EXPECT_NE(shown.find("\"IMG_7.HEIC\""), std::string::npos) << shown;
    ASSERT_TRUE(driver->tapRowWithText("Save to Files"));
    driver->pump();
    EXPECT_FALSE(screen->presentedViewController()) << "the screen closes after the activity";
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].activity, ActivityType::SaveToFiles);
    // Asserting one outcome above makes the indexing valid and rules out a second report.
    EXPECT_TRUE(outcomes[0].completed);
    // notes.txt is taken, so the copy becomes "notes 2.txt", and the picture named IMG_7.HEIC is
    // written as a JPEG with the extension to match. In the sorted list capitals come before small
    // letters, and the space in "notes 2.txt" comes before the dot in "notes.txt".
    EXPECT_EQ(names(ActivityViewController::filesFolder()),
              (std::vector<std::string>{"IMG_7.jpg", "notes 2.txt", "notes.txt"}));
    EXPECT_EQ(fixtures::readText(ActivityViewController::filesFolder() / "notes.txt"), "already there")
        << "nothing is replaced";
    // Decoding the file again proves that a picture was written, not just a name.
    EXPECT_FALSE(Image::contentsOfFile((ActivityViewController::filesFolder() / "IMG_7.jpg").string()).isNull());
}

TEST_F(SharingScreen, MailSentOrCancelledReportsHowItEnded) {
    const auto text = file("notes.txt", "hello");
    for (bool send : {true, false}) {
        // Without this the second pass would find two outcomes and fail the count below.
        outcomes.clear();
        present({ActivityItem::file(text)});
        ASSERT_TRUE(driver->tapRowWithText("Mail"));
        driver->pump();
        ASSERT_TRUE(driver->tapBarItem(send ? "Send" : "Cancel"));
        driver->pump();
        EXPECT_FALSE(screen->presentedViewController()) << send;
        ASSERT_EQ(outcomes.size(), 1u) << send;
        EXPECT_EQ(outcomes[0].activity, ActivityType::Mail);
        // Cancelling the mail still names Mail as the activity, with completed false. Cancelling
        // the sharing screen itself reports no activity at all.
        EXPECT_EQ(outcomes[0].completed, send);
    }
    // Read after both passes: one mail was sent and one cancelled, so a second file here would
    // mean that a cancelled mail was delivered too.
    const auto mails = names(mail::MailComposeViewController::outbox());
    ASSERT_EQ(mails.size(), 1u) << "only the sent mail";
    const std::string eml = fixtures::readText(mail::MailComposeViewController::outbox() / mails[0]);
    EXPECT_NE(eml.find("filename=\"notes.txt\""), std::string::npos) << eml;
    // This is "hello" in Base64: five bytes give eight characters, the last one padding.
    EXPECT_NE(eml.find("aGVsbG8="), std::string::npos) << "the file's bytes\n" << eml;
}

TEST_F(SharingScreen, CopyPutsTextOrPicturesOnThePasteboard) {
    present({ActivityItem::file(file("notes.txt", "copied words"))});
    ASSERT_TRUE(driver->tapRowWithText("Copy"));
    // Checked straight after the tap, without pumping, so the text has to be on the pasteboard by
    // the time the tap returns.
    EXPECT_EQ(ui::Pasteboard::general().string(), std::optional<std::string>("copied words"));
    const auto pic = picture("p.png");
    present({ActivityItem::file(pic), ActivityItem::image(Image::filled(4, 4, Color{1, 0, 0, 1}), "x.jpg")});
    ASSERT_TRUE(driver->tapRowWithText("Copy"));
    const auto pictures = ui::Pasteboard::general().images();
    // The pictures keep the order of the items: index 0 is the file, index 1 the picture from
    // memory.
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_TRUE(pictures[0].isData()) << "a picture file goes as its bytes";
    EXPECT_TRUE(pictures[1].isPicture());
    // The list is not cleared between the two presentations, so index 0 is the text copy and index
    // 1 the picture copy.
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1].activity, ActivityType::CopyToPasteboard);
    EXPECT_TRUE(outcomes[1].completed);
}

TEST_F(SharingScreen, PrintClosesTheSharingScreenAndReportsThePanelsEnd) {
    present({ActivityItem::image(Image::filled(4, 4, Color{1, 0, 0, 1}), "IMG_2.JPG")});
    ASSERT_TRUE(driver->tapRowWithText("Print"));
    driver->pump();
    EXPECT_NE(driver->dumpScreen().find("Printer Options"), std::string::npos) << driver->dumpScreen();
    EXPECT_TRUE(outcomes.empty()) << "nothing is reported while the panel is up";
    // This is the print panel's own bar button. The "Print" tapped earlier was a row of the
    // sharing screen.
    ASSERT_TRUE(driver->tapBarItem("Print"));
    // The copy is written on the print's job.
    ASSERT_TRUE(driver->runUntil([&] { return !outcomes.empty(); })) << driver->dumpScreen();
    // The wait above ends at the first report, so the count is checked on its own.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].activity, ActivityType::Print);
    EXPECT_TRUE(outcomes[0].completed);
    // The print leaves two files, the picture with its extension in small letters and a .job file
    // named after it.
    EXPECT_EQ(names(print::PrintInteractionController::printsFolder()),
              (std::vector<std::string>{"IMG_2.jpg", "IMG_2.jpg.job"}));
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(SharingScreen, CancelReportsNoActivity) {
    present({ActivityItem::file(file("notes.txt", "x"))});
    ASSERT_TRUE(driver->tapBarItem("Cancel"));
    driver->pump();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].activity);
    EXPECT_FALSE(outcomes[0].completed);
    EXPECT_FALSE(screen->presentedViewController());
    // Nothing was saved, and the folder may not even exist, which names() reads as empty.
    EXPECT_TRUE(names(ActivityViewController::filesFolder()).empty());
}
