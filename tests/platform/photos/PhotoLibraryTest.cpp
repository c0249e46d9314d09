/*
 * Puts the photo library through imports, fetches, authorization, deletions, change reports, file
 * naming and a process killed during an import. The fixture's tests share the library from
 * PhotoLibrary::shared() and have its questions put as alerts, which a test answers by pressing a
 * button and then running the main run loop. A deletion blocks its caller until it is answered, so
 * those tests perform it on a job and keep the main thread free for the alert. The two crash tests
 * work as a pair: the parent starts this same program again to run only the child test, kills it
 * between reports, and then opens the store it left behind.
 */
#include "platform/photos/PhotoLibrary.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "MediaFixtures.h"
#include "UITestEnvironment.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/JobOwner.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Thread.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/ui/PhotoLibraryAlerts.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/controllers/Window.h"

namespace fs = std::filesystem;
using namespace platform::photos;

namespace {

// A generous real-time bound for what a job does: only a job that is stuck reaches it, however
// loaded or instrumented the machine.
constexpr double kWait = 60;

// A fixture folder of pictures (and optionally videos) with increasing modification dates.
std::string makeFolder(const fs::path& dir, int pictures, int videos = 0) {
    fs::create_directories(dir);
    for (int i = 0; i < pictures; ++i) {
        // Starting at 1000 keeps the numbers four digits long, so the names sort in the same order
        // as the dates.
        const std::string p = (dir / ("IMG_" + std::to_string(1000 + i) + ".jpg")).string();
        EXPECT_TRUE(fixtures::writeQuadrantPicture(p, 64, 48));
        // Picture i is dated 100 - i hours ago: of three, IMG_1000 is 100 hours old and IMG_1002
        // is 98. Videos keep the time they are written, so they come after all the pictures as
        // long as there are no more than 100 of those.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(100 - i));
    }
    for (int i = 0; i < videos; ++i)
        EXPECT_TRUE(fixtures::writeTestVideo((dir / ("MOV_" + std::to_string(i) + ".mp4")).string(), 64, 48, 3));
    return dir.string();
}

// The library's questions are put as the program with a console puts them: in alerts.
class PhotoLibraryTest : public UITestEnvironment {
protected:
    // The status is set directly, so a test starts authorized without a question being put. If the
    // library is missing, the assertion here fails and gtest does not run the test's body.
    void SetUp() override {
        UITestEnvironment::SetUp();
        PhotoLibrary::setQuestions(std::make_shared<PhotoLibraryAlerts>());
        lib_ = PhotoLibrary::shared();
        ASSERT_TRUE(lib_);
        lib_->setAuthorizationStatus(AuthorizationStatus::Authorized);
    }
    // The questions belong to the class, not to lib_, so they would outlast this fixture and reach
    // later tests if they were not cleared here.
    void TearDown() override {
        UITestEnvironment::TearDown();
        PhotoLibrary::setQuestions(nullptr);
    }
    std::shared_ptr<PhotoLibrary> lib_;
};

}  // namespace

