// CancelledJobsTest.cpp — the overlay's Cancel in the middle of a long job, in the launched
// application driven through its console: a cancelled delete, paste, zip or extraction still ends
// its way. The selection is emptied and edit mode left (nothing offers to delete the old selection
// again), a cancelled paste is over (the clipboard cleared, Paste disabled; after a cut, every file
// is whole at its source or at the target), and a cancelled
// extraction says on its overlay that it deletes its temporary files and places nothing. Where the
// navigation bar shows a Cancel of its own (the archive browser's root), the console names the
// overlay's by the line it is listed under.
//
// The touch that starts a job is given without letting the main loop run after it, and the Cancel
// once the job has reported some progress. Every report of a job is made to wait for the main
// thread (the test's hook on the job's reports; its steps on the screen wait anyway), so the job is
// still in its middle when the Cancel comes, however quick it is and whatever the machine's load.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/settings/CommonUtil.h"
#include "LaunchedConsole.h"
#include "MediaFixtures.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "ThreadGate.h"
#include "ZipFixtures.h"
#include "archive/screens/ArchiveBrowserService.h"
#include "browser/BrowserServices.h"
#include "browser/FileManagerController.h"
#include "platform/foundation/Container.h"

namespace fs = std::filesystem;

namespace {

// `size` bytes that do not compress.
std::string cancelNoise(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const uint32_t v = random();
        std::memcpy(&bytes[i], &v, 4);
    }
    return bytes;
}

size_t filesIn(const fs::path& folder) {
    size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        n += it->is_regular_file() ? 1 : 0;
    return n;
}

class CancelledJobs;

// One long job cancelled in its middle.
struct CancelCase {
    const char* job;
    std::function<void(const fs::path& docs)> make;    // the Documents it starts from
    std::vector<std::string> before;                   // console commands up to the job's start
    std::function<bool(platform::ui::Driver&)> begin;  // the touch that starts the job
    // Whether the job is in its middle (the screen that runs it is given).
    std::function<bool(CancelledJobs&, FileManagerController&)> midway;
    bool retitles;                             // the overlay says it deletes temporary files
    std::vector<std::string> shown, notShown;  // on the screen once the job has ended
    std::vector<std::string> refused;          // console commands the screen no longer takes
    // Console commands run afterwards, each with a text the screen then shows.
    std::vector<std::pair<std::string, std::string>> then;
    std::function<void(const fs::path& docs)> left;  // what the job left in Documents
    // The console command that cancels, where the overlay's saying so is not looked at: the
    // overlay's Cancel, named by its Busy line where a bar shows a Cancel too.
    const char* cancel = "tap Cancel";
    // The job waits at its first report until the Cancel has come, so it must report its progress
    // to the screen that runs it (a job whose reports went nowhere would end unheld).
    bool heldUntilCancelled = false;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.job; }

