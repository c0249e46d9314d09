// ShareHoldsNoThreadEndToEndTest.cpp — the built program serves its page on loopback while what a
// request needs takes long or waits for the person at the device: pictures whose decode takes
// minutes (thumbnails of an album, covers and items of the photo library, items downloaded
// converted to JPEG) and deletions from the library that the device's user must allow. Browsers ask
// as the page asks; another browser is answered all the while, nothing is made again that was made
// once, and what the server keeps for every browser name it is sent stays bounded.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../wifishare/server/ShareServerFixture.h"
#include "AppRunner.h"
#include "Common/Utils/items/ThumbnailCacheFiles.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "Common/Utils/settings/ImageSettings.h"
#include "HostileMedia.h"
#include "HttpTestClient.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "TestTime.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/photos/PhotoLibrary.h"
#include "wifishare/server/ShareWork.h"
#include "wifishare/server/ShareZipJobs.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kListening = "listening on 127.0.0.1:";

uint16_t portLogged(const std::string& log) {
    return uint16_t(std::stoi(log.substr(log.find(kListening) + std::char_traits<char>::length(kListening))));
}

// Every value of a field of the listing's notation, in order ('iconurl', 'downloadurl', ...).
std::vector<std::string> fieldValues(const std::string& listing, const std::string& name) {
    std::vector<std::string> values;
    const std::string key = "'" + name + "':'";
    for (size_t at = listing.find(key); at != std::string::npos; at = listing.find(key, at + 1)) {
        const size_t start = at + key.size();
        values.push_back(listing.substr(start, listing.find('\'', start) - start));
    }
    return values;
}