TEST_F(PhotoLibraryTest, ImportedAlbumReadsBackSortedAndSurvivesReopening) {
    // Three pictures and one video make the four imports expected below.
    const auto src = makeFolder(container_.home() / "src", 3, 1);
    auto result = lib_->importFolder(src, "Trip");
    EXPECT_EQ(result.imported, 4u);
    EXPECT_EQ(result.failed, 0u);

    auto album = lib_->albumWithTitle("tRIP");  // ignoring case
    ASSERT_TRUE(album);
    EXPECT_TRUE(album->canAddContent);
    // Sorted by date, the video comes last because its file is the newest, which is why assets[3]
    // is taken as the video further down.
    FetchOptions byDate;
    byDate.sort = FetchOptions::Sort::CreationDateAscending;
    auto assets = lib_->fetchAssetsInCollection(*album, byDate);
    ASSERT_EQ(assets.size(), 4u);
    EXPECT_EQ(assets[0].filename, "IMG_1000.jpg");
    EXPECT_EQ(assets[2].filename, "IMG_1002.jpg");
    for (size_t i = 1; i < assets.size(); ++i) EXPECT_LE(assets[i - 1].creationDate, assets[i].creationDate);
    EXPECT_EQ(assets[0].pixelWidth, 64);
    EXPECT_EQ(assets[0].pixelHeight, 48);
    const Asset& video = assets[3];
    EXPECT_TRUE(video.isVideo());
    // The fixture asks for a video of 3 seconds. The tolerance leaves room for the length the
    // encoder really writes.
    EXPECT_NEAR(video.duration, 3, 0.6);
    EXPECT_TRUE(fs::is_regular_file(video.posterPath));

    auto videos = lib_->fetchAssetCollections(CollectionType::SmartAlbum, CollectionSubtype::SmartAlbumVideos);
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(lib_->countOfAssets(&videos[0]), 1u);
    // A null collection means the whole library; the media type then leaves out the video, so 3 of
    // the 4 are counted.
    EXPECT_EQ(lib_->countOfAssets(nullptr, {MediaType::Image}), 3u);

    // A second library object on the same folder sees the same content.
    auto reopened = PhotoLibrary::open(lib_->folder());
    ASSERT_TRUE(reopened);
    // Whole assets are compared, in order, so any field that was not stored and read back the same
    // shows here.
    EXPECT_EQ(reopened->fetchAssetsInCollection(*album, byDate), assets);
    EXPECT_EQ(reopened->fetchTopLevelUserCollections(), lib_->fetchTopLevelUserCollections());
    EXPECT_TRUE(reopened->verifyIntegrity().empty());

    // Pictures come at the size asked, fitted, from any thread.
    ImageRequestOptions sync;
    // A synchronous request answers before requestImage returns, so its callback may write to the
    // local variable by reference.
    sync.synchronous = true;
    platform::Image fitted;
    ImageManager::defaultManager().requestImage(assets[0], {32, 32}, ContentMode::AspectFit, sync,
                                                [&](const platform::Image& i, const platform::Value&) { fitted = i; });
    ASSERT_TRUE(fitted);
    // 64x48 fitted into 32x32 takes the smaller of the scales 32/64 and 32/48: at 0.5 the picture
    // is 32x24.
    EXPECT_EQ(fitted.pixelWidth(), 32);
    EXPECT_EQ(fitted.pixelHeight(), 24);
    // The answer comes on the request's thread: it writes into state it shares, never into this
    // test's frame, which is gone if the wait fails.
    struct Answer {
        std::mutex mutex;
        platform::Image image;
        bool done = false;
    };
    // The callback holds a copy of this pointer, so the answer lives until both the test and the
    // callback have let go of it.
    auto answer = std::make_shared<Answer>();
    ImageManager::defaultManager().requestImage(assets[0], {32, 32}, ContentMode::AspectFill, {},
                                                [answer](const platform::Image& i, const platform::Value&) {
                                                    std::lock_guard lock(answer->mutex);
                                                    answer->image = i;
                                                    answer->done = true;
                                                });
    // The condition takes the same mutex as the callback, so once it sees done set, the image has
    // been stored too.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] {
            std::lock_guard lock(answer->mutex);
            return answer->done;
        },
        kWait));
    // Declared after answer, the lock is released before the pointer to the mutex it holds goes.
    std::lock_guard lock(answer->mutex);
    // Filling takes the larger scale, 32/48: the height becomes 32 and the width 64 * 2/3 = 42.67.
    // The next check accepts 42 so that rounding either way passes.
    EXPECT_EQ(answer->image.pixelHeight(), 32);  // covers the box, not cut
    EXPECT_GE(answer->image.pixelWidth(), 42);
}

