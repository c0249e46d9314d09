// OpenByTypeTest.cpp — the one dispatch that opens an item by its kind and lower-cased extension,
// in its fixed order, against recording stand-ins of the screens of the other libraries.
#include "BrowserScreenFixture.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "browser/ShowItemsIcon.h"
#include "platform/quicklook/PreviewController.h"

using namespace browser_test;
using platform::ui::ViewController;

namespace {

// One recorder stands in for the editor, viewer and media services; a create call logs a line of
// text and hands back an empty screen. The first test registers it, shows a folder holding one or
// more files of many kinds, and taps items one after another, reading from the log which service
// was asked and with which pages. Items that open without these services are checked by the sheet,
// preview or listing they bring up. The second test works on the icon display and holds the
// thumbnail maker on a latch, so that a tile can be examined before and after its thumbnail is
// delivered.
std::string names(const std::vector<std::string>& paths) {
    std::string out;
    // Only file names are kept, in the order received, so the expected strings pin the page order
    // without the container's path. An empty list gives "".
    for (auto& p : paths) out += (out.empty() ? "" : ",") + FileUtil::getFileName(p);
    return out;
}

// Every screen the dispatch may ask for, recorded as "kind name [pages]".
struct Recorder : IBrowserEditorService, IBrowserViewerService, IBrowserMediaService {
    std::vector<std::string> log;
    // A real, empty controller is returned rather than null, because the test goes on to check
    // that the browser presented it.
    std::shared_ptr<ViewController> screen(std::string entry) {
        log.push_back(std::move(entry));
        return std::make_shared<ViewController>();
    }
    std::shared_ptr<ViewController> createEditor(const EditorRequest& r) override {
        return screen("editor " + FileUtil::getFileName(r.path));
    }
    std::shared_ptr<ViewController> createPdfViewer(const PdfViewerRequest& r) override {
        return screen("pdf " + FileUtil::getFileName(r.path));
    }
    // This is the one entry that also records the start index, which has to point at the tapped
    // file within the pages.
    std::shared_ptr<ViewController> createWebPreview(const WebPreviewRequest& r) override {
        return screen("web " + FileUtil::getFileName(r.path) + " [" + names(r.files) + "] " +
                      std::to_string(r.currentIndex));
    }
    std::shared_ptr<ViewController> createEpubReader(const std::string& p) override {
        return screen("epub " + FileUtil::getFileName(p));
    }
    std::shared_ptr<ViewController> createPictureViewer(const PictureViewerRequest& r) override {
        return screen("picture " + FileUtil::getFileName(r.currentItem) + " [" + names(r.items) + "]");
    }
    std::shared_ptr<ViewController> createMoviePlayer(const std::vector<std::string>& files,
                                                      const std::string& p) override {
        return screen("movie " + FileUtil::getFileName(p) + " [" + names(files) + "]");
    }
    std::shared_ptr<ViewController> createMusicPlayer(const std::vector<std::string>& files,
                                                      const std::string& p) override {
        return screen("music " + FileUtil::getFileName(p) + " [" + names(files) + "]");
    }
};

}  // namespace

