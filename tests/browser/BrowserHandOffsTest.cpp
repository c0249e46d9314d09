// BrowserHandOffsTest.cpp — the hand-offs on their own, in front of a stand-in screen that records
// what they tell it and runs their jobs at once on the test's thread: mail and its size limit,
// Open-in and sharing offered for files only, the export to the photo library, the import of
// library items and what it says when some fail, the picker, and the Inbox.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/ui/UEmail.h"
#include "MediaFixtures.h"
#include "PhotoLibraryServiceGone.h"
#include "StandInCollaboratorScreen.h"
#include "StandInScreenTest.h"
#include "TestFiles.h"
#include "browser/BrowserHandOffs.h"
#include "platform/activity/ActivityViewController.h"
#include "platform/graphics/Image.h"
#include "platform/mail/MailComposeViewController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/ui/ImagePickerController.h"
#include "platform/ui/controllers/AlertRegistry.h"
#include "platform/ui/controllers/BarButtonItem.h"
#include "platform/ui/controllers/DocumentInteractionController.h"

namespace {

namespace fs = std::filesystem;
namespace photos = platform::photos;

// The screen the hand-offs serve: a listed folder, a selection and a presenting screen; the jobs
// run in place and every report is recorded. Its library copy writes the assets' names it is told
// to write.
struct HandOffsStandIn : StandInCollaboratorScreen<BrowserHandOffs::Screen> {
    // present() and dismissPresented() use it unchecked, so it has to be set before a hand-off
    // shows anything; its presentedViewController() is what the tests look at.
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<platform::ui::BarButtonItem> anchor =
        platform::ui::BarButtonItem::withTitle("Action", platform::ui::BarButtonItemStyle::Plain);
    std::vector<std::string> titles, messages, failures, added;
    std::vector<uint64_t> totals;
    std::string scrolledTo;
    // The counters are not set back between the cases of a table, so those tests note the value
    // before a case and expect one more after it.
    int handedOver = 0, busyStops = 0, dismissals = 0, reloads = 0, importEnds = 0;
    std::vector<std::string> written;  // what copyFromLibrary answers
    // What listsImports() answers; false plays a screen that does not list what was imported, such
    // as a destination picker.
    bool lists = true;
    // Holds on to every controller given to present(), also after its dismissal, so a test can
    // inspect a picker whatever root shows by then.
    std::vector<std::shared_ptr<platform::ui::ViewController>> shown;
    // Points at a test's own shared_ptr instead of copying it: a copy would keep the tie alive and
    // the screen could not go away in mid-test. While it is null, tied() gives an empty weak_ptr.
    std::shared_ptr<BrowserHandOffs>* owner = nullptr;