TEST_F(PhotoLibraryTest, WithoutAuthorizationNothingIsFetchedOrChanged) {
    // An empty title imports without making an album, so the count of user collections at the end
    // must be zero.
    lib_->importFolder(makeFolder(container_.home() / "src", 1), "");
    for (auto status : {AuthorizationStatus::Denied, AuthorizationStatus::NotDetermined}) {
        lib_->setAuthorizationStatus(status);
        EXPECT_TRUE(lib_->fetchAssets().empty());
        EXPECT_TRUE(lib_->fetchAssetCollections(CollectionType::SmartAlbum).empty());
        // A new error for each status, so that a code left by the first round cannot satisfy the
        // second.
        platform::Error error;
        EXPECT_FALSE(lib_->performChangesAndWait(
            [](ChangeRequest& r) { r.creationRequestForAssetCollectionWithTitle("X"); }, &error));
        EXPECT_EQ(error.code, PhotoLibrary::kErrorAccessDenied);
    }
    // With access back, the one picture is still there and no album "X" has appeared: the content
    // was withheld, not lost, and the refused changes left nothing.
    lib_->setAuthorizationStatus(AuthorizationStatus::Authorized);
    EXPECT_EQ(lib_->fetchAssets().size(), 1u);
    EXPECT_EQ(lib_->fetchTopLevelUserCollections().size(), 0u);
}

TEST_F(PhotoLibraryTest, AuthorizationRequestAsksOnceAndRemembers) {
    lib_->setAuthorizationStatus(AuthorizationStatus::NotDetermined);
    // Empty until the callback runs, which tells an answer not yet given from any status.
    std::optional<AuthorizationStatus> heard;
    lib_->requestAuthorization([&](AuthorizationStatus s) { heard = s; });
    auto alert = platform::ui::AlertRegistry::shared().top();
    ASSERT_TRUE(alert);
    alert->pressButton(*alert->indexOfButton("OK"));
    platform::RunLoop::main().pump();
    EXPECT_EQ(heard, AuthorizationStatus::Authorized);
    EXPECT_EQ(lib_->authorizationStatus(), AuthorizationStatus::Authorized);
    // Emptied so that the value checked next can only come from the second request. With the
    // status already decided, that request must answer without an alert.
    heard.reset();
    lib_->requestAuthorization([&](AuthorizationStatus s) { heard = s; });
    platform::RunLoop::main().pump();
    EXPECT_EQ(heard, AuthorizationStatus::Authorized);
    EXPECT_EQ(platform::ui::AlertRegistry::shared().count(), 0u);
}

// At first launch the question is asked while the application starts, before its window is up:
// it must appear once the window does, and a second request meanwhile (the user taps Refresh)
// waits for the same answer rather than stacking a second question.
TEST_F(PhotoLibraryTest, AccessAskedBeforeTheWindowShowsWithItAndOnlyOnce) {
    // Both requests write to one list, so its length shows that each callback ran exactly once.
    lib_->setAuthorizationStatus(AuthorizationStatus::NotDetermined);
    std::vector<AuthorizationStatus> heard;
    lib_->requestAuthorization([&](AuthorizationStatus s) { heard.push_back(s); });
    platform::RunLoop::main().pump();
    auto alert = platform::ui::AlertRegistry::shared().top();
    ASSERT_TRUE(alert);
    EXPECT_FALSE(alert->alertView());  // no window to show it in yet

    auto window = platform::ui::Window::create();
    window->makeKeyAndVisible();
    // The alert that was already waiting gets its view when the window becomes visible; nothing is
    // asked again to bring that about.
    ASSERT_TRUE(alert->alertView());
    EXPECT_EQ(alert->alertView()->superview(), window);

    lib_->requestAuthorization([&](AuthorizationStatus s) { heard.push_back(s); });
    platform::RunLoop::main().pump();
    EXPECT_EQ(platform::ui::AlertRegistry::shared().count(), 1u);
    // One press must answer both requests, so two refusals are expected below.
    alert->pressButton(*alert->indexOfButton("Don't Allow"));
    platform::RunLoop::main().pump();
    EXPECT_EQ(heard, (std::vector<AuthorizationStatus>{AuthorizationStatus::Denied, AuthorizationStatus::Denied}));
    EXPECT_EQ(platform::ui::AlertRegistry::shared().count(), 0u);
}