// Whether an answer has come on the client's connection (without waiting for one).
bool answered(const HttpTestClient& client) {
    pollfd p{client.descriptor(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// A progressive JPEG whose decode takes minutes (given up at its bound of processor time).
void writeSlowPicture(const fs::path& path) {
    ASSERT_TRUE(hostile::writeSlowProgressiveJpeg(path.string(), 8192, 8192));
}

struct ShareHoldsNoThread : ::testing::Test {
    TestContainer container;
    fs::path docs = container.home() / "Documents";

    void SetUp() override {
        auto library = platform::photos::PhotoLibrary::shared();
        ASSERT_TRUE(library);
        library->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
    }
    // A library album of that title holding the pictures, in order; their identifiers.
    std::vector<std::string> libraryAlbum(const std::string& title, const std::vector<fs::path>& pictures) {
        auto album = UPickPhotoUtil::createAlbum(title);
        EXPECT_TRUE(album);
        std::vector<std::string> ids;
        for (const auto& picture : pictures) {
            auto added = album ? UPickPhotoUtil::addAssetToGroupWithURL(picture.string(), &*album) : std::nullopt;
            EXPECT_TRUE(added && !added->empty()) << picture;
            if (added && !added->empty()) ids.push_back(added->front().localIdentifier);
        }
        return ids;
    }
    // The cover the page is shown for a library album (or a local album: isSystem false).
    fs::path coverOf(const std::string& album, bool isSystem) const {
        return ThumbnailCacheFiles::getThumbFileForPath((docs / album).string(), isSystem, false);
    }
    AppRunOptions served(std::function<void(uint16_t port)> browsers) const {
        AppRunOptions options;
        options.signalWhenLogged = kListening;
        options.signal = SIGTERM;
        options.timeoutSeconds = 120;
        options.whileRunning = [browsers](const std::string&, const std::string& log) { browsers(portLogged(log)); };
        return options;
    }
    AppRun run(const AppRunOptions& options, const char* logLevel = "info") const {
        return runAppWith({"--home", container.home().string(), "--no-console", "--log", logLevel}, options);
    }
};

void expectEndedWell(const AppRun& r) {
    const std::string tail = r.errors.substr(r.errors.size() > 6000 ? r.errors.size() - 6000 : 0);
    EXPECT_FALSE(r.timedOut) << tail;
    EXPECT_EQ(r.exitCode, 0) << tail;
}

}  // namespace

// The page fetches the thumbnails of an album of pictures that decode for minutes, and downloads
// items of a library album converted to JPEG: while all of them are being made, another browser's
// status poll and root listing are answered, before any of those fetches is. The program then ends
// at once, answering each of them (as refused) rather than cutting it off.
TEST_F(ShareHoldsNoThread, ThumbnailsAndConvertedDownloadsBeingMadeHoldNoServingThread) {
    constexpr int kThumbnails = 12, kDownloads = 4;
    fs::create_directories(docs / ".Slow");
    writeSlowPicture(docs / ".Slow" / "p0.jpg");
    for (int i = 1; i < kThumbnails; ++i)
        fs::copy_file(docs / ".Slow" / "p0.jpg", docs / ".Slow" / ("p" + std::to_string(i) + ".jpg"));
    std::vector<fs::path> pictures;
    for (int i = 0; i < kDownloads; ++i) {
        pictures.push_back(container.outside() / ("s" + std::to_string(i) + ".png"));
        ASSERT_TRUE(fixtures::writeQuadrantPicture(pictures.back().string(), 64, 48));
    }
    writeSlowPicture(container.outside() / "slow.jpg");
    for (int i = 0; i < kDownloads; ++i)
        fs::copy_file(container.outside() / "slow.jpg", pictures[i], fs::copy_options::overwrite_existing);
    libraryAlbum("Holiday", pictures);
    // Downloads of library items are converted to JPEG: each is decoded whole.
    ImageSettings::saveImageFormatForImport(ImageSettings::jpgFormat());
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());

    std::vector<std::unique_ptr<HttpTestClient>> fetches;
    HttpReply status, root;
    bool fetchAnsweredFirst = true;
    AppRunOptions options = served([&](uint16_t port) {
        HttpTestClient page("127.0.0.1", port);
        const auto thumbnails = fieldValues(page.get("/.Slow?type=list&guid=G").body, "iconurl");
        ASSERT_EQ(thumbnails.size(), size_t(kThumbnails));
        const auto downloads = fieldValues(page.get("/Holiday?type=list&guid=G&isSystem=1").body, "downloadurl");
        ASSERT_EQ(downloads.size(), size_t(kDownloads));
        std::vector<std::string> targets;
        for (const auto& t : thumbnails) targets.push_back(t + "&guid=G");
        targets.insert(targets.end(), downloads.begin(), downloads.end());
        for (const auto& target : targets) {
            fetches.push_back(std::make_unique<HttpTestClient>("127.0.0.1", port));
            ASSERT_TRUE(fetches.back()->sendRaw("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        }
        HttpTestClient other("127.0.0.1", port);
        status = other.get("/?type=status&guid=OTHER");
        root = other.get("/?type=list&guid=OTHER");
        fetchAnsweredFirst = false;
        for (const auto& f : fetches) fetchAnsweredFirst = fetchAnsweredFirst || answered(*f);
    });
    // Stopped once the server holds every fetch: one it has not read yet when it stops is cut off
    // rather than answered, however it serves.
    options.signalAfterLogged = std::to_string(kThumbnails + kDownloads) + " answer(s) set aside";
    AppRun r = run(options, "debug");
    expectEndedWell(r);
    EXPECT_EQ(status.status, 200);
    EXPECT_NE(status.body.find("'isFinished':1"), std::string::npos) << status.body;
    EXPECT_EQ(root.status, 200);
    EXPECT_NE(root.body.find("'name':'.Slow'"), std::string::npos) << root.body;
    EXPECT_FALSE(fetchAnsweredFirst) << "a fetch was answered before the other browser: it held a serving thread";
    ASSERT_EQ(fetches.size(), size_t(kThumbnails + kDownloads));
    // The end of the program's log comes with a fetch cut off: it tells whether the stop gave up on
    // an answer or never had the request.
    const std::string tail = r.errors.substr(r.errors.size() > 4000 ? r.errors.size() - 4000 : 0);
    for (const auto& f : fetches)
        EXPECT_EQ(f->readReply().status, 503) << "answered by the stop, not cut off\n" << tail;
}

// Browsers upload into a library album videos whose first frame decodes for minutes (the library
// reads it as it imports one): while they are being imported, another browser's status poll and
// root listing are answered, before any of the uploads is. The program then ends at once, answering
// each upload (as refused) rather than cutting it off.
TEST_F(ShareHoldsNoThread, UploadsIntoTheLibraryBeingImportedHoldNoServingThread) {
    constexpr int kUploads = 16;
    const fs::path quick = container.outside() / "quick.png", frame = container.outside() / "frame.jpg";
    const fs::path movie = container.outside() / "slow.mov";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(quick.string(), 64, 48));
    writeSlowPicture(frame);
    ASSERT_TRUE(fixtures::writeMotionJpegMovie(movie.string(), frame.string(), 8192, 8192));
    libraryAlbum("Holiday", {quick});
    const std::string body = fixtures::readText(movie);

    std::vector<std::unique_ptr<HttpTestClient>> uploads;
    HttpReply status, root;
    bool uploadAnsweredFirst = true;
    AppRunOptions options = served([&](uint16_t port) {
        for (int i = 0; i < kUploads; ++i) {
            uploads.push_back(std::make_unique<HttpTestClient>("127.0.0.1", port));
            ASSERT_TRUE(uploads.back()->sendRaw(
                "POST /Holiday?type=upload&guid=U&isSystem=1 HTTP/1.1\r\n"
                "Host: 127.0.0.1\r\nAjaxupload: 1\r\nX-File-Name: v" +
                std::to_string(i) + ".mov\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body));
        }
        // Asked once every upload has come whole (or after a while: a server whose threads import
        // reads no more bodies), each staged under its name until it is imported.
        std::set<std::string> staged;
        sharetest::eventually(
            [&] {
                std::error_code ec;
                for (fs::recursive_directory_iterator it(container.home() / "tmp" / "wifishare", ec), end;
                     !ec && it != end; it.increment(ec))
                    if (it->is_regular_file(ec) && it->file_size(ec) == body.size())
                        staged.insert(it->path().filename().string());
                return staged.size() == size_t(kUploads);
            },
            testSeconds(30));
        HttpTestClient other("127.0.0.1", port);
        status = other.get("/?type=status&guid=OTHER");
        root = other.get("/?type=list&guid=OTHER");
        uploadAnsweredFirst = false;
        for (const auto& u : uploads) uploadAnsweredFirst = uploadAnsweredFirst || answered(*u);
    });
    // Stopped once the server holds every upload: one whose body has come but whose request it has
    // not yet finished reading when it stops is cut off rather than answered.
    options.signalAfterLogged = std::to_string(kUploads) + " answer(s) set aside";
    AppRun r = run(options, "debug");
    expectEndedWell(r);
    EXPECT_EQ(status.status, 200);
    EXPECT_EQ(root.status, 200);
    EXPECT_NE(root.body.find("'name':'Holiday'"), std::string::npos) << root.body;
    EXPECT_FALSE(uploadAnsweredFirst) << "an upload was answered before the other browser: it held a serving thread";
    ASSERT_EQ(uploads.size(), size_t(kUploads));
    for (const auto& u : uploads) EXPECT_EQ(u->readReply().status, 503) << "answered by the stop, not cut off";
}

// The root listing names the library albums' covers at once and makes them in the background: a
// cover whose picture decodes for minutes is not there when the listing is answered, and one made
// is kept, not made again by the next listing.
TEST_F(ShareHoldsNoThread, TheRootListingNeitherWaitsForTheLibraryCoversNorMakesThemAgain) {
    const fs::path quick = container.outside() / "quick.png", slow = container.outside() / "slow.jpg";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(quick.string(), 64, 48));
    writeSlowPicture(slow);
    // The whole library's first item (its cover) is the quick one: the first put in.
    libraryAlbum("Quick", {quick});
    libraryAlbum("Slow", {slow});

    HttpReply first, second;
    bool slowCoverAtFirstAnswer = true, quickCoverMade = false, quickCoverKept = false;
    AppRun r = run(served([&](uint16_t port) {
        HttpTestClient page("127.0.0.1", port);
        first = page.get("/?type=list&guid=G");
        slowCoverAtFirstAnswer = fs::exists(coverOf("Slow", true));
        // Made in the background.
        struct stat made {};
        quickCoverMade = sharetest::eventually([&] { return ::stat(coverOf("Quick", true).c_str(), &made) == 0; }, 60);
        second = page.get("/?type=list&guid=G");
        struct stat after {};
        quickCoverKept = ::stat(coverOf("Quick", true).c_str(), &after) == 0 && after.st_ino == made.st_ino &&
                         after.st_mtim.tv_sec == made.st_mtim.tv_sec && after.st_mtim.tv_nsec == made.st_mtim.tv_nsec;
    }));
    expectEndedWell(r);
    EXPECT_EQ(first.status, 200);
    for (const char* album : {"Slow", "Quick"}) {
        EXPECT_NE(first.body.find("'name':'" + std::string(album) + "'"), std::string::npos) << first.body;
        // The listing names the cover's address whether it is made yet or not.
        EXPECT_NE(first.body.find("/SysThumbnail/" + std::string(album) + "_thumb/" + album + "_75_75.jpg"),
                  std::string::npos)
            << first.body;
    }
    EXPECT_FALSE(slowCoverAtFirstAnswer) << "the listing waited for the cover of a picture that decodes for minutes";
    EXPECT_TRUE(quickCoverMade);
    EXPECT_EQ(second.status, 200);
    EXPECT_TRUE(quickCoverKept) << "the next listing made the cover again";
}

namespace {

// A form posted on the client's connection, its answer left to be read later.
bool postFormRaw(HttpTestClient& client, const std::string& target, const std::string& body) {
    return client.sendRaw("POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body);
}

}  // namespace

// The page deletes pictures of a library album, each on its own: every deletion waits for the
// device's user, who is asked one question at a time, and past ShareWork::kMaxQuestions waiting one
// is refused at once (the device is busy). Meanwhile another browser is answered, and another's
// upload goes into the library: no change of the library waits for the user's answer. The user
// allows the first; quitting withdraws the question then open; every deletion asked is answered with
// the album's listing, which shows what is left.
TEST_F(ShareHoldsNoThread, DeletionsWaitingForTheDevicesUserHoldNoServingThreadNorTheLibrary) {
    constexpr size_t kDeletions = ShareWork::kMaxQuestions + 2;
    std::vector<fs::path> pictures;
    for (size_t i = 0; i < kDeletions; ++i) {
        pictures.push_back(container.outside() / ("p" + std::to_string(i) + ".png"));
        ASSERT_TRUE(fixtures::writeQuadrantPicture(pictures.back().string(), 40 + int(i), 30));
    }
    const auto ids = libraryAlbum("Holiday", pictures);
    ASSERT_EQ(ids.size(), kDeletions);
    const fs::path upload = container.outside() / "new.png";
    ASSERT_TRUE(fixtures::writeQuadrantPicture(upload.string(), 64, 48));

    std::vector<std::unique_ptr<HttpTestClient>> deletions;
    HttpReply status, uploaded;
    AppRunOptions options;
    options.input = "tab Sharing\n";
    options.signalWhen = "\"http://127.0.0.1:";
    options.timeoutSeconds = 90;
    options.whileRunning = [&](const std::string& output, const std::string&) {
        const uint16_t port = shownSharingPort(output);
        for (size_t i = 0; i < kDeletions; ++i) {
            const std::string name = pictures[i].filename().string();
            const std::string entry = "/Holiday/" + name +
                                      "?type=filesys&asserturl=" + platform::PercentCoding::encodeComponent(ids[i]) +
                                      "&assertname=" + name;
            deletions.push_back(std::make_unique<HttpTestClient>("127.0.0.1", port));
            ASSERT_TRUE(postFormRaw(*deletions.back(), "/Holiday?type=delete&isSystem=1&guid=D",
                                    "sysitems0=" + platform::PercentCoding::encodeComponent(entry)));
        }
    };
    // The console shows the device's question once it is put...
    options.inputOnceSeen = "wait for \"to delete this photo?\" 60\n";
    // ...and then another browser polls and uploads into the library.
    options.thenSteps.push_back({"Alert \"Allow ",
                                 [&](const std::string& output, const std::string&) {
                                     // The deletions past the bound are refused at once: all have come.
                                     sharetest::eventually(
                                         [&] {
                                             return size_t(std::count_if(deletions.begin(), deletions.end(),
                                                                         [](auto& d) { return answered(*d); })) ==
                                                    kDeletions - ShareWork::kMaxQuestions;
                                         },
                                         testSeconds(30));
                                     const uint16_t port = shownSharingPort(output);
                                     HttpTestClient other("127.0.0.1", port);
                                     status = other.get("/?type=status&guid=OTHER");
                                     uploaded = other.request("POST", "/Holiday?type=upload&guid=OTHER&isSystem=1",
                                                              {{"Ajaxupload", "1"}, {"X-File-Name", "new.png"}},
                                                              fixtures::readText(upload));
                                 },
                                 "alert Delete\nwait for \"to delete this photo?\" 60\nquit\n"});
    AppRun r = runAppWith({"--home", container.home().string()}, options);
    EXPECT_EQ(status.status, 200) << "another browser waited for the device's user";
    EXPECT_EQ(uploaded.status, 200) << "the library's change waited for the device's user";
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;

    // One deleted, the one the user allowed; the upload is in.
    auto library = platform::photos::PhotoLibrary::shared();
    std::vector<std::string> left;
    for (const auto& asset : library->fetchAssets()) left.push_back(asset.filename);
    EXPECT_EQ(left.size(), kDeletions) << "one deleted, one uploaded";
    EXPECT_NE(std::find(left.begin(), left.end(), "new.png"), left.end());
    size_t busy = 0, listed = 0, deleted = 0;
    ASSERT_EQ(deletions.size(), kDeletions);
    for (size_t i = 0; i < kDeletions; ++i) {
        const HttpReply reply = deletions[i]->readReply();
        const std::string stem = pictures[i].stem().string();
        const bool gone = std::find(left.begin(), left.end(), pictures[i].filename().string()) == left.end();
        if (reply.status == 503) {
            ++busy;
            EXPECT_TRUE(reply.header("Retry-After")) << "the browser is told to ask again";
            EXPECT_FALSE(gone) << stem;
            continue;
        }
        EXPECT_EQ(reply.status, 200) << stem;
        EXPECT_NE(reply.body.find("'isSystem':1"), std::string::npos) << reply.body;
        ++listed;
        deleted += gone;
        // The listing answered shows what is left.
        EXPECT_EQ(reply.body.find("'name':'" + stem + "'") == std::string::npos, gone) << stem << " " << reply.body;
    }
    EXPECT_EQ(busy, kDeletions - ShareWork::kMaxQuestions);
    EXPECT_EQ(listed, ShareWork::kMaxQuestions);
    EXPECT_EQ(deleted, 1u);
    // Asked one at a time: the second question came once the first was answered (shown by the wait
    // that follows the answer: it may come after the answer's own screen).
    const std::string afterAnswer =
        transcriptAfter(r.output, "wait for \"to delete this photo?\" 60", r.output.find("> alert Delete\n"));
    EXPECT_NE(afterAnswer.find("Alert \"Allow "), std::string::npos) << r.output;
}

// Every zip a browser asks for leaves a record of its progress under the browser's name: posted
// empty under ever new names, the records stay bounded, those of the jobs that ended first going
// first.
TEST_F(ShareHoldsNoThread, ZipRecordsOfNewBrowserNamesStayBoundedTheOldestEndedGoingFirst) {
    constexpr size_t kPosted = ShareZipJobs::kMaxRecords + 44;
    auto name = [](size_t i) {
        std::string digits = std::to_string(i);
        return "Z" + std::string(6 - digits.size(), '0') + digits;
    };
    std::vector<int> zips;
    HttpReply oldest, firstKept, newest;
    AppRun r = run(served([&](uint16_t port) {
        HttpTestClient page("127.0.0.1", port);
        for (size_t i = 0; i < kPosted; ++i)
            zips.push_back(page.request("POST", "/?type=zip&guid=" + name(i),
                                        {{"Content-Type", "application/x-www-form-urlencoded"}}, "")
                               .status);
        oldest = page.get("/?type=status&guid=" + name(kPosted - ShareZipJobs::kMaxRecords - 1));
        firstKept = page.get("/?type=status&guid=" + name(kPosted - ShareZipJobs::kMaxRecords));
        newest = page.get("/?type=status&guid=" + name(kPosted - 1));
    }));
    expectEndedWell(r);
    EXPECT_EQ(zips, std::vector<int>(kPosted, 200));
    // A record dropped reads as no record: ended, nothing to fetch.
    EXPECT_EQ(sharetest::field(oldest.body, "totalSize"), "0") << oldest.body;
    EXPECT_EQ(sharetest::field(oldest.body, "isFinished"), "1") << oldest.body;
    for (const HttpReply* kept : {&firstKept, &newest}) {
        EXPECT_EQ(sharetest::field(kept->body, "totalSize"), std::to_string(ShareZipJobs::kPlaceholderTotal))
            << kept->body;
        EXPECT_EQ(sharetest::field(kept->body, "isFinished"), "1") << kept->body;
    }
}
