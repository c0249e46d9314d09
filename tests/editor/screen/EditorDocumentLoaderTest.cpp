// EditorDocumentLoaderTest.cpp — the editor's reading of its file on its own, in front of a stand-in
// screen that runs the reading as a job of its own frame and records what it is handed: the text
// read at opening with the copy kept in the backup folder, a text read again in another encoding,
// a file that gives no text. The files are real files of the container's Documents.
#include <gtest/gtest.h>

#include <atomic>

#include "Common/Utils/files/FileUtil.h"
#include "EditorCollaboratorFixture.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "app/screens/ScreenJobs.h"
#include "editor/screen/EditorBak.h"
#include "editor/screen/EditorDocumentLoader.h"
#include "platform/foundation/Utf.h"

namespace {

// Each call is recorded as one string in the order it arrives, so comparing `handed` with a list
// checks at once which calls came, what they carried and that no other text, refusal or message
// came with them.
struct LoaderStandInScreen : EditorDocumentLoader::Screen {
    std::shared_ptr<void> owner() override { return alive; }
    std::string documentPath() override { return path; }
    void startReading(std::function<void(ScreenJob&)> body) override {
        // Cleared before the job starts. Cleared after it, the mark of a reading that ended at
        // once could be wiped out, and openAndWait would wait until its time ran out.
        readingEnded_ = false;
        jobs.start<ScreenJob>(std::make_shared<ScreenJob>(), alive, std::move(body), "reading");
    }
    void readingEnded() override { readingEnded_ = true; }
    // The text's own line end stays in the record, so "héllo\n" kept as notes.txt gives "opened
    // héllo\n kept [notes.txt]". Only the copy's file name goes in, which keeps the container's
    // path out of the expected values; no copy shows as "kept []".
    void textOpened(std::u16string text, platform::ui::TextLines, bool replaced, std::string keptCopy) override {
        handed.push_back("opened " + platform::Utf::toUtf8Lenient(text) + (replaced ? " (replaced)" : "") + " kept [" +
                         FileUtil::getFileName(keptCopy) + "]");
    }
    void textReadAgain(std::u16string text, bool replaced) override {
        handed.push_back("again " + platform::Utf::toUtf8Lenient(text) + (replaced ? " (replaced)" : ""));
    }
    void textUnreadable() override { handed.push_back("unreadable"); }
    void tell(const std::string& message) override { handed.push_back("told " + message); }

    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::string path;
    // Atomic, so that the reading's job may set it while the test's wait polls it.
    std::atomic<bool> readingEnded_{false};
    std::vector<std::string> handed;
    ScreenJobs jobs{"LoaderStandInScreen", ScreenJob::Replaced::Dropped};
};

class EditorDocumentLoaderTest : public EditorCollaboratorTest {
protected:
    void SetUp() override {
        EditorCollaboratorTest::SetUp();
        documents = FileUtil::documentDirectory();
    }
    void TearDown() override {
        // The reading uses the stand-in and the loader: it ends before they go.
        screen.jobs.cancel();
        EXPECT_TRUE(driver->runUntil([&] { return !screen.jobs.hasRunningJobs(); }, testSeconds(30)));
        // The wait above still runs on what SetUp built, so the base is torn down after it.
        EditorCollaboratorTest::TearDown();
    }
    std::string write(const std::string& name, const std::string& bytes) {
        fixtures::writeText(documents + "/" + name, bytes);
        return documents + "/" + name;
    }
    // Opens the document at `path` and lets its reading end and land.
    void openAndWait(const std::string& path) {
        screen.path = path;
        screen.handed.clear();
        loader.open();
        // A time-out leaves this function only; the calling test goes on and then fails on what
        // `handed` holds.
        ASSERT_TRUE(driver->runUntil([&] { return screen.readingEnded_.load(); }, testSeconds(30)));
        // The end of the reading is not yet the handing over: this turn of the driver lets what
        // the reading left for the screen arrive before a test looks at `handed`.
        driver->pump();
    }

    std::string documents;
    LoaderStandInScreen screen;
    // Declared after `screen`, to which it is bound: members are destroyed in reverse order, so
    // the loader goes first.
    EditorDocumentLoader loader{screen};
};

// In UTF-8 the bytes E9 and E8 each begin a three-byte sequence, but a space and an "m" follow,
// which cannot continue one. Each byte therefore becomes one U+FFFD.
const std::string kLatin1Cafe = "caf\xE9 cr\xE8me\n";

}  // namespace