TEST_F(PhotoLibraryTest, DeletionIsAskedOnceAndIsAllOrNothing) {
    lib_->importFolder(makeFolder(container_.home() / "src", 3), "Trip");
    const auto assets = lib_->fetchAssets();
    ASSERT_EQ(assets.size(), 3u);
    std::vector<std::string> ids;
    for (auto& a : assets) ids.push_back(a.localIdentifier);

    // The refusal has to come first: it must leave all three photos in place for the round that
    // deletes them.
    for (const char* answer : {"Don't Allow", "Delete"}) {
        // Sets the registry back so that the check of shownCount below counts this round's alert
        // alone.
        platform::ui::AlertRegistry::shared().reset();
        // -1 means still running, 0 refused and 1 done. The job stores it after
        // performChangesAndWait has returned, so error is already filled in when the main thread
        // sees a result.
        std::atomic<int> outcome{-1};
        platform::Error error;
        // Declared after outcome and error, it is destroyed before them, also when an assertion
        // leaves the loop early.
        platform::JobOwner jobs;  // ends the job before what it uses goes
        // The call waits for the user's answer, which this test gives from the main thread. Made
        // here directly, it would keep the press below from ever being reached.
        auto job = jobs.start([&] {
            outcome = lib_->performChangesAndWait([&](ChangeRequest& r) { r.deleteAssets(ids); }, &error) ? 1 : 0;
        });
        ASSERT_TRUE(platform::RunLoop::main().runUntil(
            [] { return platform::ui::AlertRegistry::shared().count() == 1; }, kWait));
        auto alert = platform::ui::AlertRegistry::shared().top();
        EXPECT_EQ(alert->tag(), PhotoLibrary::kDeleteConfirmationTag);
        EXPECT_NE(alert->title()->find("delete 3 photos?"), std::string::npos);
        alert->pressButton(*alert->indexOfButton(answer));
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return outcome >= 0; }, kWait));
        job->waitUntilFinished(kWait);
        // One question covers all three photos, not one for each.
        EXPECT_EQ(platform::ui::AlertRegistry::shared().shownCount(), 1u);
        if (std::string(answer) == "Delete") {
            EXPECT_EQ(outcome, 1);
            EXPECT_TRUE(lib_->fetchAssets().empty());
            for (auto& a : assets) EXPECT_FALSE(fs::exists(a.filePath));
            {
                // Deleting the photos empties the album but leaves the album itself.
                auto trip = lib_->albumWithTitle("Trip");
                ASSERT_TRUE(trip);
                EXPECT_EQ(lib_->countOfAssets(&*trip), 0u);
            }
        } else {
            EXPECT_EQ(outcome, 0);
            EXPECT_EQ(error.code, PhotoLibrary::kErrorUserCancelled);
            EXPECT_EQ(lib_->fetchAssets(), assets);
        }
    }
}

// Without a person to ask (the program without a console), nothing is asked and nothing waits: access
// stays not determined, and a deletion is refused as "Don't Allow" refuses it.
TEST_F(PhotoLibraryTest, WithNobodyToAskNothingIsAskedAndADeletionIsRefused) {
    lib_->importFolder(makeFolder(container_.home() / "src", 2), "");
    const auto assets = lib_->fetchAssets();
    ASSERT_EQ(assets.size(), 2u);
    // Replaces the alerts that SetUp installed, from here to the end of the test.
    PhotoLibrary::setQuestions(nullptr);

    platform::Error error;
    std::atomic<int> outcome{-1};
    platform::JobOwner jobs;  // ends the job before what it uses goes
    auto job = jobs.start([&] {
        outcome =
            lib_->performChangesAndWait([&](ChangeRequest& r) { r.deleteAssets({assets[0].localIdentifier}); }, &error)
                ? 1
                : 0;
    });
    // No button is pressed: the outcome must arrive by itself, and a deletion that waited for an
    // answer would run into the time limit.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return outcome >= 0; }, kWait));
    job->waitUntilFinished(kWait);
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(error.code, PhotoLibrary::kErrorUserCancelled);
    EXPECT_EQ(lib_->fetchAssets(), assets);

    lib_->setAuthorizationStatus(AuthorizationStatus::NotDetermined);
    std::optional<AuthorizationStatus> heard;
    lib_->requestAuthorization([&](AuthorizationStatus s) { heard = s; });
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return heard.has_value(); }, kWait));
    EXPECT_EQ(heard, AuthorizationStatus::NotDetermined);
    EXPECT_EQ(lib_->authorizationStatus(), AuthorizationStatus::NotDetermined);
    // shownCount also covers alerts that have since gone, so it proves that none appeared even
    // briefly, which count() could not.
    EXPECT_EQ(platform::ui::AlertRegistry::shared().shownCount(), 0u);
}

