/*
 * Drives the traffic between the photo library and the local folders: exports with their naming
 * rules, save jobs with their counts, deletion, albums and local album names. Most tests write a
 * picture or video to a source folder, save it to the library to get an asset, and hand that asset
 * to the function under test. Work that waits for an alert or for another job runs on a background
 * thread owned by a JobOwner, while the test's own thread answers or watches. Import format and
 * the keep-time option are saved settings, so each test sets what it relies on before exporting.
 */
#include "Common/Utils/photos/UPickPhotoUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/IActionProgress.h"
#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/photos/AlAssetMethod.h"
#include "Common/Utils/photos/PhotoLibraryImport.h"
#include "Common/Utils/photos/PhotoLibraryUtil.h"
#include "Common/Utils/photos/PhotoZeltoUtils.h"
#include "Common/Utils/settings/ImageSettings.h"
#include "MediaFixtures.h"
#include "UITestEnvironment.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Thread.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/ui/PhotoLibraryAlerts.h"
#include "platform/ui/controllers/AlertController.h"

namespace fs = std::filesystem;
using platform::photos::PhotoLibrary;

namespace {

// Sets up an authorized library, a source folder and helpers that turn a file name into a file or
// a library asset. The helpers report problems with EXPECT, because ASSERT cannot be used in a
// function that returns a value.
class PhotoAccessTest : public UITestEnvironment {
protected:
    void SetUp() override {
        UITestEnvironment::SetUp();
        // The library's deletion question is put in an alert, as the program with a console puts it.
        PhotoLibrary::setQuestions(std::make_shared<platform::photos::PhotoLibraryAlerts>());
        lib_ = PhotoLibrary::shared();
        ASSERT_TRUE(lib_);
        lib_->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
        src_ = container_.home() / "src";
        fs::create_directories(src_);
    }
    void TearDown() override {
        UITestEnvironment::TearDown();
        // The question handler is set on the class, not on this fixture, so it would otherwise
        // remain for tests that follow.
        PhotoLibrary::setQuestions(nullptr);
    }
    std::string picture(const std::string& name, int w = 64, int h = 48) {
        const std::string p = (src_ / name).string();
        EXPECT_TRUE(fixtures::writeQuadrantPicture(p, w, h));
        return p;
    }
    std::string video(const std::string& name) {
        const std::string p = (src_ / name).string();
        EXPECT_TRUE(fixtures::writeTestVideo(p, 64, 48, 5));
        return p;
    }
    // A null album means the library alone. On failure an empty asset comes back, so the caller
    // goes on without touching an empty optional, and the failure is already recorded.
    UPickPhotoUtil::Asset saved(const std::string& path) {
        auto assets = UPickPhotoUtil::addAssetToGroupWithURL(path, nullptr);
        EXPECT_TRUE(assets && assets->size() == 1) << path;
        return assets && !assets->empty() ? assets->front() : UPickPhotoUtil::Asset{};
    }
    // Runs `job` on a background thread and presses `button` of the confirmation it raises.
    bool runConfirmed(const std::function<bool()>& job, const char* button) {
        // -1 means the job has not returned yet; 0 and 1 are its result. The waiting code below
        // can thus tell a refusal from a job still running.
        std::atomic<int> outcome{-1};
        platform::JobOwner jobs;  // ends the job before what it uses goes
        auto t = jobs.start([&] { outcome = job() ? 1 : 0; });
        // The main run loop is kept turning here because the job blocks on its own thread until
        // the alert is answered. The wait is limited to 10 seconds, so a job that raises no alert
        // fails the test instead of hanging it.
        EXPECT_TRUE(
            platform::RunLoop::main().runUntil([] { return platform::ui::AlertRegistry::shared().count() == 1; }, 10));
        if (auto alert = platform::ui::AlertRegistry::shared().top()) alert->pressButton(*alert->indexOfButton(button));
        // The loop must go on after the press, until the job has taken the answer and stored its
        // outcome.
        EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return outcome >= 0; }, 10));
        t->waitUntilFinished(10);
        return outcome == 1;
    }

    std::shared_ptr<PhotoLibrary> lib_;
    fs::path src_;
};

