// The archive half of the browser as a user meets it: an archive tapped in the browser offers the
// extraction sheet; "Extract" places the result beside the archive under a free name, "Extract
// As..." in the chosen folder; enciphered zips ask for their password and ask again on a wrong one
// before anything is written; a cancelled extraction leaves nothing behind; a selection zips into
// the shown folder.
#include "TestFiles.h"
#include "archive/screens/ArchiveBrowserService.h"

#include "../../browser/BrowserScreenFixture.h"
#include "../ArchiveFixtures.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/TempDirectoryUtil.h"
#include "archive/core/UZipArchive.h"
#include "archive/core/ZipBase.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"

using namespace browser_test;

namespace {

std::vector<std::string> localized(std::initializer_list<const char*> keys) {
    std::vector<std::string> out;
    for (auto k : keys) out.push_back(FileBundleLocalizedString(k));
    return out;
}

// Presses the overlay's Cancel once the first block of an extraction was reported, in the middle
// of a large entry.
struct CancelOnFirstBlock : IActionProgress {
    std::weak_ptr<FileManagerController> screen;
    std::atomic<int> blocks{0};
    std::shared_ptr<platform::Thread> job;  // the thread that reported the first block
    void progressFinished(uint64_t) override {
        if (blocks++ == 0) {
            job = platform::Thread::current();
            platform::performOnMain(
                [s = screen.lock()] {
                    if (s) s->cancelAction();
                },
                true);
        }
    }
};

class ArchiveActionsTest : public BrowserScreenTest {
public:
    void SetUp() override {
        BrowserScreenTest::SetUp();
        workIn("Files");
        BrowserServices::setArchive(std::make_shared<ArchiveBrowserService>());
    }
    // A zip in Documents made of the items `rels` (created under a work folder with their text).
    void makeZip(const std::string& zipName, const std::vector<std::pair<std::string, std::string>>& items) {
        const fs::path work = fs::path(FileUtil::documentDirectory()).parent_path() / "zipwork" / zipName;
        std::vector<std::string> tops;
        for (auto& [rel, text] : items) {
            fs::path p = work / rel;
            if (rel.back() == '/') {
                fs::create_directories(p);
            } else {
                fs::create_directories(p.parent_path());
                std::ofstream(p, std::ios::binary) << text;
            }
            std::string top = rel.substr(0, rel.find('/'));
            if (std::find(tops.begin(), tops.end(), (work / top).string()) == tops.end())
                tops.push_back((work / top).string());
        }
        ASSERT_TRUE(ZipBase::zipFilesWithParentRelative(tops, nullptr, path(zipName)));
    }
    void extract(const std::string& archive) {
        ASSERT_TRUE(tapItem(archive)) << driver.dumpScreen();
        ASSERT_EQ(alertButtons(), localized({"Extract", "Extract As...", "View File", "Cancel"}))
            << driver.dumpScreen();
        ASSERT_TRUE(answer(FileBundleLocalizedString("Extract")));
    }
    bool waitPrompt() {
        return driver.runUntil([&] { return alertTag() == FileManagerController::kArchivePasswordTag; }, 20);
    }
    std::set<std::string> scratchLeft() const { return fixtures::pathsBelow(TempDirectoryUtil::archiveDirectory()); }
};

}  // namespace