TEST_F(PhotoLibraryTest, ChangesAreRefusedWholeForAlbumsThatTakeNothingOrUnreadableFiles) {
    const auto src = makeFolder(container_.home() / "src", 1);
    const std::string bad = (container_.home() / "bad.jpg").string();
    {
        // The file is closed, and so written out, before any change tries to read it. Its name
        // ends in .jpg but its content is no picture.
        std::FILE* f = std::fopen(bad.c_str(), "w");
        std::fputs("no picture", f);
        std::fclose(f);
    }
    auto smart = lib_->fetchAssetCollections(CollectionType::SmartAlbum, CollectionSubtype::SmartAlbumUserLibrary);
    ASSERT_EQ(smart.size(), 1u);
    EXPECT_FALSE(smart[0].canPerformEditOperation(EditOperation::AddContent));

    platform::Error error;
    EXPECT_FALSE(lib_->performChangesAndWait(
        [&](ChangeRequest& r) {
            // The id can be used at once in the same block, before the change is carried out.
            auto id = r.creationRequestForAssetFromImageAtFileURL(src + "/IMG_1000.jpg");
            r.insertAssets(smart[0].localIdentifier, {id});
        },
        &error));
    EXPECT_EQ(error.code, PhotoLibrary::kErrorNotAllowed);
    // The good picture comes first, so that there is something to undo when the second one turns
    // out to be unreadable.
    EXPECT_FALSE(lib_->performChangesAndWait(
        [&](ChangeRequest& r) {
            r.creationRequestForAssetFromImageAtFileURL(src + "/IMG_1000.jpg");
            r.creationRequestForAssetFromImageAtFileURL(bad);
        },
        &error));
    EXPECT_EQ(error.code, PhotoLibrary::kErrorInvalidResource);
    EXPECT_TRUE(lib_->fetchAssets().empty());
    // Nothing staged stays behind.
    EXPECT_TRUE(fs::is_empty(lib_->folder() / "Assets"));
}