class CancelledJobs : public LaunchedConsole, public testing::WithParamInterface<CancelCase> {
protected:
    void SetUp() override {
        LaunchedConsole::SetUp();
        BrowserServices::setArchive(std::make_shared<ArchiveBrowserService>());
        // A job goes on from a report only once the main loop ran: the test holds it there by not
        // running the loop.
        FileManagerJob::setReportHookForTesting([gate = gate_, held = held_](FileManagerJob& job) {
            job.onMain([](FileManagerController&) {});
            if (held->load()) gate->wait();
        });
    }
    void TearDown() override {
        gate_->release();  // no job is left held while the application ends its jobs
        LaunchedConsole::TearDown();
        FileManagerJob::setReportHookForTesting({});
        BrowserServices::reset();
    }

public:
    // The screen on top: of the first tab's stack, or of the stack presented over it.
    std::shared_ptr<FileManagerController> topBrowser() const {
        std::shared_ptr<platform::ui::ViewController> top = delegate_->navController();
        while (top && top->presentedViewController()) top = top->presentedViewController();
        if (auto nav = std::dynamic_pointer_cast<platform::ui::NavigationController>(top))
            top = nav->topViewController();
        return std::dynamic_pointer_cast<FileManagerController>(top);
    }
    platform::ui::Driver& driver() { return driver_; }

protected:
    // A job waits at a report while `held_` is set, until the gate is opened.
    std::shared_ptr<fixtures::ThreadGate> gate_ = std::make_shared<fixtures::ThreadGate>();
    std::shared_ptr<std::atomic<bool>> held_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_P(CancelledJobs, TheJobEndsItsWayAndTheScreenIsBack) {
    const CancelCase& c = GetParam();
    const fs::path docs = platform::Container::documents();
    c.make(docs);
    start();
    for (const auto& line : c.before) ASSERT_TRUE(type(line)) << line << "\n" << transcript_;
    auto browser = topBrowser();
    ASSERT_TRUE(browser) << screen();

    if (c.heldUntilCancelled) held_->store(true);
    ASSERT_TRUE(c.begin(driver())) << screen();
    // A held job is in its middle once its first report has come (the screen's progress is told).
    ASSERT_TRUE(driver().runUntil(
        [&] { return c.midway(*this, *browser) && (!c.heldUntilCancelled || gate_->isReached()); }, testSeconds(30)))
        << "the job never reached its middle\n"
        << screen();
    if (c.retitles) {
        // The Cancel alone, then every turn of the main loop looked at: the overlay shows what the
        // job does about its leftovers before it goes.
        ASSERT_TRUE(driver().tapButton(FileBundleLocalizedString("Cancel")) ||
                    driver().tapButton(BasicLocalizedString("Cancel")))
            << screen();
        gate_->release();
        const std::string title = FileBundleLocalizedString("UserCancelAction");
        const std::string message = FileBundleLocalizedString("Deleting the temporary files");
        EXPECT_TRUE(driver().runUntil(
            [&] {
                const std::string shown = screen();
                return shown.find(title) != std::string::npos && shown.find(message) != std::string::npos;
            },
            testSeconds(30)))
            << "the overlay never said so\n"
            << screen();
    } else {
        ASSERT_TRUE(type(c.cancel)) << transcript_;
        gate_->release();
    }
    ASSERT_TRUE(type("wait idle")) << transcript_;

    const std::string after = screen();
    EXPECT_EQ(after.find("Busy"), std::string::npos) << "the overlay is gone\n" << after;
    EXPECT_EQ(after.find("(editing)"), std::string::npos) << "edit mode is left\n" << after;
    EXPECT_EQ(after.find("Cell *"), std::string::npos) << "nothing stays selected\n" << after;
    for (const auto& text : c.shown) EXPECT_NE(after.find(text), std::string::npos) << text << "\n" << after;
    for (const auto& text : c.notShown) EXPECT_EQ(after.find(text), std::string::npos) << text << "\n" << after;
    for (const auto& line : c.refused) EXPECT_FALSE(type(line)) << line << "\n" << screen();
    for (const auto& [line, text] : c.then) {
        ASSERT_TRUE(type(line)) << transcript_;
        EXPECT_NE(screen().find(text), std::string::npos) << line << ": " << text << "\n" << screen();
    }
    c.left(docs);
}

constexpr int kDeleted = 1000;
constexpr int kCopied = 20;

// The files a paste copies or moves from Source into an empty Target.
void writePasteSources(const fs::path& docs) {
    fs::create_directories(docs / "Target");
    for (int i = 0; i < kCopied; ++i)
        fixtures::writeText(docs / "Source" / ("f" + std::to_string(10 + i) + ".bin"), cancelNoise(512 << 10, i));
}

// An archive of a folder "x" of four files that do not compress, in Documents/Archives.
void writeCancelledArchive(const fs::path& docs) {
    fs::create_directories(docs / "Archives");
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < 4; ++i) entries.push_back({"x/part" + std::to_string(i) + ".bin", cancelNoise(3 << 20, i)});
    ASSERT_TRUE(fixtures::writeStoredZip((docs / "Archives" / "x.zip").string(), entries));
}