// Adds up what a job reports. The total starts at -1 so that a job which never announces one
// differs from a job that announces 0.
struct CountingProgress : IActionProgress {
    double total = -1;
    int finished = 0;
    void setProgressTotal(double t) override { total = t; }
    void progressFinished(uint64_t n) override { finished += int(n); }
};

}  // namespace

TEST_F(PhotoAccessTest, ExportNamesFollowTheFormatAndTakeTheNextFreeName) {
    const auto asset = saved(picture("IMG_0001.png"));
    const fs::path out = container_.home() / "Documents" / ".Trip";
    fs::create_directories(out);
    // Each case puts a file under the name the export would take first, so the export has to move
    // on to the next one, such as IMG_0001 2.jpg.
    struct Case {
        const char* format;
        const char* taken;
        const char* expected;
        const char* magic;  // the first bytes of what was written
    } cases[] = {
        {"jpg", "IMG_0001.jpg", "IMG_0001 2.jpg", "\xFF\xD8"},
        {"png", "IMG_0001.png", "IMG_0001 2.png", "\x89PNG"},
        {"Automatic", "IMG_0001.png", "IMG_0001 2.png", "\x89PNG"},
    };
    for (const auto& c : cases) {
        fs::remove_all(out);
        fs::create_directories(out);
        // The format is a saved setting read by the export, not an argument, so it has to be
        // stored before each call.
        ImageSettings::saveImageFormatForImport(c.format);
        { std::ofstream(out / c.taken) << "taken"; }
        const std::string path = UPickPhotoUtil::exportAssetFromLibrary(asset, out.string(), nullptr, true);
        EXPECT_EQ(path, (out / c.expected).string()) << c.format;
        // Reads as many bytes as the signature has, 2 for JPEG and 4 for PNG, so that the content
        // is checked and not just the extension.
        auto head = FileUtil::readFileData(path, std::string(c.magic).size());
        ASSERT_TRUE(head) << c.format;
        EXPECT_EQ(std::string(head->begin(), head->end()), c.magic) << c.format;
        // The last argument of the export was true, and both the thumbnail and the screen-size
        // preview are expected to be there when it returns.
        EXPECT_TRUE(fs::is_regular_file(ThumbnailCache::getThumbFileForPath(path, false, false))) << c.format;
        EXPECT_TRUE(ThumbnailCache::isHadScreenFilePath(path)) << c.format;
    }
    // "Automatic" writes the asset's own bytes.
    ImageSettings::saveImageFormatForImport("Automatic");
    fs::remove_all(out);
    fs::create_directories(out);
    // The folder was emptied first and no thumbnails are asked for; the export must match the
    // library's file byte for byte, which a re-encoded picture would not be expected to do.
    const std::string same = UPickPhotoUtil::exportAssetFromLibrary(asset, out.string(), nullptr, false);
    EXPECT_EQ(FileUtil::readFileToChar(same), FileUtil::readFileToChar(asset.filePath));
}

