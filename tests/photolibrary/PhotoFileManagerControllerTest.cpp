// PhotoFileManagerControllerTest.cpp — the album layer's file actions: zips of albums, of the local
// documents and of device albums into the Documents root (named, complete or absent, never holding
// themselves), paste names, and deletions that take thumbnails and locks along.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "AlbumScreensFixture.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/Thread.h"

using namespace album_test;

namespace {

// Reads the names in a zip through libarchive. A folder's trailing slash is cut, so "Trip/" and
// "Trip" give the same name. A file that cannot be opened gives an empty set, which then fails the
// comparison in the test.
std::set<std::string> zipEntries(const std::string& zip) {
    std::set<std::string> names;
    struct archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, zip.c_str(), 10240) == ARCHIVE_OK) {
        struct archive_entry* e;
        // The loop stops at the end of the archive and at a warning or error alike, so names
        // behind a damaged header would be missing from the set.
        while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
            std::string n = archive_entry_pathname(e);
            if (!n.empty() && n.back() == '/') n.pop_back();
            names.insert(n);
            archive_read_data_skip(a);
        }
    }
    archive_read_free(a);
    return names;
}

class AlbumFiles : public AlbumScreens {
protected:
    // Selects the rows in edit mode and presses the zip item; waits for the job.
    void zipRows(const std::vector<std::string>& rows) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the tests check
        // for the zip themselves afterwards.
        ASSERT_TRUE(driver.tapBarItem("Edit"));
        for (const auto& r : rows) ASSERT_TRUE(tapRow(r)) << r << "\n" << driver.dumpScreen();
        ASSERT_TRUE(driver.tapBarItem("Compression.png")) << driver.dumpScreen();
        ASSERT_TRUE(waitIdle());
        driver.pump();
    }
    std::vector<std::string> rootFiles() const {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(docs))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        // Directory iteration has no fixed order. Sorted by bytes, "Trip 2.zip" comes before
        // "Trip.zip", since a space is lower than a dot.
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The number in a row title counts direct children: .Trip holds a.jpg and Day1, hence "Trip (2)",
// and b.txt one level down adds nothing. Both albums go into one zip, named Trip.zip.
TEST_F(AlbumFiles, AlbumZipsGoToTheRootWithoutLeadingDots) {
    picture(".Trip/a.jpg");
    write(".Trip/Day1/b.txt");
    picture(".Home/h.jpg");
    show();
    zipRows({"Trip (2)", "Home (1)"});
    ASSERT_TRUE(fs::exists(path("Trip.zip"))) << driver.dumpScreen();
    EXPECT_EQ(zipEntries(path("Trip.zip")),
              (std::set<std::string>{"Trip", "Trip/a.jpg", "Trip/Day1", "Trip/Day1/b.txt", "Home", "Home/h.jpg"}));
    // Edit mode has to be over here, because the next zipRows enters it again with its own tap on
    // Edit.
    EXPECT_TRUE(list->selectedRows().empty());
    EXPECT_FALSE(list->isEditing());

    // Trip.zip is taken by now, so the same row must give a zip with a number before the
    // extension.
    zipRows({"Trip (2)"});
    EXPECT_EQ(rootFiles(), (std::vector<std::string>{"Trip 2.zip", "Trip.zip"}));
    EXPECT_EQ(zipEntries(path("Trip 2.zip")),
              (std::set<std::string>{"Trip", "Trip/a.jpg", "Trip/Day1", "Trip/Day1/b.txt"}));
}

// Only a.zip and b.rar count in the row title and go into the zip; notes.txt does neither. The
// finished zip is itself an archive in the root, so the second round has to look for "Documents
// (3)".
TEST_F(AlbumFiles, LocalDocumentsZipHoldsEveryArchiveButItself) {
    write("a.zip", "zipdata");
    write("b.rar", "rardata");
    write("notes.txt");
    show();
    zipRows({"Documents (2)"});
    const std::string made = path(FileBundleLocalizedString("PhotoZelto_Local_Document") + ".zip");
    ASSERT_TRUE(fs::exists(made)) << driver.dumpScreen();
    EXPECT_EQ(zipEntries(made), (std::set<std::string>{"a.zip", "b.rar"}));
    // A second zip of the entry holds the first, never itself.
    zipRows({"Documents (3)"});
    const std::string second = path(FileBundleLocalizedString("PhotoZelto_Local_Document") + " 2.zip");
    ASSERT_TRUE(fs::exists(second));
    EXPECT_EQ(zipEntries(second), (std::set<std::string>{"a.zip", "b.rar", "Documents.zip"}));
}