TEST_F(ArchiveActionsTest, ExtractPlacesTheResultBesideTheArchiveUnderAFreeName) {
    makeZip("one.zip", {{"a.txt", "alpha"}});
    makeZip("photos.zip", {{"x/", ""}, {"x/in.txt", "in"}, {"y.txt", "why"}});
    makeZip("backup.tar.zip", {{"p.txt", "p"}, {"q.txt", "q"}});
    show();
    for (int round = 0; round < 2; ++round) {
        extract("one.zip");
        ASSERT_TRUE(waitIdle(30));
        extract("photos.zip");
        ASSERT_TRUE(waitIdle(30));
    }
    extract("backup.tar.zip");
    ASSERT_TRUE(waitIdle(30));
    EXPECT_EQ(fixtures::readText(path("a.txt")), "alpha");
    EXPECT_EQ(fixtures::readText(path("a 2.txt")), "alpha");
    for (const char* f : {"photos", "photos 2"})
        EXPECT_EQ(fixtures::pathsBelow(path(f)), (std::set<std::string>{"x", "x/in.txt", "y.txt"})) << f;
    // Several items go into a folder named after the archive, an inner "tar" name left out.
    EXPECT_EQ(fixtures::pathsBelow(path("backup")), (std::set<std::string>{"p.txt", "q.txt"}));
    EXPECT_FALSE(driver.topAlert()) << alertMessage();
    EXPECT_TRUE(driver.runUntil([&] { return scratchLeft().empty(); }, 10)) << testing::PrintToString(scratchLeft());
    // The listing shows the placed result.
    EXPECT_TRUE(rowOf("photos 2"));
}

TEST_F(ArchiveActionsTest, ExtractAsPlacesTheResultInTheChosenFolder) {
    makeZip("one.zip", {{"a.txt", "alpha"}});
    folder("dest");
    write("dest/a.txt", "there already");
    show();
    ASSERT_TRUE(tapItem("one.zip"));
    ASSERT_TRUE(answer(FileBundleLocalizedString("Cancel")));
    // The folder picker's answer for "Extract As...".
    screen->selectedRows() = {path("one.zip")};
    screen->selectDirectory("/Files/dest", 0);  // Documents-relative
    ASSERT_TRUE(waitIdle(30));
    EXPECT_EQ(fixtures::pathsBelow(path("dest")), (std::set<std::string>{"a.txt", "a 2.txt"}));
    EXPECT_EQ(fixtures::readText(path("dest/a 2.txt")), "alpha");
    EXPECT_FALSE(fs::exists(path("a.txt")));
}

TEST_F(ArchiveActionsTest, EncipheredZipsAskAgainOnAWrongPasswordBeforeWritingAnything) {
    for (const char* fixture : {"zipcrypto.zip", "aes256.zip"}) {
        restart();
        BrowserServices::setArchive(std::make_shared<ArchiveBrowserService>());
        fs::copy_file(archive_fixtures::path(fixture), path(fixture));
        show();
        extract(fixture);
        ASSERT_TRUE(waitPrompt()) << fixture << driver.dumpScreen();
        EXPECT_EQ(alertTitle(), fixture);
        ASSERT_TRUE(answerPassword("wrong"));
        ASSERT_TRUE(waitPrompt()) << fixture << driver.dumpScreen();
        EXPECT_EQ(fixtures::pathsBelow(docs), (std::set<std::string>{fixture})) << fixture;
        EXPECT_EQ(screen->noticeLbl() ? screen->noticeLbl()->text() : "", FileBundleLocalizedString("PasswordIsError"));
        ASSERT_TRUE(answerPassword("secret"));
        ASSERT_TRUE(waitIdle(30)) << fixture;
        const std::string out = fs::path(fixture).stem().string();
        EXPECT_EQ(fixtures::readText(path(out + "/secret.txt")), [] {
            std::string s;
            for (int i = 0; i < 50; ++i) s += "the secret text\n";
            return s;
        }()) << fixture;
        EXPECT_EQ(fixtures::readText(path(out + "/inner/more.txt")), "more secret\n") << fixture;
        EXPECT_FALSE(driver.topAlert()) << fixture << " " << alertMessage();
    }
    // Cancel at the prompt ends the flow: nothing written, no alert.
    restart();
    BrowserServices::setArchive(std::make_shared<ArchiveBrowserService>());
    fs::copy_file(archive_fixtures::path("aes128.zip"), path("aes128.zip"));
    show();
    extract("aes128.zip");
    ASSERT_TRUE(waitPrompt());
    ASSERT_TRUE(answer(FileBundleLocalizedString("Cancel")));
    ASSERT_TRUE(waitIdle(30));
    EXPECT_EQ(fixtures::pathsBelow(docs), (std::set<std::string>{"aes128.zip"}));
    EXPECT_FALSE(driver.topAlert()) << alertMessage();
}

