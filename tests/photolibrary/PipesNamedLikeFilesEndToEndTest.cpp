// PipesNamedLikeFilesEndToEndTest.cpp — named pipes put into Documents from outside under the names
// of the files the program reads, met by the built program as a user meets them: the local
// documents list and count only what reads as a file, in the app and on the sharing page; in the
// folders the browser lists, every pipe opened by its type (a text, a page, a PDF, a book, a contact
// card, an archive viewed or extracted, a picture, a song, a movie) or handed on (mailed, saved to
// files) is refused at once by its screen, the listings' thumbnails are made without waiting on one,
// the console keeps answering and quit ends the program. A program that waits on a pipe is killed at the run's
// deadline: the wait fails the test rather than holding it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../wifishare/server/ShareServerFixture.h"
#include "AppRunner.h"
#include "HttpTestClient.h"
#include "TestContainer.h"
#include "ZipFixtures.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

// Named pipes at `names` in `folder` (made when missing); nobody ever writes to them.
void makePipes(const fs::path& folder, const std::vector<std::string>& names) {
    fs::create_directories(folder);
    for (const auto& name : names) ASSERT_EQ(::mkfifo((folder / name).c_str(), 0644), 0) << name;
}

}  // namespace

TEST(PipesNamedLikeFilesEndToEnd, TheLocalDocumentsListAndCountOnlyWhatReadsAsAFile) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    makePipes(docs, {"trap.zip", "trap.rar"});
    ASSERT_TRUE(fixtures::writeStoredZipItems((docs / "real.zip").string(), {{"a.txt", "text", 0100644}}));

    AppRun r = runApp({"--home", c.home().string()}, "tap 3.1\nwait idle\nback\nquit\n");
    ASSERT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    const std::string shown = transcriptAfter(r.output, "wait idle");
    EXPECT_NE(shown.find("\"real.zip\""), std::string::npos) << r.output;
    EXPECT_EQ(shown.find("trap"), std::string::npos) << "a pipe is no archive\n" << r.output;
    EXPECT_NE(transcriptAfter(r.output, "back").find("\"Documents (1)\""), std::string::npos) << r.output;

    // The sharing page lists the same local documents, with the same count.
    AppRunOptions options;
    const std::string listening = "listening on 127.0.0.1:";
    options.signalWhenLogged = listening;
    options.signal = SIGTERM;
    std::string root, documents;
    int trapStatus = 0;
    options.whileRunning = [&](const std::string&, const std::string& log) {
        HttpTestClient client("127.0.0.1", uint16_t(std::stoi(log.substr(log.find(listening) + listening.size()))));
        root = client.get("/?type=list&guid=G").body;
        documents = client.get("/PhotoZelto_Local_Document?type=list&guid=G").body;
        trapStatus = client.get("/trap.zip?type=downloadtemp&guid=G").status;
    };
    AppRun page = runAppWith({"--home", c.home().string(), "--no-console", "--log", "info"}, options);
    ASSERT_FALSE(page.timedOut) << page.errors;
    const size_t entry = root.find("'docitems':[{");
    ASSERT_NE(entry, std::string::npos) << root;
    EXPECT_EQ(sharetest::field(root.substr(entry), "count"), "1") << root;
    EXPECT_NE(documents.find("'name':'real'"), std::string::npos) << documents;
    EXPECT_EQ(documents.find("trap"), std::string::npos) << documents;
    EXPECT_EQ(trapStatus, 404);
}

TEST(PipesNamedLikeFilesEndToEnd, EachPipeOpenedByItsTypeIsRefusedAndTheProgramStillQuits) {
    TestContainer c;
    const fs::path docs = platform::Container::documents();
    // Two folders that are no albums, so that the browser lists everything in them.
    makePipes(docs / "Docs",
              {"book.epub", "card.vcf", "manual.pdf", "notes.txt", "page.html", "photos.rar", "photos.zip"});
    makePipes(docs / "Media", {"beach.jpg", "movie.mp4", "song.mp3"});
    const struct {
        const char* what;
        std::string open;     // console lines, in the folder's listing, that open the pipe
        std::string waitFor;  // the text the screen shows once it has refused the pipe
        std::string shown;    // what it then shows, in full
        std::string close;    // console lines back to the listing
    } cases[] = {
        {"a text", "tap notes.txt", "could not be read as text", "could not be read as text", "tap Cancel"},
        {"a web page", "tap page.html", "could not be read as text", "could not be read as text", "tap Cancel"},
        {"a PDF", "tap manual.pdf", "PDF is damaged", "This PDF is damaged", "touch\nwait for Cancel\ntap Cancel"},
        {"a book", "tap book.epub", "book is damaged", "This book is damaged", "tap Cancel"},
        {"a contact card", "tap card.vcf", "could not be opened", "The file could not be opened.", "tap Done"},
        // Mailed without the attachment that could not be read.
        {"a mail", "hold card.vcf\nalert Email", "Subject: card.vcf", "TextField [To]", "tap Cancel"},
        // Not saved, and back at the listing.
        {"a copy saved to files", "hold card.vcf\nalert Sharing\ntap \"Save to Files\"", "Docs(7)",
         "{Button \"Docs(7)\"}", ""},
        {"a zip viewed", "tap photos.zip\nalert \"View File\"", "could not be opened",
         "The archive could not be opened.", "alert OK\ntap Cancel"},
        {"a zip extracted", "tap photos.zip\nalert Extract", "could not be opened", "The archive could not be opened.",
         "alert OK"},
        {"a rar viewed", "tap photos.rar\nalert \"View File\"", "could not be opened",
         "The archive could not be opened.", "alert OK\ntap Cancel"},
        {"a rar extracted", "tap photos.rar\nalert Extract", "could not be opened", "The archive could not be opened.",
         "alert OK"},
        // The picture is looked for and none is there to show: never "(loading)" for good.
        {"a picture", "tap beach.jpg", "beach.jpg", "Picture \"1 of 1 - beach.jpg\"\n",
         "touch\nwait for Cancel\ntap Cancel"},
        {"a song", "tap song.mp3", "Cannot play", "Cannot play this file", "tap Done"},
        // A movie that does not play closes its player at once.
        {"a movie", "tap movie.mp4", "Media(3)", "{Button \"Media(3)\"}", ""},
    };
    // The listing of each folder makes its thumbnails first (the picture's and the movie's among
    // them), and the app is idle before the first tap.
    std::string script = "tap Docs\nwait idle\n";
    for (const auto& k : cases) {
        if (std::string(k.what) == "a picture") script += "back\ntap Media\nwait idle\n";
        script += k.open + "\nwait for \"" + k.waitFor + "\"\n" + (k.close.empty() ? "" : k.close + "\n");
    }
    script += "quit\n";
    // Time enough for every screen to answer, and for a console's wait to fail and say so, should
    // one never come; within the test's own time limit.
    AppRun r = runApp({"--home", c.home().string()}, script, 90);
    ASSERT_FALSE(r.timedOut) << "the program waited on a pipe\n" << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.errors << r.output;
    size_t from = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The case's last opening command, after the one of the case before.
        const std::string command = k.open.substr(k.open.rfind('\n') + 1);
        from = r.output.find("> " + command + "\n", from);
        ASSERT_NE(from, std::string::npos) << r.output;
        const std::string opened = transcriptAfter(r.output, "wait for \"" + k.waitFor + "\"", from++);
        EXPECT_NE(opened.find(k.shown), std::string::npos) << opened;
    }
    // Nothing was made beside them, and they are still what they were.
    for (const auto& folder : {docs / "Docs", docs / "Media"})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(e.path()))) << e.path();
}