    void selectionHandedOver() override {
        selected.clear();
        ++handedOver;
    }
    std::shared_ptr<platform::ui::ViewController> presenter() override { return root; }
    std::shared_ptr<platform::ui::BarButtonItem> openInAnchor() override { return anchor; }
    void present(const std::shared_ptr<platform::ui::ViewController>& vc) override {
        shown.push_back(vc);
        root->presentViewController(vc, false);
    }
    // Counts the request even when nothing is up, so a test can call the picker's answers
    // directly, with no picker on the screen, and still see that each asked for a dismissal.
    void dismissPresented() override {
        ++dismissals;
        if (root->presentedViewController()) root->dismissViewController(false);
    }
    std::weak_ptr<BrowserHandOffs> tied() override { return owner ? *owner : nullptr; }
    void showJobTitle(const std::string& title) override { titles.push_back(title); }
    void setProgressTotal(uint64_t total) override { totals.push_back(total); }
    std::shared_ptr<IActionProgress> progress() override { return nullptr; }
    void stopBusy() override { ++busyStops; }
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void showFailure(const std::string& text) override { failures.push_back(text); }
    void scrollTo(const std::string& path) override { scrolledTo = path; }
    void itemsAdded(const std::vector<std::string>& items) override {
        added.insert(added.end(), items.begin(), items.end());
    }
    void searchOrReload() override { ++reloads; }
    // Ignores the assets and the folder and writes no file: the test decides through `written`
    // which copies count as done, and a list shorter than the assets plays the failures.
    std::vector<std::string> copyFromLibrary(const std::vector<photos::Asset>&, const std::string&) override {
        return written;
    }
    bool listsImports() const override { return lists; }
    void importEnded() override { ++importEnds; }
};

class BrowserHandOffsTest : public StandInScreenTest<HandOffsStandIn> {
protected:
    // Mail, the library's authorization and the Open-in controller are set through static calls or
    // a shared object, so what one test leaves there would reach the next; each test therefore
    // starts from the same values.
    void SetUp() override {
        StandInScreenTest::SetUp();
        platform::ui::DocumentInteractionController::reset();
        platform::mail::MailComposeViewController::setCanSendMail(true);
        photos::PhotoLibrary::shared()->setAuthorizationStatus(photos::AuthorizationStatus::Authorized);
    }
    void TearDown() override {
        // The camera's availability is static too, and some tests force it; the forced answer is
        // withdrawn here so that it does not outlast its test.
        photos::ImagePickerController::setCameraAvailable(std::nullopt);
        StandInScreenTest::TearDown();
    }
    // A picture, or a short video for a video's name.
    void picture(const std::string& rel) const {
        // An ofstream does not create folders, so a name such as "F/sub/v1.mp4" needs its parents
        // made first.
        fs::create_directories(fs::path(path(rel)).parent_path());
        if (rel.ends_with(".mp4") || rel.ends_with(".mov")) {
            // A failed ASSERT leaves this helper alone, not the test that called it; the test goes
            // on with the failure recorded.
            ASSERT_TRUE(fixtures::writeTestVideo(path(rel), 16, 16, 2)) << rel;
            return;
        }
        // Any name that is not a video's gets JPEG bytes, "F/b.png" included, so the tests that
        // use it rest on the extension and not on the content.
        auto data = platform::Image::filled(8, 8, platform::Color::whiteColor()).jpegData(0.9);
        std::ofstream(path(rel), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
    // Prefers the alert's message and falls back to its title when the message is missing or
    // empty; without an alert the answer is empty. The last dereference is reached only with a
    // message that is there and not empty.
    std::string topAlertText() const {
        auto alert = platform::ui::AlertRegistry::shared().top();
        if (!alert) return "";
        return alert->message().value_or("").empty() ? alert->title().value_or("") : *alert->message();
    }
    bool exists(const std::string& rel) const { return fs::exists(path(rel)); }

    // `screen` belongs to the base class, so it is built before the hand-offs that are given it
    // and destroyed after them.
    BrowserHandOffs handOffs{screen};
};

}  // namespace

TEST_F(BrowserHandOffsTest, MailMeasuresTheSelectionAsAJobAndKeepsToItsLimit) {
    write("small.txt", "hello");
    write("limit/big.bin");
    fs::resize_file(path("limit/big.bin"), UEmail::kMaxTotalSize);  // sparse: no disk used

    // The folder counts with what lies in it: the 5 bytes of "hello" and the file of kMaxTotalSize
    // come to the limit plus 5. The small file alone passes further down, so it is the folder's
    // content that tips the sum.
    screen.selected = {path("small.txt"), path("limit")};  // the limit itself is too much
    handOffs.mailSelection();
    driver.pump();
    EXPECT_EQ(screen.jobs, std::vector<std::string>{"mail"});
    EXPECT_EQ(screen.job.idleHolds, 1);
    EXPECT_EQ(screen.busyStops, 1);
    EXPECT_EQ(topAlertText(), FileBundleLocalizedString("EmailMaxFilesize"));
    EXPECT_FALSE(screen.root->presentedViewController()) << "nothing is attached past the limit";
    // Clears the size alert, so that the count of 0 at the end speaks for the two later runs.
    platform::ui::AlertRegistry::shared().reset();

    // A cancelled job attaches nothing and leaves the overlay to the job's end.
    screen.selected = {path("small.txt")};
    // Set before the call because the job runs at once inside it; there is no later moment at
    // which the test could cancel.
    screen.job.cancelled = true;
    handOffs.mailSelection();
    driver.pump();
    EXPECT_FALSE(screen.root->presentedViewController());
    EXPECT_EQ(screen.busyStops, 1);

    // The selection is still the small file: mailing does not hand it over as the export does, so
    // the same items can be mailed again.
    screen.job.cancelled = false;
    handOffs.mailSelection();
    driver.pump();
    auto composer =
        std::dynamic_pointer_cast<platform::mail::MailComposeViewController>(screen.root->presentedViewController());
    ASSERT_TRUE(composer) << driver.dumpScreen();
    EXPECT_EQ(screen.busyStops, 2);
    EXPECT_EQ(platform::ui::AlertRegistry::shared().count(), 0u);
}

TEST_F(BrowserHandOffsTest, OpenInAndSharingAreOfferedForFilesOnly) {
    write("a.txt", "a");
    write("b.txt", "b");
    write("F/x.txt", "x");
    struct Case {
        const char* what;
        std::vector<std::string> items;
        bool openIn, share;
    } cases[] = {
        {"one file", {"a.txt"}, true, true},
        {"two files", {"a.txt", "b.txt"}, false, true},
        {"a folder", {"F"}, false, false},
        {"a file and a folder", {"a.txt", "F"}, false, false},
        {"a file gone meanwhile", {"gone.txt"}, false, true},
        {"nothing", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen.selected.clear();
        for (const auto& i : c.items) screen.selected.push_back(path(i));
        // The two rules part at "gone.txt": Open-in needs exactly one file that exists, while
        // sharing refuses an empty selection or one with a folder in it, and a missing path is no
        // folder.
        EXPECT_EQ(handOffs.canOpenIn(), c.openIn);
        EXPECT_EQ(handOffs.canShare(), c.share);
    }

    // Open-in shows its menu only for a file that is there.
    for (const char* notAFile : {"F", "gone.txt"}) {
        // Open-in works on the path it is given; the selection is empty here, left so by the last
        // case. The refused paths come first, while there is no menu yet, since one left over from
        // "a.txt" would make the check meaningless.
        handOffs.openIn(nullptr, path(notAFile));
        EXPECT_FALSE(handOffs.openInMenu()) << notAFile;
    }
    handOffs.openIn(nullptr, path("a.txt"));
    ASSERT_TRUE(handOffs.openInMenu());
    EXPECT_TRUE(handOffs.openInMenu()->isMenuVisible());

    // The sharing screen gets the selection's files; an empty selection shows nothing.
    screen.selected.clear();
    handOffs.shareSelection();
    EXPECT_FALSE(screen.root->presentedViewController());
    screen.selected = {path("a.txt"), path("b.txt")};
    handOffs.shareSelection();
    EXPECT_TRUE(
        std::dynamic_pointer_cast<platform::activity::ActivityViewController>(screen.root->presentedViewController()))
        << driver.dumpScreen();
}

TEST_F(BrowserHandOffsTest, TheExportTakesTheExportExtensionsBelowAFolderAndHandsTheSelectionOver) {
    auto library = photos::PhotoLibrary::shared();
    // The library is shared, so the test counts from what it finds there instead of assuming it
    // empty.
    const size_t before = library->fetchAssets().size();
    // The video lies one folder deeper, which makes the export walk into subfolders: of the four
    // files below F, three are exported.
    for (const char* f : {"F/a.jpg", "F/b.png", "F/sub/v1.mp4"}) picture(f);
    write("F/doc.pdf", "%PDF");
    fs::create_directories(path("Empty"));

    struct Case {
        const char* what;
        std::vector<std::string> items;
        bool cancelled;
        size_t exported;
        std::vector<std::string> titles;
    } cases[] = {
        {"a folder", {"F"}, false, 3, {FileBundleLocalizedString("Importing")}},
        {"an empty folder", {"Empty"}, false, 0, {}},
        {"a cancelled job", {"F"}, true, 0, {}},
    };
    // Runs along with the cases: before + 3 after the folder, then unchanged by the empty folder
    // and by the cancelled job.
    size_t total = before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int handedOver = screen.handedOver, stops = screen.busyStops, ends = screen.importEnds;
        screen.titles.clear();
        // A fresh job for each case makes its watcher pauses count from 0; the cancel flag must
        // follow this line, or the new job would wipe it out.
        screen.job = StandInCollaboratorJob{};
        screen.job.cancelled = c.cancelled;
        screen.selected.clear();
        for (const auto& i : c.items) screen.selected.push_back(path(i));

        handOffs.exportSelection(std::nullopt);

        total += c.exported;
        EXPECT_EQ(library->fetchAssets().size(), total) << "the PDF is skipped";
        // The title appears only once there is something to export, so the empty folder and the
        // cancelled job leave none, though both ran as jobs.
        EXPECT_EQ(screen.titles, c.titles);
        EXPECT_EQ(screen.job.watcherPauses, 1);
        EXPECT_TRUE(screen.selected.empty());
        EXPECT_EQ(screen.handedOver, handedOver + 1) << "the selection is handed over however the job ends";
        EXPECT_EQ(screen.busyStops, stops + 1);
        EXPECT_EQ(screen.importEnds, ends + 1);
    }
    EXPECT_EQ(screen.jobs, (std::vector<std::string>{"export", "export", "export"}));

    // The row: every file of one of the 13 extensions, no folder.
    struct Offer {
        std::vector<std::string> items;
        bool offered;
    } offers[] = {{{"x.PNG", "y.mov"}, true},
                  {{"x.PNG", "d.pdf"}, false},
                  {{"x.PNG", "F"}, false},
                  {{"a.heic", "b.tif", "c.3gp", "d.m4v", "e.ico", "f.bmp", "g.jpeg", "h.tiff", "i.mp4"}, true},
                  {{"a.webp"}, false}};
    for (auto& o : offers) {
        std::vector<std::string> paths;
        for (auto& i : o.items) paths.push_back(path(i));
        // Apart from the folder F these names are not on the disk, so the offer rests on the
        // extension, in any case: "x.PNG" passes. One unfit item is enough to refuse the whole
        // selection.
        EXPECT_EQ(BrowserHandOffs::canExportToLibrary(paths), o.offered) << o.items.front();
    }
    // The cases above cover twelve of them: png and mov, the nine of the long row, and jpg through
    // the folder's export. The count catches an extension added or dropped.
    EXPECT_EQ(BrowserHandOffs::exportExtensions().size(), 13u);
}

TEST_F(BrowserHandOffsTest, WithoutThePhotoLibraryTheExportSaysSoAndStartsNothing) {
    auto library = photos::PhotoLibrary::shared();
    const size_t before = library->fetchAssets().size();
    picture("a.jpg");
    screen.selected = {path("a.jpg")};
    {
        // The braces end `gone` right after the call, so the assets below are counted when it has
        // been destroyed.
        PhotoLibraryServiceGone gone;
        handOffs.exportSelection(std::nullopt);
    }
    EXPECT_EQ(screen.failures, (std::vector<std::string>{photos::PhotoLibraryService::kNotAvailable}));
    EXPECT_TRUE(screen.jobs.empty()) << "no job was started";
    EXPECT_EQ(library->fetchAssets().size(), before);
    // Unlike a cancelled export, which still hands the selection over, this one is refused before
    // any job exists, so the user's choice is left for another try.
    EXPECT_EQ(screen.selected, (std::vector<std::string>{path("a.jpg")})) << "the selection stays";
}

TEST_F(BrowserHandOffsTest, ALibraryImportSaysWhatItWroteAndWhatFailed) {
    const std::vector<std::string> two{path("In/a.jpg"), path("In/b.jpg")};
    struct Case {
        const char* what;
        size_t wanted;
        std::vector<std::string> written;
        bool lists, cancelled;
        std::vector<std::string> messages, failures;
    } cases[] = {
        {"all written", 2, two, true, false, {FileBundleLocalizedString("ImportedSuccessfully")}, {}},
        {"one of three failed", 3, two, true, false, {}, {"1 of 3"}},
        {"none written", 2, {}, true, false, {}, {FileBundleLocalizedString("ImportFailed")}},
        {"in a destination picker", 2, two, false, false, {FileBundleLocalizedString("ImportedSuccessfully")}, {}},
        {"cancelled", 2, {two.front()}, true, true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen.messages.clear();
        screen.failures.clear();
        screen.added.clear();
        screen.totals.clear();
        screen.titles.clear();
        screen.scrolledTo.clear();
        screen.job = StandInCollaboratorJob{};
        screen.job.cancelled = c.cancelled;
        screen.written = c.written;
        screen.lists = c.lists;
        const int ends = screen.importEnds;
        // Ten bytes each make the total easy to follow: three assets announce 30. It covers what
        // was wanted, not what was written, so the failed and the cancelled cases announce it in
        // full.
        std::vector<photos::Asset> assets(c.wanted);
        for (auto& a : assets) a.fileSize = 10;

        handOffs.importFromLibrary(assets);

        EXPECT_EQ(screen.titles, std::vector<std::string>{FileBundleLocalizedString("Importing")});
        EXPECT_EQ(screen.totals, std::vector<uint64_t>{10 * c.wanted});
        EXPECT_EQ(screen.job.idleHolds, 1);
        EXPECT_EQ(screen.job.watcherPauses, 1);
        EXPECT_EQ(screen.messages, c.messages);
        ASSERT_EQ(screen.failures.size(), c.failures.size());
        for (size_t i = 0; i < c.failures.size(); ++i) {
            // "1 of 3" is a mark in the table, not the expected text: the wording is localized, so
            // the check looks for both numbers (3 wanted less 2 written is 1 failed) and for no
            // placeholder left unfilled.
            if (c.failures[i] == "1 of 3") {
                EXPECT_NE(screen.failures[i].find('1'), std::string::npos) << screen.failures[i];
                EXPECT_NE(screen.failures[i].find('3'), std::string::npos) << screen.failures[i];
                EXPECT_EQ(screen.failures[i].find("%d"), std::string::npos) << screen.failures[i];
            } else {
                EXPECT_EQ(screen.failures[i], c.failures[i]);
            }
        }
        // The list hears of new items only where it lists imports, but the scroll to the first
        // written item is asked for either way. A cancelled import still lists the one item it
        // wrote, without a message.
        EXPECT_EQ(screen.added, c.lists ? c.written : std::vector<std::string>{});
        EXPECT_EQ(screen.scrolledTo, c.written.empty() ? "" : c.written.front());
        EXPECT_EQ(screen.importEnds, ends + 1) << "the album screens hear of every end";
    }

    const size_t jobs = screen.jobs.size();
    handOffs.importFromLibrary({});
    EXPECT_EQ(screen.jobs.size(), jobs) << "nothing to import starts no job";
}

TEST_F(BrowserHandOffsTest, ThePickersResultsAreStoredUnderFreeNamesInTheListedFolder) {
    // The picker opens only on a source the device has.
    photos::ImagePickerController::setCameraAvailable(false);
    handOffs.pick(photos::ImagePickerSourceType::Camera);
    EXPECT_TRUE(screen.shown.empty());
    photos::ImagePickerController::setCameraAvailable(true);
    handOffs.pick(photos::ImagePickerSourceType::Camera);
    ASSERT_EQ(screen.shown.size(), 1u);
    auto picker = std::dynamic_pointer_cast<photos::ImagePickerController>(screen.shown.front());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), photos::ImagePickerSourceType::Camera);
    EXPECT_TRUE(picker->allowsEditing());
    handOffs.pickerCancelled();
    EXPECT_EQ(screen.dismissals, 1);