TEST_F(PhotoLibraryTest, EachChangeReportsTheAssetsAndCollectionsItChanged) {
    const auto src = makeFolder(container_.home() / "src", 2);
    // Guards reports: the deletion below is performed on a job's thread, while this thread reads
    // the list.
    std::mutex m;
    std::vector<PhotoLibraryChange> reports;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        PhotoLibrary::kDidChangeNotification, [&](const platform::Notification& n) {
            std::lock_guard lock(m);
            if (auto* change = n.objectAs<PhotoLibraryChange>()) reports.push_back(*change);
        });
    // Returns a copy made under the lock, or an empty change if nothing has been reported, so a
    // missing report fails the checks instead of reading past the list.
    auto last = [&] {
        std::lock_guard lock(m);
        return reports.empty() ? PhotoLibraryChange{} : reports.back();
    };
    // at(0) throws if the smart album is missing, which gtest reports as a failure of this test.
    const auto smart = [&](CollectionSubtype subtype) {
        return lib_->fetchAssetCollections(CollectionType::SmartAlbum, subtype).at(0);
    };
    const AssetCollection all = smart(CollectionSubtype::SmartAlbumUserLibrary);
    const AssetCollection videos = smart(CollectionSubtype::SmartAlbumVideos);

    // A picture made into a new album in a new folder.
    std::string picture, album, folder, other;
    // The ids are handed out inside the block and used there: the folder as parent of the album,
    // the album as the place for the picture.
    ASSERT_TRUE(lib_->performChangesAndWait([&](ChangeRequest& r) {
        folder = r.creationRequestForCollectionListWithTitle("Trips");
        album = r.creationRequestForAssetCollectionWithTitle("Trip", folder);
        other = r.creationRequestForAssetCollectionWithTitle("Other");
        picture = r.creationRequestForAssetFromImageAtFileURL(src + "/IMG_1000.jpg");
        r.insertAssets(album, {picture});
    }));
    const AssetCollection trip = *lib_->collectionWithLocalIdentifier(album);
    const AssetCollection rest = *lib_->collectionWithLocalIdentifier(other);
    EXPECT_EQ(last().insertedAssets, std::vector<std::string>{picture});
    // Null again stands for the whole library. "Other" counts as changed although it is empty,
    // because this change created it. The cast gives the list a single element type.
    for (const auto* c : {&trip, &rest, &all, static_cast<const AssetCollection*>(nullptr)})
        EXPECT_TRUE(last().changesContentsOf(c)) << (c ? c->localizedTitle : "the library");
    EXPECT_FALSE(last().changesContentsOf(&videos)) << "no video came";
    const AssetCollection trips = *lib_->collectionWithLocalIdentifier(folder);
    // The folder gained the album "Trip", which counts as a change of its contents.
    EXPECT_TRUE(last().changesContentsOf(&trips));

    // The same picture put into another album: that album alone.
    ASSERT_TRUE(lib_->performChangesAndWait([&](ChangeRequest& r) { r.insertAssets(other, {picture}); }));
    // The library already had this picture, so neither it nor the smart album of all pictures
    // gains anything.
    EXPECT_TRUE(last().changesContentsOf(&rest));
    for (const auto* c : {&trip, &all, static_cast<const AssetCollection*>(nullptr)})
        EXPECT_FALSE(last().changesContentsOf(c)) << (c ? c->localizedTitle : "the library");

    // Deleted (the user allows it): every album it was in, and the library.
    platform::JobOwner jobs;  // ends the job before what it uses goes
    std::atomic<bool> deleted{false};
    auto job = jobs.start(
        [&] { deleted = lib_->performChangesAndWait([&](ChangeRequest& r) { r.deleteAssets({picture}); }); });
    ASSERT_TRUE(
        platform::RunLoop::main().runUntil([] { return platform::ui::AlertRegistry::shared().count() == 1; }, kWait));
    auto alert = platform::ui::AlertRegistry::shared().top();
    alert->pressButton(*alert->indexOfButton("Delete"));
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return deleted.load(); }, kWait));
    job->waitUntilFinished(kWait);
    EXPECT_EQ(last().removedAssets, std::vector<std::string>{picture});
    // By now the picture is in both "Trip" and "Other", so its removal must be reported for each
    // of them.
    for (const auto* c : {&trip, &rest, &all, static_cast<const AssetCollection*>(nullptr)})
        EXPECT_TRUE(last().changesContentsOf(c)) << (c ? c->localizedTitle : "the library");
    // The observer refers to the local mutex and list, so it must not be called once they are
    // gone.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(PhotoLibraryNames, UserNamesBecomeOneSafeComponent) {
    // Separators, control characters and NUL each become one underscore. Dots are replaced only
    // when they are the whole name; in "../../etc/passwd" they stay, harmless once the slashes are
    // gone. The name with a NUL is built with its length, since a plain literal would end at "a".
    const std::pair<std::string, std::string> cases[] = {
        {"a.jpg", "a.jpg"}, {"../../etc/passwd", ".._.._etc_passwd"}, {"..", "__"},       {".", "_"},
        {"", "Untitled"},   {std::string("a\0b", 3), "a_b"},          {"x\\y\n", "x_y_"},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(PhotoLibrary::sanitizedFileName(in), out) << in;
    const std::string longName(300, 'e');
    // 255 bytes is the usual limit for one file name on Linux.
    EXPECT_LE(PhotoLibrary::sanitizedFileName(longName).size(), 255u);
    std::string accents;
    // 200 characters make 400 bytes, so the name has to be cut. 255 is odd, so a cut at exactly
    // that many bytes would split a character and leave an odd size.
    for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";  // é, two bytes each
    const std::string cut = PhotoLibrary::sanitizedFileName(accents);
    EXPECT_EQ(cut.size() % 2, 0u);  // never half a character
}

// ---- A process killed in the middle of an import ----