TEST_F(BrowserScreenTest, ItemsOpenByKindAndLowerCasedExtensionInTheFixedOrder) {
    // The set mixes upper and lower case, has two pictures and two clips so that page sets can
    // hold more than one file, and includes a name without an extension.
    const char* files[] = {"Photo.JPG", "b.png",     "song.mp3",  "tone.m4r",  "clip.mov",
                           "a.mp4",     "pack.zip",  "book.epub", "doc.pdf",   "card.vcf",
                           "page.mht",  "notes.txt", "README",    "movie.avi", "data.bin"};
    for (auto f : files) write(f);
    // This replaces the plain content written by the loop with a readable contact card, since the
    // quick preview further down is checked for its name and number.
    write("card.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Ray\r\nTEL;TYPE=CELL:+1 555 0199\r\nEND:VCARD\r\n");
    folder("Sub");
    // The same object fills all three roles, so one log shows the order and number of requests
    // across them. It is registered before the listing is shown.
    auto rec = std::make_shared<Recorder>();
    BrowserServices::setEditor(rec);
    BrowserServices::setViewers(rec);
    BrowserServices::setMedia(rec);
    show();
    // Pages are the files of the same group in the listing's order, which ignores case: b.png
    // comes before Photo.JPG. A tapped song gets only itself. In the web group, card.vcf,
    // data.bin, notes.txt, page.mht and README, page.mht sits at index 3 and data.bin at 1.
    // notes.txt and README are pages there, yet a tap on them opens the editor.
    const std::pair<const char*, const char*> cases[] = {
        {"Photo.JPG", "picture Photo.JPG [b.png,Photo.JPG]"},
        {"song.mp3", "music song.mp3 [song.mp3]"},
        {"tone.m4r", "music tone.m4r [tone.m4r]"},
        {"clip.mov", "movie clip.mov [a.mp4,clip.mov]"},
        {"book.epub", "epub book.epub"},
        {"doc.pdf", "pdf doc.pdf"},
        {"page.mht", "web page.mht [card.vcf,data.bin,notes.txt,page.mht,README] 3"},
        {"notes.txt", "editor notes.txt"},
        {"README", "editor README"},
        // Only the alternative player takes it: the preview shows it alone instead of nothing.
        {"movie.avi", "web movie.avi [movie.avi] 0"},
        {"data.bin", "web data.bin [card.vcf,data.bin,notes.txt,page.mht,README] 1"},
    };
    for (auto [name, expected] : cases) {
        // Emptying the log before each tap lets the size check prove that exactly one screen was
        // asked for.
        rec->log.clear();
        ASSERT_TRUE(tapItem(name)) << name;
        ASSERT_EQ(rec->log.size(), 1u) << name << "\n" << driver.dumpScreen();
        EXPECT_EQ(rec->log[0], expected);
        ASSERT_TRUE(screen->presentedViewController()) << name;
        // The presented screen has to go before the next tap, which is meant for the listing
        // beneath it.
        screen->dismissViewController(false);
        driver.pump();
    }
    // An archive shows its sheet, a contact card the quick preview, a folder its own listing.
    rec->log.clear();
    ASSERT_TRUE(tapItem("pack.zip"));
    EXPECT_EQ(alertTag(), FileManagerController::kArchiveSheetTag);
    // The sheet is answered with Cancel so that the next tap reaches the listing again.
    ASSERT_TRUE(answer(FileBundleLocalizedString("Cancel")));
    ASSERT_TRUE(tapItem("card.vcf"));
    ASSERT_TRUE(std::dynamic_pointer_cast<platform::quicklook::PreviewController>(screen->presentedViewController()))
        << driver.dumpScreen();
    EXPECT_EQ(screen->previewFiles(), std::vector<std::string>{path("card.vcf")});
    // The dump shows that the card was parsed: FN becomes the section title, and the TEL line with
    // TYPE=CELL becomes the "phone (cell)" row.
    const std::string card = driver.dumpScreen();
    EXPECT_NE(card.find("\"card.vcf\""), std::string::npos) << card;
    EXPECT_NE(card.find("Section \"Ann Ray\""), std::string::npos) << card;
    EXPECT_NE(card.find("\"phone (cell)\" | \"+1 555 0199\""), std::string::npos) << card;
    ASSERT_TRUE(driver.tapBarItem("Done"));
    driver.pump();
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(screen->previewFiles().empty()) << "the preview's items go with it";
    ASSERT_TRUE(tapItem("Sub"));
    EXPECT_EQ(top()->fullFolderPath(), path("Sub"));
    // The log was emptied before the archive was tapped, so this covers the archive, the card and
    // the folder together: none of them went to a recorded service.
    EXPECT_TRUE(rec->log.empty());
}

TEST_F(BrowserScreenTest, IconModeShowsThePlaceholderUntilTheCachedThumbnailArrives) {
    // A real picture is encoded, because the maker below passes the file on to the actual
    // thumbnail code.
    const auto picture = platform::Image::filled(40, 30, platform::Color{0, 0, 1, 1});
    const auto bytes = picture.jpegData(0.9);
    write("grid/a.jpg", std::string(bytes.begin(), bytes.end()));
    write("grid/b.txt");
    // Icons are the display option chosen in the settings; the browser's sheet offers no switch.
    CommonUtil::saveShowItemsOptionsValueType(1);
    auto browser = std::make_shared<Browser>();
    auto latch = std::make_shared<Latch>();
    // The maker is replaced before the browser is shown, so the first load already stops at the
    // latch. The lambda holds its own reference to the latch, which keeps it alive as long as the
    // maker.
    browser->imageLoader()->setImageMaker([latch](const std::string& p) {
        latch->wait();
        return ThumbnailCache::getThumbnailImage(p);
    });
    show(browser, "/grid");
    ASSERT_EQ(screen->showItemstype(), 1);
    // The tile is looked up again on each call, by the name of its file, so a tile rebuilt in the
    // meantime is still found.
    auto tile = [&](const std::string& name) {
        return std::dynamic_pointer_cast<ShowItemsIcon>(driver.findView([&](platform::ui::View& v) {
            auto icon = dynamic_cast<ShowItemsIcon*>(&v);
            return icon && FileUtil::getFileName(icon->filepath()) == name;
        }));
    };
    ASSERT_TRUE(tile("a.jpg")) << driver.dumpScreen();
    // Once the latch is reached, the load is known to be under way and held. The placeholder seen
    // next is therefore the state before delivery, not the sign of a load that never started.
    ASSERT_TRUE(driver.runUntil([&] { return latch->isReached(); }, 10));
    EXPECT_EQ(tile("a.jpg")->assetImageView()->image().name, "Placeholder.png") << "at once, before the thumbnail";
    EXPECT_EQ(tile("b.txt")->assetImageView()->image().name, "txt.png");
    // Until this release the maker stays blocked, so no thumbnail can arrive.
    latch->release();
    // The wait looks for a bitmap in the tile's image rather than for a name.
    ASSERT_TRUE(driver.runUntil([&] { return tile("a.jpg")->assetImageView()->image().image != nullptr; }, 10))
        << driver.dumpScreen();
    EXPECT_TRUE(exists(ThumbnailCache::getThumbFileForPath(path("grid/a.jpg"), false, false)))
        << "the thumbnail went to the cache";
    // The sheet has no row that switches back to the list.
    ASSERT_TRUE(driver.tapBarItem("Action"));
    // No button carries this title, so `answer` fails and the sheet stays up for the Cancel below.
    EXPECT_FALSE(answer(BasicLocalizedString("Show items as list"))) << driver.dumpScreen();
    EXPECT_EQ(screen->showItemstype(), 1);
    EXPECT_TRUE(answer(FileBundleLocalizedString("Cancel")));
}