    photos::ImagePickerInfo shot;
    shot.mediaType = photos::ImagePickerInfo::kImage;
    shot.originalImage = platform::Image::filled(8, 8, platform::Color::whiteColor());
    // The same shot twice forces a name clash: the first takes "Picture.jpg", the second finds it
    // in use and becomes "Picture 2.jpg".
    handOffs.pickerFinished(shot);
    handOffs.pickerFinished(shot);
    EXPECT_EQ(screen.dismissals, 3);
    EXPECT_TRUE(exists("In/Picture.jpg"));
    EXPECT_TRUE(exists("In/Picture 2.jpg"));
    EXPECT_EQ(screen.added, (std::vector<std::string>{path("In/Picture.jpg"), path("In/Picture 2.jpg")}));
    EXPECT_EQ(screen.scrolledTo, path("In/Picture 2.jpg"));

    // Plain text will do, as the file is taken over byte for byte without being read as a video.
    // It is also gone from here afterwards, which the failing case below relies on.
    write("clip.mp4", "movie");
    photos::ImagePickerInfo movie;
    movie.mediaType = photos::ImagePickerInfo::kMovie;
    movie.mediaURL = platform::URL::fileURLWithPath(path("clip.mp4")).absoluteString();
    handOffs.pickerFinished(movie);
    EXPECT_EQ(fixtures::readText(path("In/video.mp4")), "movie");
    EXPECT_EQ(screen.messages, std::vector<std::string>(3, FileBundleLocalizedString("ImportedSuccessfully")));

