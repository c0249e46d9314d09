// ExchangeTest.cpp — the browser's exchanges with the world outside its folder tree, driven through
// the device stand-ins: camera and library imports (success, cancel, a failing file), the export
// to the photo library, mail's size limit, Open-in to another application, and the Inbox moved
// into "Imported". The hand-offs' own cases are BrowserHandOffsTest's.
#include "BrowserScreenFixture.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "LogCapture.h"
#include "MediaFixtures.h"
#include "TestFiles.h"
#include "platform/foundation/Container.h"
#include "platform/graphics/Image.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/ui/ImagePickerController.h"
#include "platform/ui/controllers/DocumentInteractionController.h"

using namespace browser_test;
namespace photos = platform::photos;

namespace {
// The fixture's screen records Open-in and the export; this one does them.
struct Exchanging : Browser {
    void handOpenIn(const std::shared_ptr<platform::ui::TableViewCell>& cell, const std::string& path) override {
        FileManagerController::handOpenIn(cell, path);
    }
    void importAction() override { FileManagerController::importAction(); }
};

class ExchangeTest : public BrowserScreenTest {
public:
    void SetUp() override {
        BrowserScreenTest::SetUp();
        camera = photos::ImagePickerController::cameraFolder().string();
        fs::create_directories(camera);
        platform::ui::DocumentInteractionController::reset();
        library()->setAuthorizationStatus(photos::AuthorizationStatus::Authorized);
    }
    static std::shared_ptr<photos::PhotoLibrary> library() { return photos::PhotoLibrary::shared(); }
    // A picture, or a short video for a video's name.
    static void picture(const std::string& p) {
        fs::create_directories(fs::path(p).parent_path());
        if (p.ends_with(".mp4") || p.ends_with(".mov")) {
            ASSERT_TRUE(fixtures::writeTestVideo(p, 16, 16, 2)) << p;
            return;
        }
        auto data = platform::Image::filled(8, 8, platform::Color::whiteColor()).jpegData(0.9);
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
    // The no-edit sheet's row, then the picker's item `name` (none: its Cancel).
    void pickFrom(const std::string& row, const std::optional<std::string>& name) {
        ASSERT_TRUE(driver.tapBarItem("Action")) << driver.dumpScreen();
        ASSERT_TRUE(answer(FileBundleLocalizedString(row))) << driver.dumpScreen();
        ASSERT_TRUE(std::dynamic_pointer_cast<photos::ImagePickerController>(screen->presentedViewController()))
            << driver.dumpScreen();
        if (name) {
            ASSERT_TRUE(driver.tapRowWithText(*name)) << driver.dumpScreen();
        } else {
            ASSERT_TRUE(driver.tapBarItem("Cancel"));
        }
        driver.pump();
        ASSERT_TRUE(waitIdle());
        driver.pump();
    }
    void showScreen() { show(std::make_shared<Exchanging>(), ""); }
    bool shows(const std::string& text) const { return driver.dumpScreen().find(text) != std::string::npos; }
    std::string camera;
};
}  // namespace

TEST_F(ExchangeTest, CameraResultsAreStoredUnderFreeNamesAndFailuresAddNothing) {
    picture(camera + "/shot.jpg");
    std::ofstream(camera + "/clip.mp4") << "not really a movie";
    std::ofstream(camera + "/broken.jpg") << "no picture here";
    showScreen();
    pickFrom("Camera", "shot.jpg");
    EXPECT_TRUE(exists(path("Picture.jpg")));
    EXPECT_TRUE(rowOf("Picture.jpg")) << "the new file is listed";
    EXPECT_TRUE(shows(FileBundleLocalizedString("ImportedSuccessfully"))) << driver.dumpScreen();
    pickFrom("Camera", "shot.jpg");
    EXPECT_TRUE(exists(path("Picture 2.jpg")));
    pickFrom("Camera", "clip.mp4");
    pickFrom("Camera", "clip.mp4");
    EXPECT_TRUE(exists(path("video.mp4")));
    EXPECT_TRUE(exists(path("video 2.mp4")));
    EXPECT_TRUE(exists(camera + "/clip.mp4")) << "the camera keeps what it took";

    driver.advance(5);
    pickFrom("Camera", "broken.jpg");
    EXPECT_TRUE(shows(FileBundleLocalizedString("ImportFailed"))) << driver.dumpScreen();
    EXPECT_FALSE(shows(FileBundleLocalizedString("ImportedSuccessfully")));
    EXPECT_FALSE(exists(path("Picture 3.jpg")));
    pickFrom("Camera", std::nullopt);
    EXPECT_FALSE(screen->presentedViewController()) << "Cancel closes the picker";

    // A recorded video without a usable extension, and a result that is no file.
    std::ofstream(docs + "/../rec") << "v";
    const std::string noExt = fs::weakly_canonical(docs + "/../rec").string();
    EXPECT_EQ(
        FileUtil::getFileName(BrowserHandOffs::saveVideo(platform::URL::fileURLWithPath(noExt).absoluteString(), docs)),
        "video.MOV");
    EXPECT_EQ(BrowserHandOffs::saveVideo("https://example.invalid/x.mov", docs), "");
    photos::ImagePickerInfo movie;
    movie.mediaType = photos::ImagePickerInfo::kMovie;
    screen->handOffs().pickerFinished(movie);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(std::count_if(fs::directory_iterator(docs), fs::directory_iterator(), [](auto&) { return true; }), 5)
        << "a movie result without a file adds nothing";
}

// A picture taken or picked lands in the folder listed when it came, though the screen moves to
// another folder while the import runs (the title popover of a listing further down moves the first
// listing of the stack): the job is given its folder on the main thread and reads nothing of the
// screen, which the main thread changes meanwhile.
TEST_F(ExchangeTest, ImportsLandInTheFolderListedWhenTheyCameWhileTheScreenMovesOn) {
    picture(camera + "/shot.jpg");
    picture(docs + "/../lib.jpg");
    ASSERT_TRUE(UPickPhotoUtil::addAssetToGroupWithURL(docs + "/../lib.jpg", nullptr));
    folder("A/B");
    const struct {
        const char* source;
        const char* item;
        const char* stored;
    } imports[] = {{"Camera", "shot.jpg", "Picture.jpg"}, {"PhotoLibrary", "lib.jpg", "lib.jpg"}};
    for (const auto& handOff : imports) {
        LogCapture log(platform::LogLevel::Warning);
        auto listing = show(std::make_shared<Exchanging>(), "A");
        ASSERT_TRUE(driver.tapBarItem("Action")) << driver.dumpScreen();
        ASSERT_TRUE(answer(FileBundleLocalizedString(handOff.source))) << driver.dumpScreen();
        // The import starts as the item is picked; its job waits for the main loop, which the test
        // turns only once the screen has moved on.
        ASSERT_TRUE(driver.tapRowWithText(handOff.item)) << driver.dumpScreen();
        ASSERT_TRUE(listing->isExecuting());
        auto deeper = std::make_shared<Browser>();
        deeper->setFolder("A/B");
        nav->pushViewController(deeper, false);
        window->layoutIfNeeded();
        deeper->getNavigationTitleView()->touchUpInside();
        ASSERT_TRUE(driver.tapButton(BasicLocalizedString("FileExplorer"))) << driver.dumpScreen();
        ASSERT_EQ(listing->fullRelativePath(), "") << "the listing moved to the root";
        ASSERT_TRUE(waitIdle(30));
        EXPECT_TRUE(exists(path(std::string("A/") + handOff.stored))) << handOff.source;
        EXPECT_FALSE(exists(path(handOff.stored))) << handOff.source;
        for (const auto& line : log.lines())
            EXPECT_EQ(line.find("runs on the main thread only"), std::string::npos) << line;
    }
}

TEST_F(ExchangeTest, LibraryImportAndExportTakeTheExportExtensionsOnly) {
    picture(docs + "/../lib.jpg");
    ASSERT_TRUE(UPickPhotoUtil::addAssetToGroupWithURL(docs + "/../lib.jpg", nullptr));
    showScreen();
    pickFrom("PhotoLibrary", "lib.jpg");
    EXPECT_TRUE(exists(path("lib.jpg"))) << driver.dumpScreen();
    EXPECT_TRUE(rowOf("lib.jpg"));

    const size_t before = library()->fetchAssets().size();
    for (const char* f : {"F/a.jpg", "F/b.png", "F/c.gif", "F/sub/v1.mp4", "F/sub/v2.mov"}) picture(path(f));
    write("F/doc.pdf", "%PDF");
    screen->selectedRows() = {path("F")};
    screen->importAction();
    ASSERT_TRUE(waitIdle(30));
    EXPECT_EQ(library()->fetchAssets().size(), before + 5) << "the PDF is skipped";
    EXPECT_TRUE(screen->selectedRows().empty());

    folder("Empty");
    screen->selectedRows() = {path("Empty")};
    screen->importAction();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(screen->isSearching()) << "an empty export ends at once";
}

TEST_F(ExchangeTest, MailKeepsToItsLimitAndOpenInHandsTheFileOver) {
    write("small.txt", "hello");
    write("big/one.bin");
    write("big/two.bin");
    fs::resize_file(path("big/one.bin"), 40ull << 20);  // sparse: no disk used
    fs::resize_file(path("big/two.bin"), 21ull << 20);
    showScreen();
    screen->selectedRows() = {path("big")};
    screen->emailFile();
    ASSERT_TRUE(waitIdle());
    driver.pump();
    EXPECT_EQ(alertMessage().empty() ? alertTitle() : alertMessage(), FileBundleLocalizedString("EmailMaxFilesize"))
        << driver.dumpScreen();
    answer(FileBundleLocalizedString("OK"));
    screen->selectedRows() = {path("small.txt")};
    screen->emailFile();
    ASSERT_TRUE(waitIdle());
    driver.pump();
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::mail::MailComposeViewController>(screen->presentedViewController()))
        << driver.dumpScreen();
    screen->dismissViewController(false);
    driver.pump();

    select({"small.txt"});
    ASSERT_TRUE(driver.tapBarItem("Action"));
    ASSERT_TRUE(answer(FileBundleLocalizedString("Open In..."))) << driver.dumpScreen();
    ASSERT_TRUE(answer("Files")) << driver.dumpScreen();
    auto handed = platform::ui::DocumentInteractionController::handOvers();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].application, "Files");
    EXPECT_EQ(handed[0].copy, platform::ui::DocumentInteractionController::sharedFolder() / "small.txt");
    EXPECT_EQ(fixtures::readText(handed[0].copy), "hello");
}

TEST_F(ExchangeTest, HandedOverFilesMoveFromTheInboxIntoImported) {
    write("Inbox/a.txt", "new");
    write("Inbox/Sub/b.txt", "b");
    write("Imported/a.txt", "old");
    showScreen();
    screen->handOffs().takeInbox();
    EXPECT_EQ(fs::is_empty(path("Inbox")), true);
    EXPECT_EQ(fixtures::readText(path("Imported/a 2.txt")), "new");
    EXPECT_TRUE(exists(path("Imported/Sub/b.txt")));
    EXPECT_EQ(fixtures::readText(path("Imported/a.txt")), "old");
}