// The child: imports the folder named by the environment, reporting each file on stdout. Run only
// by the test below, in a process of its own.
TEST(PhotoLibraryCrashChild, DISABLED_ImportUntilKilled) {
    const char* home = std::getenv("PZ_PHOTO_CRASH_HOME");
    const char* src = std::getenv("PZ_PHOTO_CRASH_SRC");
    // Without the two variables, as when someone runs all the disabled tests, there is nothing to
    // import and the test steps aside.
    if (!home || !src) GTEST_SKIP();
    // The container must be open before the shared library is asked for, because the library's
    // folder lies inside it; the parent later looks for it there.
    ASSERT_TRUE(platform::Container::open(home));
    auto lib = PhotoLibrary::shared();
    ASSERT_TRUE(lib);
    lib->importFolder(src, "Crash", [](const std::string&, PhotoLibrary::ImportOutcome) {
        std::fputs("+\n", stdout);
        // Output to a pipe is held back until the buffer fills, so without this the parent would
        // not hear of a file when it is imported.
        std::fflush(stdout);
    });
}

TEST(PhotoLibraryCrash, KilledImportLeavesAConsistentIndex) {
    TestContainer container;
    // Far more pictures than the 9 reports waited for at most, so the child still has work left
    // when it is killed.
    const auto src = makeFolder(container.home() / "src", 40);
    // All three rounds use this one home, so the later imports start on the store that the earlier
    // kill left.
    const fs::path home = container.home() / "child";
    for (int killAfter : {2, 5, 9}) {
        // Everything the child needs is made before the fork: only exec follows it.
        const std::string envHome = "PZ_PHOTO_CRASH_HOME=" + home.string();
        const std::string envSrc = "PZ_PHOTO_CRASH_SRC=" + src;
        char* const argv[] = {const_cast<char*>("child"),
                              const_cast<char*>("--gtest_filter=PhotoLibraryCrashChild.DISABLED_ImportUntilKilled"),
                              const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
        // This is the child's whole environment: it inherits none of the parent's variables.
        char* const envp[] = {const_cast<char*>(envHome.c_str()), const_cast<char*>(envSrc.c_str()), nullptr};
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child sends its output into the pipe and becomes a new run of this program. If exec
        // fails, _exit leaves without running the parent's exit handlers or writing out its copied
        // buffers, and the parent sees too few reports.
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::execve("/proc/self/exe", argv, envp);
            ::_exit(127);
        }
        ::close(out[1]);
        // Wait for the child to report `killAfter` imports, then kill it in the middle of the next.
        int reported = 0;
        // The parent has closed its own writing end, so if the child ends early, read returns 0
        // and the loop stops instead of waiting for ever. Only plus signs count; whatever else
        // gtest prints into the pipe is passed over.
        char c;
        while (reported < killAfter && ::read(out[0], &c, 1) == 1)
            if (c == '+') ++reported;
        ::kill(pid, SIGKILL);
        // Waiting for the child after the kill makes sure it is gone before this process opens the
        // same store.
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out[0]);
        ASSERT_EQ(reported, killAfter);

        auto lib = PhotoLibrary::open(home / "device" / "PhotoLibrary");
        ASSERT_TRUE(lib);
        // Fetches come back empty without authorization, so this has to precede them.
        lib->setAuthorizationStatus(AuthorizationStatus::Authorized);
        EXPECT_TRUE(lib->verifyIntegrity().empty());
        const auto assets = lib->fetchAssets();
        // Not an exact count: the child may finish further files between its last report read here
        // and the kill, and later rounds add to what is already there.
        EXPECT_GE(assets.size(), size_t(killAfter));
        // Every file of the store belongs to an indexed asset: the half-imported one was swept.
        std::set<std::string> ids;
        // Files in the store are named by their asset's identifier, so the two can be compared
        // directly.
        for (auto& a : assets) ids.insert(a.localIdentifier);
        for (auto& entry : fs::directory_iterator(lib->folder() / "Assets"))
            EXPECT_TRUE(ids.count(entry.path().filename().string())) << entry.path();
        // The album holds exactly assets that exist.
        auto album = lib->albumWithTitle("Crash");
        ASSERT_TRUE(album);
        EXPECT_LE(lib->countOfAssets(&*album), assets.size());
    }
}