// Covers titles that cannot serve as folder names as they stand: two that are equal, one that
// climbs out with "..", and one with a slash inside.
TEST_F(AlbumFiles, LibraryAlbumsOfOneTitleGetFoldersOfTheirOwn) {
    libraryAlbum("Favorites", 1);
    libraryAlbum("Favorites", 2);
    libraryAlbum("../x", 1);
    libraryAlbum("Paris/2019", 1);
    show();
    const auto albums = list->assetGroups();
    ASSERT_GE(albums.size(), 4u);
    std::vector<std::string> items;
    // The list may hold groups of other types, so only those of type Album are taken, and exactly
    // the four made above must remain.
    for (const auto& a : albums)
        if (a.type == photos::CollectionType::Album) items.push_back(PhotoFileManagerController::libraryAlbumItem(a));
    ASSERT_EQ(items.size(), 4u);
    const std::string zip = container_.home().string() + "/out.zip";
    auto result = PhotoFileManagerController::zipMethod(docs, zip, items, nullptr);
    ASSERT_TRUE(result.written);
    EXPECT_TRUE(result.leftOut.empty());
    std::map<std::string, int> perFolder;
    for (const auto& e : zipEntries(zip)) {
        // Every name stays inside the archive: no component leaves it, none is absolute.
        EXPECT_NE(e.front(), '/') << e;
        // The added slashes let one search find ".." at the start, middle or end of a name: "../x"
        // becomes "/../x/" and is caught, while a name such as "..x" is not.
        EXPECT_EQ(("/" + e + "/").find("/../"), std::string::npos) << e;
        const auto slash = e.find('/');
        // Counts entries by their first component. A folder's own entry has lost its trailing
        // slash in zipEntries, so it has no slash left and is not counted.
        if (slash != std::string::npos) ++perFolder[e.substr(0, slash)];
    }
    // Must come before the lookups below, since operator[] on a map adds a missing key and would
    // change the size.
    EXPECT_EQ(perFolder.size(), 4u);
    // A sum of 3 with a product of 2 fits only the counts 1 and 2, in either order. The test thus
    // leaves open which of the two albums keeps the plain title; both in one folder would give 3
    // and 0.
    EXPECT_EQ(perFolder["Favorites"] + perFolder["Favorites_sys2"], 3);
    EXPECT_EQ(perFolder["Favorites"] * perFolder["Favorites_sys2"], 2);
    // The library exports went with the job.
    size_t scratch = 0;
    for (auto& e : fs::directory_iterator(FileUtil::tempDirectory())) scratch += e.is_directory() ? 1 : 0;
    EXPECT_EQ(scratch, 0u);
}

TEST_F(AlbumFiles, CancelledZipLeavesNothing) {
    picture(".Trip/a.jpg");
    const std::string zip = path("Trip.zip");
    // Stays empty unless zipMethod returned, which tells a job that never got there from one that
    // reports a cancel. It is declared ahead of the job owner because the job writes to it by
    // reference.
    std::optional<PhotoFileManagerController::ZipResult> result;
    platform::JobOwner jobs;  // ends the job before what it uses goes
    auto t = jobs.start([&] {
        // The job cancels its own thread before it starts zipping, so the cancel is there from the
        // outset and the outcome does not depend on timing.
        platform::Thread::current()->cancel();
        result = PhotoFileManagerController::zipMethod(docs, zip, {path(".Trip")}, nullptr);
    });
    // The result is written on the other thread, so it may be read only once that thread has
    // finished.
    ASSERT_TRUE(t->waitUntilFinished(20));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->cancelled);
    EXPECT_FALSE(result->written);
    EXPECT_FALSE(fs::exists(zip));
}

// The dot goes only when an album directly in the root is pasted into another folder. Pasted back
// into the root it stays ".Trip", a dotted folder from deeper down keeps its name, and a name
// without a dot is unchanged. The test creates none of these paths.
TEST_F(AlbumFiles, PastedRootAlbumsLoseTheirDotElsewhere) {
    auto screen = PhotoFileManagerController::instance();
    struct Case {
        std::string source, folder, name;
    } cases[] = {
        {path(".Trip"), path(".Home"), "Trip"},
        {path(".Trip"), docs, ".Trip"},
        {path(".Home/.Sub"), path(".Trip"), ".Sub"},
        {path("plain"), path(".Trip"), "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(screen->getCopyOrCutFilename(c.source, c.folder), c.name) << c.source;
}

// The lock sits on a folder inside the album, not on the album itself, so this also shows that
// deletion looks below the selected row.
TEST_F(AlbumFiles, DeletingAnAlbumTakesItsThumbnailsAndLocks) {
    picture(".Trip/a.jpg");
    fs::create_directories(path(".Trip/Day1"));
    lock(".Trip/Day1", "d1");
    ThumbnailCache::getFirstThumbnail(path(".Trip"));
    const std::string thumb = ThumbnailCache::getThumbFileForPath(path(".Trip/a.jpg"), false, false);
    // Without a thumbnail on disk at this point, the check that it is gone afterwards would prove
    // nothing.
    ASSERT_TRUE(fs::exists(thumb));
    show();
    ASSERT_TRUE(driver.tapBarItem("Edit"));
    ASSERT_TRUE(tapRow("Trip (2)"));
    ASSERT_TRUE(driver.tapBarItem("Trash")) << driver.dumpScreen();
    driver.pump();
    // Two questions come in this order: the confirmation of the deletion first, then the password
    // of the locked Day1.
    ASSERT_TRUE(answer(FileBundleLocalizedString("OK")));
    ASSERT_TRUE(answerPassword("d1"));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(fs::exists(path(".Trip")));
    EXPECT_FALSE(fs::exists(thumb));
    EXPECT_FALSE(fs::exists(ThumbnailCache::getThumbMirrorDirectory(path(".Trip"))));
    EXPECT_EQ(password(".Trip/Day1"), "");
}

}  // namespace