TEST_F(PhotoAccessTest, TwoExportsOfSameNamedItemsIntoOneFolderAtOnceKeepBoth) {
    // Two items with one file name, told apart by their sizes.
    auto pair = [&](const char* name, bool isVideo) {
        // Makes two assets with the same file name from two source folders, such as IMG_0001.png0
        // and IMG_0001.png1.
        std::vector<UPickPhotoUtil::Asset> assets;
        for (int i = 0; i < 2; ++i) {
            const fs::path folder = src_ / (std::string(name) + std::to_string(i));
            fs::create_directories(folder);
            const std::string path = (folder / name).string();
            // Videos last 2 and 3 seconds, pictures are 64 and 80 pixels wide; the checks below
            // use these differences to see which item a file holds.
            if (isVideo) EXPECT_TRUE(fixtures::writeTestVideo(path, 64, 48, 2 + i));
            else EXPECT_TRUE(fixtures::writeQuadrantPicture(path, 64 + 16 * i, 48));
            assets.push_back(saved(path));
        }
        return assets;
    };
    const struct {
        const char* what;
        const char* format;
        std::vector<UPickPhotoUtil::Asset> assets;
    } cases[] = {
        {"two pictures in their own format", "Automatic", pair("IMG_0001.png", false)},
        {"two pictures as jpg", "jpg", pair("IMG_0002.png", false)},
        {"two videos", "Automatic", pair("MOV_0001.mp4", true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImageSettings::saveImageFormatForImport(c.format);
        // A clash depends on timing, so each case is repeated with a freshly emptied folder.
        for (int round = 0; round < 4; ++round) {
            const fs::path out = container_.home() / "Documents" / ".Together";
            fs::remove_all(out);
            fs::create_directories(out);
            // Both threads raise this counter and spin until it reads 2, so the two exports start
            // as close together as possible and compete for the same free name.
            std::atomic<int> ready{0};
            std::string paths[2];
            std::shared_ptr<platform::Thread> threads[2];
            platform::JobOwner jobs;  // ends the jobs before what they use goes
            for (int i = 0; i < 2; ++i)
                threads[i] = jobs.start([&, i] {
                    ++ready;
                    while (ready < 2) {}
                    paths[i] = UPickPhotoUtil::exportAssetFromLibrary(c.assets[i], out.string(), nullptr, false);
                });
            // Each thread writes only its own slot of paths, and the slots are read only after
            // both threads have finished.
            for (auto& t : threads) ASSERT_TRUE(t->waitUntilFinished(60));
            ASSERT_FALSE(paths[0].empty());
            ASSERT_FALSE(paths[1].empty());
            EXPECT_NE(paths[0], paths[1]);
            // Counts every entry in the folder, so a placeholder or partial file left by either
            // export would show up as a third one.
            EXPECT_EQ(FileUtil::getCurrentFilesFullPath(out.string()).size(), 2u) << "both written, nothing else left";
            for (int i = 0; i < 2; ++i) {
                if (c.assets[i].isVideo()) {
                    // Video files are compared by byte size, pictures by pixel width. Either check
                    // fails if one export overwrote the other's file.
                    EXPECT_EQ(fs::file_size(paths[i]), c.assets[i].fileSize) << paths[i];
                } else {
                    auto size = platform::Image::pixelSizeOfFile(paths[i]);
                    ASSERT_TRUE(size) << paths[i];
                    EXPECT_EQ(size->width, c.assets[i].pixelWidth) << "each file holds its own item: " << paths[i];
                }
            }
        }
    }
}

TEST_F(PhotoAccessTest, VideoExportKeepsTheOriginTimeWhenAskedAndFailsWithoutLeavingAFile) {
    const std::string movie = video("MOV_1.mp4");
    const platform::Date origin(1500000000);
    // The time is set before the file is saved to the library, so that the asset can carry it over
    // to the export.
    ASSERT_TRUE(FileUtil::setFileModifiedDate(origin, movie));
    const auto asset = saved(movie);
    const fs::path out = container_.home() / "Documents" / ".Clips";
    fs::create_directories(out);

    // The same asset is exported twice into one folder; the second copy finds the first one's name
    // taken, yet each run checks only the path it was given.
    for (bool keep : {false, true}) {
        UPickPhotoUtil::saveKeepOriginDatetime(keep);
        EXPECT_EQ(UPickPhotoUtil::isKeepOriginDatetime(), keep);
        const std::string path = UPickPhotoUtil::exportAssetFromLibrary(asset, out.string(), nullptr, true);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(fs::file_size(path), asset.fileSize);
        auto modified = FileUtil::getFileMidified(path);
        ASSERT_TRUE(modified);
        // Kept times may differ by up to a second. Without the option the copy must be over 1000
        // seconds newer than the origin, which a file written now is by far.
        if (keep) EXPECT_NEAR(modified->timeIntervalSince1970(), origin.timeIntervalSince1970(), 1);
        else EXPECT_GT(modified->timeIntervalSince1970(), origin.timeIntervalSince1970() + 1000);
        EXPECT_TRUE(fs::is_regular_file(ThumbnailCache::getThumbFileForPath(path, false, false)));
    }
    // An asset whose file is gone: failure, and nothing left where the copy would have gone.
    auto broken = asset;
    // Only this copy of the asset is changed: it still looks like a valid video, but the file it
    // points to does not exist.
    broken.filePath = (container_.home() / "missing.mp4").string();
    const std::string target = (out / "broken.mp4").string();
    EXPECT_FALSE(UPickPhotoUtil::videoPHAssetURLToFile(broken, target, nullptr));
    EXPECT_FALSE(fs::exists(target));
    // The folder already holds the two earlier copies, so the failed export is judged by an
    // unchanged count and not by an empty folder.
    const auto before = FileUtil::getCurrentFilesFullPath(out.string()).size();
    EXPECT_EQ(UPickPhotoUtil::exportAssetFromLibrary(broken, out.string(), nullptr, false), "");
    EXPECT_EQ(FileUtil::getCurrentFilesFullPath(out.string()).size(), before);
}

TEST_F(PhotoAccessTest, SaveJobCountsSavedFailedAndSkippedAndAlwaysAnnouncesTheEnd) {
    const fs::path folder = src_ / "album";
    fs::create_directories(folder);
    // Three pictures, a video and a broken picture are the folder's media files; notes.txt is
    // there to be left out, and readme.txt is later passed by its own path.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fixtures::writeQuadrantPicture((folder / ("p" + std::to_string(i) + ".jpg")).string(), 32, 32));
    ASSERT_TRUE(fixtures::writeTestVideo((folder / "v.mov").string(), 32, 32, 2));
    { std::ofstream(folder / "notes.txt") << "text"; }
    { std::ofstream(folder / "broken.png") << "not a picture"; }
    const std::string text = (src_ / "readme.txt").string();
    { std::ofstream(text) << "text"; }

    // Collects the user info of each announcement, so its length also tells how many jobs have
    // announced their end.
    std::vector<platform::Value> heard;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        PhotoLibraryImport::kPhotoImportFinishedNotification, [&](const platform::Notification& n) {
            EXPECT_EQ(*n.objectAs<int64_t>(), 0);
            heard.push_back(n.userInfo);
        });
    auto album = UPickPhotoUtil::createAlbum("Trip");
    ASSERT_TRUE(album);
    auto progress = std::make_shared<CountingProgress>();
    // This call works on the current thread: when it returns, the progress is complete and the
    // announcement has been heard.
    auto job = PhotoLibraryImport::importFilesToLibrary({folder.string(), text}, progress, album);
    // The folder gives its 5 media files (the text file is left out); the text file passed itself
    // counts and is skipped; the broken picture is a failure, not a file done.
    EXPECT_EQ(progress->total, 6);
    EXPECT_EQ(progress->finished, 6);
    ASSERT_EQ(heard.size(), 1u);
    // Three pictures and the video are saved; with one failure and one skip they add up to the
    // total of 6.
    EXPECT_EQ(heard[0]["saved"].integerValue(), 4);
    EXPECT_EQ(heard[0]["failed"].integerValue(), 1);
    EXPECT_EQ(heard[0]["skipped"].integerValue(), 1);
    EXPECT_FALSE(job->isSuccess());
    // Only saved files reach the album, and both ways of counting its items have to agree.
    EXPECT_EQ(lib_->countOfAssets(&*album), 4u);
    EXPECT_EQ(PhotoZeltoUtils::getPhotosNumberInGroup(&*album), 4u);

    // A job cancelled once it has counted its files saves nothing more and still announces its end.
    struct CancellingProgress : IActionProgress {
        // Called by the job on its own thread, so current() is the job's thread. That is why this
        // job is started in the background: run directly, it would cancel the test's thread.
        void setProgressTotal(double) override { platform::Thread::current()->cancel(); }
    };
    auto cancelledJob = PhotoLibraryImport::instanse(std::make_shared<CancellingProgress>(), false);
    platform::JobOwner jobs;  // ends the job before what it uses goes
    auto t = jobs.start([&] {
        cancelledJob->importFilesToLibrary({(folder / "p0.jpg").string(), (folder / "p1.jpg").string()});
    });
    ASSERT_TRUE(t->waitUntilFinished(10));
    // A cancelled job adds exactly one more announcement, marked as cancelled and with nothing
    // saved.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard[1]["cancelled"].boolValue());
    EXPECT_EQ(heard[1]["saved"].integerValue(), 0);
    // Still the four assets of the first job.
    EXPECT_EQ(lib_->fetchAssets().size(), 4u);

    // Nothing to save: no announcement.
    PhotoLibraryImport::importFilesToLibrary({}, nullptr);
    EXPECT_EQ(heard.size(), 2u);
    // The observer refers to the local list above, so it has to go before that list does.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(PhotoAccessTest, LongFileJobsWaitForACacheClearingAndHoldTheNextOneOff) {
    // Each job reports whether a clearing could have started while it ran.
    struct Probe : IActionProgress {
        std::atomic<int> clearingRefused{0}, clearingGranted{0};
        void progressFinished(uint64_t) override {
            if (RunningFileJobs::tryBeginClearing()) {
                ++clearingGranted;
                // A clearing that was granted must be ended at once, or the following jobs would
                // wait on it.
                RunningFileJobs::endClearing();
            } else {
                ++clearingRefused;
            }
        }
    };
    const fs::path folder = src_ / "album";
    fs::create_directories(folder);
    ASSERT_TRUE(fixtures::writeQuadrantPicture((folder / "a.jpg").string(), 32, 32));
    const auto asset = saved(picture("library.png"));
    const fs::path out = container_.home() / "out";
    fs::create_directories(out);
    struct Case {
        const char* job;
        std::function<void(Probe&)> run;
        bool reports;  // hears of its progress
    };
    const Case cases[] = {
        {"save to the photo library",
         [&](Probe& p) {
             // The probe lives on the test's stack, so the shared pointer gets a deleter that does
             // nothing; the job must not outlive the probe.
             PhotoLibraryImport::instanse(std::shared_ptr<IActionProgress>(&p, [](IActionProgress*) {}), false)
                 ->importFilesToLibrary({(folder / "a.jpg").string()});
         },
         true},
        {"export from the photo library",
         [&](Probe& p) { UPickPhotoUtil::exportAssetsFromLibrary({asset}, out.string(), &p, true); }, true},
        {"thumbnails of a folder", [&](Probe&) { ThumbnailCache::genearteThumbFileForFolderPath(folder.string()); },
         false},
        {"thumbnails and previews of a folder",
         [&](Probe&) { ThumbnailCache::genearteThumbAndScreenForFolderPath(folder.string()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        Probe probe;
        // The clearing is begun before the job starts, so the job meets it at its very beginning.
        ASSERT_TRUE(RunningFileJobs::tryBeginClearing());
        platform::JobOwner jobs;  // ends the job before what it uses goes
        auto t = jobs.start([&] { c.run(probe); });
        // Not finishing within 0.2 seconds is the sign of waiting; the clearing has to be ended
        // before the longer wait below can succeed.
        EXPECT_FALSE(t->waitUntilFinished(0.2)) << "the job waits until the clearing has ended";
        RunningFileJobs::endClearing();
        ASSERT_TRUE(t->waitUntilFinished(30));
        EXPECT_EQ(probe.clearingGranted, 0);
        // The two thumbnail jobs take no progress object, so for them only the waiting at the
        // start and the released count are checked.
        if (c.reports) {
            EXPECT_GT(probe.clearingRefused, 0) << "no clearing starts while the job runs";
        }
        // A job that stayed registered after its end would hold off later clearings.
        EXPECT_EQ(RunningFileJobs::count(), 0u);
    }
}

TEST_F(PhotoAccessTest, DeletionReportsWhetherItHappened) {
    std::vector<UPickPhotoUtil::Asset> assets;
    for (int i = 0; i < 3; ++i) assets.push_back(saved(picture("d" + std::to_string(i) + ".png")));
    // An empty list is refused without a question, so it can be called directly, with nobody there
    // to press a button.
    EXPECT_FALSE(UPickPhotoUtil::deleteAssets({}));
    // Refusing the question makes the deletion return false, and all three assets stay.
    EXPECT_FALSE(runConfirmed([&] { return UPickPhotoUtil::deleteAssets(assets); }, "Don't Allow"));
    EXPECT_EQ(lib_->fetchAssets().size(), 3u);
    std::vector<LibraryItem> items(assets.begin(), assets.end());
    // The same assets now go through the other deletion function, without an album, and the
    // confirmed answer must empty the library.
    EXPECT_TRUE(runConfirmed([&] { return PhotoZeltoUtils::deletePhotos(nullptr, items); }, "Delete"));
    EXPECT_TRUE(lib_->fetchAssets().empty());
}

TEST_F(PhotoAccessTest, AlbumsNamesAndLookups) {
    ASSERT_TRUE(UPickPhotoUtil::createAlbum("zoo"));
    ASSERT_TRUE(UPickPhotoUtil::createAlbum("Beach"));
    // Creating an album under an existing title returns the existing one, so the identifiers match
    // and no further Beach appears in the count below.
    EXPECT_EQ(UPickPhotoUtil::createAlbum("Beach")->localIdentifier,
              UPickPhotoUtil::createAlbum("Beach")->localIdentifier);
    auto all = UPickPhotoUtil::getAllAlbums();
    // The two albums made here plus two that the library brings along. Beach was created second
    // but is listed first, and the smart albums follow the user's own.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].localizedTitle, "Beach");
    EXPECT_EQ(all[1].localizedTitle, "zoo");
    EXPECT_EQ(all[2].type, platform::photos::CollectionType::SmartAlbum);
    // The name is given in lower case, so the lookup may not depend on the case of the title.
    auto roll = UPickPhotoUtil::findGroupByName("camera roll", all);
    ASSERT_TRUE(roll);
    EXPECT_FALSE(UPickPhotoUtil::isGroupSupportAddPhoto(&*roll));
    // No album stands for the library itself, which does take photos.
    EXPECT_TRUE(UPickPhotoUtil::isGroupSupportAddPhoto(nullptr));
    EXPECT_FALSE(UPickPhotoUtil::findGroupByName("nothing", all));

    // Saving into an album that takes nothing still creates the asset in the library.
    auto created = UPickPhotoUtil::addAssetToGroupWithURL(picture("x.png"), &*roll);
    ASSERT_TRUE(created);
    auto byId = PhotoLibraryUtil::getItemById("file:///" + created->front().localIdentifier);
    ASSERT_TRUE(byId);
    EXPECT_EQ(*byId, created->front());
    EXPECT_FALSE(PhotoLibraryUtil::getItemById("no-such-id"));
    EXPECT_TRUE(UPickPhotoUtil::posterImage(&all[0]));  // the empty album's placeholder
    // The slash in the title becomes an underscore, so ../x turns into the single folder name .._x
    // and stays inside the documents folder.
    EXPECT_EQ(PhotoLibraryUtil::getPhotoLibraryPath(platform::photos::AssetCollection{"id", "../x", {}, {}, true, {}}),
              FileUtil::documentDirectory() + "/.._x");
}

TEST_F(PhotoAccessTest, LocalAlbumNames) {
    const std::string docs = FileUtil::documentDirectory();
    // A local album's folder name starts with a dot; one that already has it gets no second dot,
    // and dots further inside are left alone.
    EXPECT_EQ(PhotoZeltoUtils::getDocumentAlbumName("Trip"), ".Trip");
    EXPECT_EQ(PhotoZeltoUtils::getDocumentAlbumName(".Trip"), ".Trip");
    EXPECT_EQ(PhotoZeltoUtils::getDocumentAlbumName("a.b"), ".a.b");
    // Both slashes are replaced, so the title cannot turn into a path of several folders.
    EXPECT_EQ(PhotoZeltoUtils::getDocumentAlbumName("a/../b"), ".a_.._b");
    // With a parent folder given, here another album, the name stays without the dot.
    EXPECT_EQ(PhotoZeltoUtils::getDocumentAlbumName("Trip", docs + "/.Other"), "Trip");
    const std::string def = PhotoZeltoUtils::getDefaultAlbum();
    EXPECT_EQ(def, docs + "/.Default Album");
    // Asking for the default album also creates its folder; asking again gives the same path.
    EXPECT_TRUE(fs::is_directory(def));
    EXPECT_EQ(PhotoZeltoUtils::getDefaultAlbum(), def);
    EXPECT_EQ(PhotoZeltoUtils::localDocumentFullPath(), docs + "/PhotoZelto_Local_Document");
    // Only one leading dot is removed, and the folders before the last name are dropped as well.
    EXPECT_EQ(FileManagerUtil::trimLeftPoingOfFileName(docs + "/..x"), ".x");
    EXPECT_EQ(FileManagerUtil::trimLeftPoingOfFileName(def), "Default Album");
    // What makes a folder hidden is the dot at the start of its own name, as the two paths show.
    EXPECT_TRUE(FileManagerUtil::isHiddenDirectory(def));
    EXPECT_FALSE(FileManagerUtil::isHiddenDirectory(docs + "/Trip"));
}
