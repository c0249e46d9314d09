// ShareStopEndToEndTest.cpp — in the built program: a browser deletes a library picture over Wi-Fi,
// and the device's question "Allow ... to delete this photo?" is still open when the user leaves
// the application, quits it, or the program is told to stop without a console. The share server's
// stop ends the request's wait for the answer (the question goes, nothing is deleted), so the
// program goes on or ends instead of hanging; without a console nobody could answer, and the
// question is answered "Don't Allow" at once. Each run has a deadline: a program that hangs is
// killed there and the test fails. However the program leaves, the browser's request is answered
// before the server stops, as a refused deletion is answered.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <thread>

#include "AppRunner.h"
#include "Common/Utils/photos/UPickPhotoUtil.h"
#include "HttpTestClient.h"
#include "MediaFixtures.h"
#include "TestContainer.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/photos/PhotoLibrary.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kQuestion = "to delete this photo?";

struct ShareStop : ::testing::Test {
    TestContainer container;
    std::string assetId;

    // The library album Holiday with one picture, sun.jpg; access to the library granted.
    void SetUp() override {
        auto library = platform::photos::PhotoLibrary::shared();
        ASSERT_TRUE(library);
        library->setAuthorizationStatus(platform::photos::AuthorizationStatus::Authorized);
        auto holiday = UPickPhotoUtil::createAlbum("Holiday");
        ASSERT_TRUE(holiday);
        const fs::path picture = container.outside() / "sun.jpg";
        ASSERT_TRUE(fixtures::writeQuadrantPicture(picture.string(), 64, 48));
        auto added = UPickPhotoUtil::addAssetToGroupWithURL(picture.string(), &*holiday);
        ASSERT_TRUE(added && !added->empty());
        assetId = added->front().localIdentifier;
    }

    size_t picturesInLibrary() const { return platform::photos::PhotoLibrary::shared()->fetchAssets().size(); }

    // The page's delete of the picture, sent to the server at `port`.
    HttpReply deletePicture(uint16_t port) const {
        HttpTestClient client("127.0.0.1", port);
        const std::string entry =
            "/Holiday/sun.jpg?type=filesys&asserturl=" + platform::PercentCoding::encodeComponent(assetId) +
            "&assertname=sun.jpg";
        return client.request("POST", "/Holiday?type=delete&isSystem=1",
                              {{"Content-Type", "application/x-www-form-urlencoded"}},
                              "sysitems0=" + platform::PercentCoding::encodeComponent(entry));
    }

    // A script that shows the Sharing tab's address, has the picture deleted from the page once it
    // shows (`whileRunning`), waits for the device's question and then runs `then`.
    AppRun runWithQuestionOpen(const std::string& then, HttpReply& reply) {
        AppRunOptions options;
        options.script =
            "tab Sharing\nwait for \"http://127.0.0.1:\" 60\nwait for \"" + std::string(kQuestion) + "\" 60\n" + then;
        options.signalWhen = "\"http://127.0.0.1:";
        options.whileRunning = [&](const std::string& output, const std::string&) {
            if (uint16_t port = shownSharingPort(output)) reply = deletePicture(port);
        };
        return runAppWith({"--home", container.home().string()}, options);
    }
};

// The request was answered before the server stopped, as a refused deletion is: with the album's
// listing, which still holds the picture.
void expectNotDeleted(const HttpReply& reply) {
    EXPECT_EQ(reply.status, 200) << "the browser got an answer";
    EXPECT_NE(reply.body.find("'isSystem':1"), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find("'name':'sun'"), std::string::npos) << reply.body;
}

}  // namespace

TEST_F(ShareStop, LeavingTheAppWhileTheDeletionQuestionIsOpenDismissesItAndDeletesNothing) {
    HttpReply reply;
    AppRun r = runWithQuestionOpen("background\nwait gone \"" + std::string(kQuestion) +
                                       "\" 30\nforeground\ntab Photos\nwait for \"Holiday(1)\" 30\n",
                                   reply);
    ASSERT_FALSE(r.timedOut) << "the program hung once it went to the background\n" << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
    EXPECT_NE(transcriptAfter(r.output, "wait for \"" + std::string(kQuestion) + "\" 60").find(kQuestion),
              std::string::npos)
        << "the question was open when the user left\n"
        << r.output;
    expectNotDeleted(reply);
    EXPECT_EQ(picturesInLibrary(), 1u);
}

TEST_F(ShareStop, QuittingWhileTheDeletionQuestionIsOpenEndsTheProgramAndDeletesNothing) {
    HttpReply reply;
    AppRun r = runWithQuestionOpen("quit\n", reply);
    ASSERT_FALSE(r.timedOut) << "the program hung on quit\n" << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output;
    expectNotDeleted(reply);
    EXPECT_EQ(picturesInLibrary(), 1u);
}

TEST_F(ShareStop, WithoutAConsoleTheDeletionIsRefusedAtOnceAndSigtermEndsTheProgram) {
    HttpReply first, second;
    AppRunOptions options;
    const std::string listening = "listening on 127.0.0.1:";
    options.signalWhenLogged = listening;
    options.whileRunning = [&](const std::string&, const std::string& log) {
        const uint16_t port = uint16_t(std::stoi(log.substr(log.find(listening) + listening.size())));
        first = deletePicture(port);
        second = deletePicture(port);
    };
    options.signal = SIGTERM;
    AppRun r = runAppWith(
        {"--home", container.home().string(), "--no-console", "--photo-access", "yes", "--log", "info"}, options);
    ASSERT_FALSE(r.timedOut) << "the program did not end on SIGTERM\n" << r.errors;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    for (const HttpReply* reply : {&first, &second}) {
        EXPECT_EQ(reply->status, 200) << "the request was answered, as refused";
        EXPECT_NE(reply->body.find("'name':'sun'"), std::string::npos) << reply->body;
    }
    const std::string refused = "refused (\"Don't Allow\")";
    const size_t said = r.errors.find(refused);
    EXPECT_NE(said, std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find(refused, said + 1), std::string::npos) << "said once\n" << r.errors;
    EXPECT_EQ(picturesInLibrary(), 1u);
}

TEST_F(ShareStop, SigtermWhileTheDeletionQuestionIsOpenAnswersTheRequestAndEndsTheProgram) {
    HttpReply reply;
    std::thread browser;
    AppRunOptions options;
    // The console waits for what never shows: only the signal ends the program.
    options.script = "tab Sharing\nwait for \"http://127.0.0.1:\" 60\nwait for \"" + std::string(kQuestion) +
                     "\" 60\nwait for \"a screen that never shows\" 600\n";
    options.signalWhen = "\"http://127.0.0.1:";
    // The screen's line of the question (the script's own lines name it too).
    options.signalAfter = "Alert \"Allow ";
    options.whileRunning = [&](const std::string& output, const std::string&) {
        if (uint16_t port = shownSharingPort(output))
            browser = std::thread([this, &reply, port] { reply = deletePicture(port); });
    };
    options.signal = SIGTERM;
    AppRun r = runAppWith({"--home", container.home().string()}, options);
    if (browser.joinable()) browser.join();
    ASSERT_FALSE(r.timedOut) << "the program did not end on SIGTERM\n" << r.output;
    EXPECT_NE(r.output.find("PhotoZelto stopped."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Alert \"Allow "), std::string::npos) << "the question was open\n" << r.output;
    expectNotDeleted(reply);
    EXPECT_EQ(picturesInLibrary(), 1u);
}