TEST_F(ArchiveActionsTest, ErrorsOtherThanCancelAreShown) {
    fs::copy_file(archive_fixtures::path("truncated.zip"), path("truncated.zip"));
    fs::copy_file(archive_fixtures::path("crc.zip"), path("crc.zip"));
    show();
    extract("truncated.zip");
    ASSERT_TRUE(waitIdle(30));
    ASSERT_TRUE(driver.runUntil([&] { return bool(driver.topAlert()); }, 10));
    EXPECT_EQ(alertMessage(), BasicLocalizedString("Failed to open archive file"));
    ASSERT_TRUE(answer("OK"));
    EXPECT_EQ(fixtures::pathsBelow(docs), (std::set<std::string>{"truncated.zip", "crc.zip"}));
    // Damaged data: what was sound is placed, the damaged file is not, and the user is told which.
    extract("crc.zip");
    ASSERT_TRUE(waitIdle(30));
    ASSERT_TRUE(driver.runUntil([&] { return bool(driver.topAlert()); }, 10));
    EXPECT_EQ(alertMessage(), BasicLocalizedString("Archive issues") + "\nNot extracted: “damaged.txt”.");
}

TEST_F(ArchiveActionsTest, ACancelledExtractionLeavesNothingHalfWritten) {
    std::string big(6 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 7919) >> 9);
    makeZip("big.zip", {{"big.bin", big}, {"after.txt", "after"}});
    show();
    auto* state = ArchiveBrowserService::stateOf(screen->archiveScreen());
    ASSERT_TRUE(state);
    auto cancel = std::make_shared<CancelOnFirstBlock>();
    cancel->screen = screen;
    state->setProgress(cancel);
    extract("big.zip");
    ASSERT_TRUE(waitIdle(30));
    ASSERT_GE(cancel->blocks.load(), 1);
    // The cancelled job ends on its own after the screen stopped listening to it: what it left
    // is looked at once its thread has ended.
    ASSERT_TRUE(cancel->job);
    ASSERT_TRUE(driver.runUntil([&] { return cancel->job->isFinished(); }, 60));
    EXPECT_EQ(scratchLeft(), std::set<std::string>{});
    EXPECT_EQ(fixtures::pathsBelow(docs), (std::set<std::string>{"big.zip"}));
    EXPECT_FALSE(driver.topAlert()) << alertMessage();
}

TEST_F(ArchiveActionsTest, ZippingASelectionWritesANewZipInTheShownFolder) {
    write("a.txt", "first");
    write("b.txt", "second");
    write("a.zip", "not ours");
    show();
    select({"a.txt", "b.txt"});
    ASSERT_TRUE(driver.tapBarItem("Action"));
    ASSERT_TRUE(answer(FileBundleLocalizedString("Zip")));
    ASSERT_TRUE(waitIdle(30));
    EXPECT_EQ(screen->noticeLbl() ? screen->noticeLbl()->text() : "", FileBundleLocalizedString("ZipSucceefully"));
    EXPECT_EQ(fixtures::readText(path("a.zip")), "not ours");
    ASSERT_TRUE(fs::exists(path("a 2.zip")));
    auto root = ZipEntry::rootEntry();
    UZipArchive zip(path("a 2.zip"), root, {}, std::nullopt);
    zip.listFiles();
    std::set<std::string> names;
    for (auto& c : root->children()) names.insert(c->name());
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(rowOf("a 2.zip"));
    EXPECT_FALSE(screen->isEditing());
}