TEST_F(EditorDocumentLoaderTest, AReadingDecodesInTheEncodingChosenOrDetectsOne) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::string> encoding;
        std::optional<std::string> text;  // none: nothing read
        std::optional<std::string> used;  // none: any name but the one chosen
        bool replaced;
    };
    // The last case has seven bytes, which do not fill whole two-byte units of UTF-16LE. The
    // reading then falls back to another encoding; its name is left open, as plain ASCII reads the
    // same in many.
    const Case cases[] = {
        {"detected", "gr\xC3\xBC\xC3\x9F dich\n", std::string("Automatic"), "grüß dich\n", std::string("UTF-8"), false},
        {"chosen", kLatin1Cafe, std::string("ISO-8859-1"), "café crème\n", std::string("ISO-8859-1"), false},
        {"UTF-8 chosen never fails", kLatin1Cafe, std::string("UTF-8"), "caf\uFFFD cr\uFFFDme\n", std::string("UTF-8"),
         true},
        {"a chosen one that decodes nothing", "hello!\n", std::string("UTF-16LE"), "hello!\n", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reading = EditorDocumentLoader::read(write("t.txt", c.bytes), c.encoding);
        ASSERT_TRUE(reading.text);
        EXPECT_EQ(platform::Utf::toUtf8Lenient(*reading.text), *c.text);
        ASSERT_TRUE(reading.encoding);
        if (c.used) EXPECT_EQ(*reading.encoding, *c.used);
        else EXPECT_NE(*reading.encoding, *c.encoding);
        EXPECT_EQ(reading.replaced, c.replaced);
    }
    const auto missing = EditorDocumentLoader::read(documents + "/missing.txt", std::string("Automatic"));
    EXPECT_FALSE(missing.text);
    EXPECT_FALSE(missing.encoding);
}

TEST_F(EditorDocumentLoaderTest, OpeningReadsOnTheJobAndKeepsACopyOfTheFileUnlessItIsACopyItself) {
    const std::string inBackups = EditorBak::bakDirectory(true) + "/old.txt";
    fixtures::writeText(inBackups, "kept día 1\n");
    struct Case {
        const char* what;
        std::string path;
        std::vector<std::string> handed;
        std::optional<std::string> encoding;
    };
    const Case cases[] = {
        {"a document", write("notes.txt", "héllo\n"), {"opened héllo\n kept [notes.txt]"}, std::string("UTF-8")},
        {"a copy in the backup folder", inBackups, {"opened kept día 1\n kept []"}, std::string("UTF-8")},
        {"a file that is gone", documents + "/gone.txt", {"unreadable"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An opening leaves the encoding it found in the loader: after the first case that is
        // "UTF-8". Without this reset the next case would start from it instead of from detection.
        loader.setEncoding(std::string(EditorDocumentLoader::kAutomatic));
        openAndWait(c.path);
        EXPECT_EQ(screen.handed, c.handed);
        EXPECT_EQ(loader.encoding(), c.encoding);
    }
    // A copy made of old.txt would show here as a further name, and so would anything kept for the
    // file that is gone.
    EXPECT_EQ(fixtures::namesIn(EditorBak::bakDirectory(false)), (std::vector<std::string>{"notes.txt", "old.txt"}));
}

TEST_F(EditorDocumentLoaderTest, TheEncodingPickedReadsTheFileAgainAndAFailureKeepsTheTextShown) {
    const std::string path = write("cafe.txt", kLatin1Cafe);
    openAndWait(path);
    ASSERT_EQ(screen.handed.size(), 1u);
    struct Case {
        const char* what;
        std::any chosen;  // the picker's notification object
        std::string handed;
        std::optional<std::string> encoding;
    };
    // The order matters. The UTF-8 reading loses the two accented bytes to U+FFFD, so Latin-1 can
    // bring back "café crème" only by reading the file's bytes again, not by converting the text
    // shown.
    const Case cases[] = {
        {"UTF-8", std::string("UTF-8"), "again caf\uFFFD cr\uFFFDme\n (replaced)", std::string("UTF-8")},
        {"Latin-1", std::string("ISO-8859-1"), "again café crème\n", std::string("ISO-8859-1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen.handed.clear();
        loader.encodingChosen(platform::Notification{"USEncodingChangeNotication", c.chosen, {}});
        // Compared without a turn of the driver: the text must have been handed over by the time
        // encodingChosen returns.
        EXPECT_EQ(screen.handed, std::vector<std::string>{c.handed});
        EXPECT_EQ(loader.encoding(), c.encoding);
    }
    ASSERT_TRUE(std::filesystem::remove(path));
    screen.handed.clear();
    loader.readAgain(std::string("UTF-8"));
    ASSERT_EQ(screen.handed.size(), 1u);
    // Only the start is compared, which leaves the message's wording free. With the single entry
    // required above, it also rules out "unreadable" and a second text.
    EXPECT_EQ(screen.handed[0].rfind("told ", 0), 0u) << "nothing replaces the text: " << screen.handed[0];
}