const CancelCase kCancelCases[] = {
    {"delete",
     [](const fs::path& docs) {
         fs::create_directories(docs / "Many");
         for (int i = 0; i < kDeleted; ++i) std::ofstream(docs / "Many" / ("f" + std::to_string(1000 + i) + ".txt"));
     },
     {"tap Many", "wait idle", "tap SelectAll.png", "tap Trash"},
     [](platform::ui::Driver& d) { return d.answerAlert("OK"); },
     [](CancelledJobs&, FileManagerController& s) { return s.currentSize() >= 100; },
     false,
     {"[Edit]", "[SelectAll.png]", "[NewFolder.png]"},
     {"[Done]", "[Trash]", "DeselectAll.png"},
     {"tap Trash"},
     {},
     [](const fs::path& docs) {
         const size_t left = filesIn(docs / "Many");
         EXPECT_GT(left, 0u) << "the cancel came before the end";
         EXPECT_LE(left, size_t(kDeleted - 100)) << "what was deleted before the cancel is gone";
     }},
    {"paste",
     writePasteSources,
     {"tap Source", "wait idle", "tap SelectAll.png", "tap Copy.png", "back", "tap Target", "wait idle"},
     [](platform::ui::Driver& d) { return d.tapBarItem("Paste.png"); },
     [](CancelledJobs&, FileManagerController& s) { return s.currentSize() > 0; },
     false,
     {"[Edit]", "[Paste.png](disabled)"},
     {"[Done]"},
     {},
     {},
     [](const fs::path& docs) {
         bool isCopy = true;
         EXPECT_FALSE(CommonUtil::getCopySystemPath(isCopy).has_value()) << "the clipboard is cleared";
         EXPECT_EQ(filesIn(docs / "Target"), 0u) << "a cancelled copy takes back what it made";
         EXPECT_EQ(filesIn(docs / "Source"), size_t(kCopied));
     }},
    {"paste after a cut",
     writePasteSources,
     {"tap Source", "wait idle", "tap SelectAll.png", "tap Cut.png", "back", "tap Target", "wait idle"},
     [](platform::ui::Driver& d) { return d.tapBarItem("Paste.png"); },
     [](CancelledJobs&, FileManagerController& s) { return s.currentSize() > 0; },
     false,
     {"[Edit]", "[Paste.png](disabled)"},
     {"[Done]"},
     {},
     {},
     [](const fs::path& docs) {
         bool isCopy = false;
         EXPECT_FALSE(CommonUtil::getCopySystemPath(isCopy).has_value()) << "the clipboard is cleared";
         // Nothing lost: each file whole, either still at its source or moved to the target.
         for (int i = 0; i < kCopied; ++i) {
             const std::string name = "f" + std::to_string(10 + i) + ".bin";
             const bool atSource = fs::exists(docs / "Source" / name), atTarget = fs::exists(docs / "Target" / name);
             EXPECT_NE(atSource, atTarget) << name << (atSource ? " is at both places" : " is lost");
             const fs::path at = docs / (atSource ? "Source" : "Target") / name;
             EXPECT_TRUE(fixtures::readText(at) == cancelNoise(512 << 10, i)) << at;
         }
         EXPECT_EQ(filesIn(docs / "Source") + filesIn(docs / "Target"), size_t(kCopied)) << "no partial copy stays";
         EXPECT_GT(filesIn(docs / "Source"), 0u) << "the cancel came before the end";
     }},
    {"zip of an album",
     [](const fs::path& docs) {
         fs::create_directories(docs / ".Big");
         ASSERT_TRUE(fixtures::writeQuadrantPicture((docs / ".Big" / "a.jpg").string(), 64, 48));
         for (int i = 0; i < 6; ++i)
             fixtures::writeText(docs / ".Big" / ("clip" + std::to_string(i) + ".mp4"), cancelNoise(3 << 20, i));
     },
     {"tap Edit", "tap \"Big (7)\""},
     [](platform::ui::Driver& d) { return d.tapBarItem("Compression.png"); },
     [](CancelledJobs&, FileManagerController& s) { return s.currentSize() > 0; },
     false,
     {"[Edit]", "\"Big (7)\""},
     {"[Done]", "[Compression.png]"},
     {"tap Compression.png"},
     {},
     [](const fs::path& docs) {
         EXPECT_EQ(fixtures::namesIn(docs), std::vector<std::string>{".Big"}) << "no zip, whole or half";
         EXPECT_EQ(filesIn(docs / ".Big"), 7u);
     }},
    {"extraction",
     writeCancelledArchive,
     {"tap Archives", "wait idle", "tap x.zip"},
     [](platform::ui::Driver& d) { return d.answerAlert("Extract"); },
     [](CancelledJobs& t, FileManagerController& s) {
         return s.currentSize() > 0 && t.screen().find(FileBundleLocalizedString("Extracting")) != std::string::npos;
     },
     true,
     {"[Edit]", "\"x.zip\""},
     {"[Done]"},
     {},
     // Nothing stays selected either: the properties are the folder's, not the archive's.
     {{"tap Action", ""}, {"alert Properties", "\"Name\" | \"Archives\""}, {"tap Cancel", ""}},
     [](const fs::path& docs) {
         EXPECT_EQ(fixtures::namesIn(docs / "Archives"), std::vector<std::string>{"x.zip"}) << "nothing is placed";
     }},
    {"extraction of a selection in the archive browser",
     writeCancelledArchive,
     {"tap Archives", "wait idle", "tap x.zip", "alert \"View File\"", "wait idle", "tap x", "tap Edit",
      "tap SelectAll.png"},
     [](platform::ui::Driver& d) { return d.tapBarItem("Extract"); },
     [](CancelledJobs& t, FileManagerController& s) {
         return s.currentSize() > 0 && t.screen().find(FileBundleLocalizedString("Extracting")) != std::string::npos;
     },
     true,
     {"[Edit]", "\"part0.bin\""},  // the browser stays on what it lists
     {},
     {},
     {},
     [](const fs::path& docs) {
         EXPECT_EQ(fixtures::namesIn(docs / "Archives"), std::vector<std::string>{"x.zip"}) << "nothing is placed";
     }},
    // At the archive browser's root the navigation bar's Cancel closes the browser: the overlay's
    // is named by its line, and the plain title still takes the bar's.
    {"whole extraction at the archive browser's root",
     writeCancelledArchive,
     {"tap Archives", "wait idle", "tap x.zip", "alert \"View File\"", "wait idle"},
     [](platform::ui::Driver& d) { return d.tapBarItem("Extract"); },
     [](CancelledJobs& t, FileManagerController& s) {
         return s.currentSize() > 0 && t.screen().find(FileBundleLocalizedString("Extracting")) != std::string::npos;
     },
     false,
     {"Nav: [Cancel] \"x.zip-", "\"x\""},  // the browser stays open
     {},
     {},
     {{"tap Cancel", "\"x.zip\""}},
     [](const fs::path& docs) {
         EXPECT_EQ(fixtures::namesIn(docs / "Archives"), std::vector<std::string>{"x.zip"}) << "nothing is placed";
     },
     "tap Busy Cancel",
     true},
};

INSTANTIATE_TEST_SUITE_P(EachLongJob, CancelledJobs, testing::ValuesIn(kCancelCases),
                         [](const testing::TestParamInfo<CancelCase>& info) {
                             std::string name;
                             for (const char* p = info.param.job; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

}  // namespace
