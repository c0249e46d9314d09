// LocalDocumentsTest.cpp — the archives of the Documents root listed as the local documents and
// extracted into the albums, driven as a finger drives it: "Extract" makes a new album of a folder
// and puts a single file into the default album; "Extract To..." chooses an album, the Documents
// root or a device library album in the album picker; the album archive browser does the same;
// files no album would show stay in the archive, and the user is told.
#include <gtest/gtest.h>

#include "AlbumScreensFixture.h"
#include "TestFiles.h"
#include "ZipFixtures.h"
#include "archive/screens/ArchiveBrowserService.h"
#include "photolibrary/PhotoZeltoLocalDocument.h"
#include "photolibrary/ViewDocumentController.h"

using namespace album_test;
namespace ui = platform::ui;

namespace {

class LocalDocuments : public AlbumScreens {
protected:
    void SetUp() override {
        AlbumScreens::SetUp();
        BrowserServices::setArchive(std::make_shared<ArchiveBrowserService>());
    }
    // A zip of the Documents root holding real pictures under the given names.
    void zip(const std::string& name, const std::vector<std::string>& entries) {
        std::vector<std::pair<std::string, std::string>> content;
        const std::string sample = mediaFile("sample.jpg");
        const std::string bytes = fixtures::readText(sample);
        for (const auto& e : entries) content.push_back({e, bytes});
        ASSERT_TRUE(fixtures::writeStoredZip(path(name), content));
    }
    bool busy() {
        for (auto* stack : {nav.get(), presentedNav().get()}) {
            if (!stack) continue;
            for (auto& vc : stack->viewControllers())
                if (auto b = std::dynamic_pointer_cast<FileManagerController>(vc); b && b->isExecuting()) return true;
        }
        return false;
    }
    std::shared_ptr<ui::NavigationController> presentedNav() const {
        return std::dynamic_pointer_cast<ui::NavigationController>(nav->presentedViewController());
    }
    // Until no screen works and what the list's rows read off the main loop (a library album's
    // count) has come.
    bool settle() {
        return driver.runUntil([&] { return !busy(); }, 20) && coversCame() && (driver.pump(), true);
    }
    bool tap(const std::string& title) {
        settle();
        bool ok = driver.tapBarItem(title) || driver.tapRowWithText(title);
        if (!ok) ADD_FAILURE() << "nothing titled " << title << " on\n" << driver.dumpScreen();
        driver.pump();
        return ok;
    }
    std::shared_ptr<PhotoZeltoLocalDocument> openDocuments() {
        show();
        settle();
        const auto texts = rowTexts(2);
        EXPECT_EQ(texts.size(), 1u);
        if (texts.empty() || !tap(texts.front())) return nullptr;
        settle();
        return std::dynamic_pointer_cast<PhotoZeltoLocalDocument>(nav->topViewController());
    }
    // The archive's sheet, answered.
    bool sheet(const std::string& archive, const std::string& choice) {
        if (!tap(archive)) return false;
        bool ok = answer(choice);
        settle();
        return ok;
    }
    std::vector<std::string> entries(const std::string& rel) const {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(path(rel), ec)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(LocalDocuments, ExtractMakesAnAlbumOfAFolderAndPutsASingleFileIntoTheDefaultAlbum) {
    fs::create_directories(path(".Trip"));
    picture(".Default Album/p.jpg");
    zip("trip.zip", {"Trip/a.jpg", "Trip/b.jpg"});
    zip("one.zip", {"p.jpg"});
    zip("mix.zip", {"x.jpg", "y.jpg"});
    write("notes.txt");  // not an archive: not listed
    auto docsList = openDocuments();
    ASSERT_TRUE(docsList);
    EXPECT_FALSE(driver.tapRowWithText("notes.txt")) << "only archives are listed";

    const struct {
        const char* archive;
        const char* arrived;
    } cases[] = {
        {"trip.zip", ".Trip 2/a.jpg"},          // a folder becomes an album, under a free name
        {"one.zip", ".Default Album/p 2.jpg"},  // a single file goes into the default album
        {"mix.zip", ".mix/y.jpg"},              // several entries arrive as one album
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        ASSERT_TRUE(sheet(c.archive, "Extract"));
        EXPECT_TRUE(fs::exists(path(c.arrived))) << ::testing::PrintToString(entries(""));
    }
    EXPECT_EQ(entries(".Trip"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(path("Trip")));
    EXPECT_FALSE(fs::exists(path("p.jpg")));

    // A long press on a row opens nothing.
    // (once the notice of the last extraction, which may cover the first row, has gone)
    ASSERT_TRUE(driver.runUntil([&] { return driver.longPressRow(0, 0); }, 10)) << driver.dumpScreen();
    driver.pump();
    EXPECT_FALSE(driver.topAlert());
}

TEST_F(LocalDocuments, FilesNoAlbumWouldShowStayInTheArchiveAndTheUserIsTold) {
    zip("mixed.zip", {"Trip/a.jpg", "Trip/notes.txt", "Trip/sub/manual.pdf"});
    zip("manual.zip", {"manual.pdf"});
    zip("texts.zip", {"Texts/a.txt", "Texts/b.txt"});
    ASSERT_TRUE(openDocuments());
    const struct {
        const char* archive;
        std::vector<std::string> refused;
    } cases[] = {
        {"mixed.zip", {"“notes.txt”", "“manual.pdf”"}},
        {"manual.zip", {"“manual.pdf”"}},
        {"texts.zip", {"“a.txt”", "“b.txt”"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        ASSERT_TRUE(sheet(c.archive, "Extract"));
        ASSERT_TRUE(driver.runUntil([&] { return driver.topAlert() != nullptr; }, 20)) << driver.dumpScreen();
        const std::string text = alertText();
        for (const auto& name : c.refused) EXPECT_NE(text.find(name), std::string::npos) << text;
        EXPECT_NE(text.find("jpg"), std::string::npos) << text;
        ASSERT_TRUE(answer("OK"));
        settle();
    }
    // The pictures arrived; nothing else is anywhere in the albums, and no empty album was made.
    EXPECT_TRUE(fs::exists(path(".Trip/a.jpg"))) << ::testing::PrintToString(entries(""));
    std::vector<std::string> hidden;
    for (auto it = fs::recursive_directory_iterator(docs); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && it->path().extension() != ".jpg" && it->path().extension() != ".zip")
            hidden.push_back(it->path().lexically_relative(docs).string());
    EXPECT_EQ(hidden, std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(path(".Texts")));
    EXPECT_EQ(entries(".Default Album"), std::vector<std::string>{});
}

TEST_F(LocalDocuments, ExtractToChoosesAnAlbumTheRootOrALibraryAlbumInThePicker) {
    fs::create_directories(path(".C"));
    zip("trip.zip", {"Trip/a.jpg"});
    const std::string tripAlbum = libraryAlbum("Holiday", 1);
    ASSERT_TRUE(openDocuments());

    // An album opened in the picker: the contents arrive inside it under their planned names.
    ASSERT_TRUE(sheet("trip.zip", "Extract To..."));
    ASSERT_TRUE(presentedNav()) << "the album picker";
    ASSERT_TRUE(tap("C (0)"));
    settle();
    ASSERT_TRUE(tap("Choose"));
    settle();
    EXPECT_FALSE(presentedNav());
    EXPECT_TRUE(fs::exists(path(".C/Trip/a.jpg"))) << ::testing::PrintToString(entries(".C"));

    // A library album opened and chosen in the picker: the pictures go into it and nothing stays
    // in the folders.
    auto docsList = std::dynamic_pointer_cast<PhotoZeltoLocalDocument>(nav->topViewController());
    ASSERT_TRUE(docsList);
    const auto album =
        PhotoFileManagerController::libraryAlbumFromItem(PhotoFileManagerController::kLibraryAlbumPrefix + tripAlbum);
    ASSERT_TRUE(album);
    const size_t before = library->fetchAssetsInCollection(*album, {}).size();
    ASSERT_TRUE(sheet("trip.zip", "Extract To..."));
    ASSERT_TRUE(tap("Holiday(1)"));
    settle();
    ASSERT_TRUE(tap("Choose"));
    driver.runUntil([&] { return library->fetchAssetsInCollection(*album, {}).size() > before; }, 20);
    settle();
    EXPECT_FALSE(presentedNav());
    EXPECT_EQ(library->fetchAssetsInCollection(*album, {}).size(), before + 1);
    EXPECT_EQ(entries(".Default Album"), std::vector<std::string>{}) << "the extracted copy is gone";
    EXPECT_FALSE(fs::exists(path(".Trip")));

    // The Documents root chosen afterwards extracts into albums again.
    ASSERT_TRUE(sheet("trip.zip", "Extract To..."));
    ASSERT_TRUE(tap("Choose"));
    settle();
    EXPECT_TRUE(fs::exists(path(".Trip/a.jpg")));
    EXPECT_EQ(library->fetchAssetsInCollection(*album, {}).size(), before + 1) << "no library album this time";
    ASSERT_TRUE(sheet("trip.zip", "Extract"));
    EXPECT_TRUE(fs::exists(path(".Trip 2/a.jpg"))) << "nor for a plain Extract";
    EXPECT_EQ(library->fetchAssetsInCollection(*album, {}).size(), before + 1);
}

TEST_F(LocalDocuments, TheArchiveBrowserExtractsIntoAlbumsToo) {
    zip("trip.zip", {"Trip/a.jpg", "Trip/b.jpg"});
    fs::create_directories(path(".Trip"));
    ASSERT_TRUE(openDocuments());
    ASSERT_TRUE(sheet("trip.zip", "View File"));
    ASSERT_TRUE(presentedNav() &&
                std::dynamic_pointer_cast<ViewDocumentController>(presentedNav()->topViewController()))
        << driver.dumpScreen();
    settle();
    ASSERT_TRUE(tap("Trip"));
    ASSERT_TRUE(std::dynamic_pointer_cast<ViewDocumentController>(presentedNav()->topViewController()))
        << "an archive folder opens in the album flavour";
    ASSERT_TRUE(driver.back());
    driver.pump();

    // The browser's own "Extract To...": the Documents root chosen in the picker makes an album.
    ASSERT_TRUE(tap("Action"));
    ASSERT_TRUE(answer("Extract To..."));
    ASSERT_TRUE(tap("Choose"));
    driver.runUntil([&] { return fs::exists(path(".Trip 2/b.jpg")); }, 20);
    settle();
    EXPECT_EQ(entries(".Trip 2"), (std::vector<std::string>{"a.jpg", "b.jpg"}))
        << ::testing::PrintToString(entries(""));
    EXPECT_FALSE(fs::exists(path("Trip")));
}

}  // namespace