    // Nothing stored is said, and nothing is listed: no picture, a movie whose file is gone.
    const size_t listed = screen.added.size();
    photos::ImagePickerInfo noPicture;
    noPicture.mediaType = photos::ImagePickerInfo::kImage;
    for (const auto& nothing : {noPicture, movie}) handOffs.pickerFinished(nothing);
    EXPECT_EQ(screen.failures, std::vector<std::string>(2, FileBundleLocalizedString("ImportFailed")));
    EXPECT_EQ(screen.added.size(), listed);
    // Two shots, the movie and the two failures: a result that stores nothing still runs as a job,
    // while opening and cancelling the picker start none.
    EXPECT_EQ(screen.jobs, std::vector<std::string>(5, "camera"));

    // A library item is a library import.
    screen.written = {path("In/lib.jpg")};
    photos::ImagePickerInfo item;
    // No media type is set: the asset alone sends the result to the library import instead of the
    // camera's path.
    item.asset = photos::Asset{};
    handOffs.pickerFinished(item);
    EXPECT_EQ(screen.jobs.back(), "library import");
}

TEST_F(BrowserHandOffsTest, ThePickerAnswersNothingOnceItsScreenIsGone) {
    photos::ImagePickerController::setCameraAvailable(true);
    auto owner = std::make_shared<int>(0);
    // The aliasing constructor shares the count of `owner` but points at the fixture's member, so
    // the tie can expire without anything deleting the hand-offs.
    std::shared_ptr<BrowserHandOffs> tie(owner, &handOffs);
    screen.owner = &tie;
    handOffs.pick(photos::ImagePickerSourceType::Camera);
    ASSERT_TRUE(screen.root->presentedViewController());
    ASSERT_TRUE(driver.tapBarItem("Cancel")) << driver.dumpScreen();
    driver.pump();
    EXPECT_EQ(screen.dismissals, 1) << "while the screen lives the answer reaches it";
    EXPECT_FALSE(screen.root->presentedViewController());

    handOffs.pick(photos::ImagePickerSourceType::Camera);
    ASSERT_TRUE(screen.root->presentedViewController());
    // Both pointers hold the same count, so both must go before the picker's weak tie expires. The
    // hand-offs themselves live on, so it is the expired tie that keeps the answer from the
    // screen.
    tie.reset();
    owner.reset();  // the screen goes while its picker is up
    ASSERT_TRUE(driver.tapBarItem("Cancel")) << driver.dumpScreen();
    driver.pump();
    EXPECT_EQ(screen.dismissals, 1);
    EXPECT_TRUE(screen.jobs.empty());
}

TEST_F(BrowserHandOffsTest, TheInboxMovesIntoImportedAndTheListingLooksAgain) {
    handOffs.takeInbox();
    EXPECT_EQ(screen.reloads, 0) << "no Inbox, nothing to look at";
    write("Inbox/a.txt", "new");
    write("Imported/a.txt", "old");
    handOffs.takeInbox();
    // The newcomer gets the free name and the older file keeps its own, so nothing in Imported is
    // overwritten.
    EXPECT_EQ(fixtures::readText(path("Imported/a 2.txt")), "new");
    EXPECT_EQ(fixtures::readText(path("Imported/a.txt")), "old");
    // The folder itself stays and is merely emptied; is_empty would throw if it were gone.
    EXPECT_TRUE(fs::is_empty(path("Inbox")));
    EXPECT_EQ(screen.reloads, 1);
}
