// LooseMediaTest.cpp — pictures and videos lying loose in the Documents root are moved into
// ".Default Album" while the album list is on screen: one file after another with its progress
// text and a free name, an unmovable file skipped without starting the chain again, the chain
// stopped when the list leaves the screen and resumed on its return, a second scan merged into
// the running chain, a file found while another job of the list runs moved once that job ended.
#include <gtest/gtest.h>

#include "AlbumScreensFixture.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/ui/UProgressView.h"
#include "photolibrary/PhotoZeltoViewImages.h"
#include "platform/foundation/NotificationCenter.h"

using namespace album_test;

namespace {

class LooseMedia : public AlbumScreens {
protected:
    void SetUp() override {
        AlbumScreens::SetUp();
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            PhotoZeltoManager::kImportToDefaultAlbumNotification, [this](const platform::Notification&) {
                auto overlay = list ? list->activityView() : nullptr;
                progress.push_back(overlay && overlay->msgLbl() ? overlay->msgLbl()->text() : "");
                if (afterFile) afterFile(progress.size());
            });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(token_);
        AlbumScreens::TearDown();
    }
    // Until nothing is left to move and the list is no longer busy.
    bool settle() {
        return driver.runUntil(
                   [&] {
                       return list->pendingLooseMedia() == 0 && !list->isImportingLooseMedia() && !list->isSearching();
                   },
                   30) &&
               (driver.pump(), true);
    }
    std::vector<std::string> in(const std::string& rel) const {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(path(rel), ec))
            if (e.path().filename().string().front() != '.') out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<std::string> progress;
    std::function<void(size_t)> afterFile;
    platform::NotificationCenter::Token token_{};
};

TEST_F(LooseMedia, ThreePicturesMoveOneByOneWithTheirProgressAndFreeNames) {
    picture(".Default Album/a.jpg");
    picture("a.jpg");
    picture("B.PNG");
    picture("c.heic");
    write("notes.txt");
    fs::create_directories(path("Folder"));
    show();
    ASSERT_TRUE(settle());
    EXPECT_EQ(progress, (std::vector<std::string>{"Importing...[0/3]", "Importing...[1/3]", "Importing...[2/3]"}));
    EXPECT_EQ(in(".Default Album"), (std::vector<std::string>{"B.PNG", "a 2.jpg", "a.jpg", "c.heic"}));
    EXPECT_EQ(in(""), (std::vector<std::string>{"Folder", "notes.txt"})) << "neither a text file nor a folder moves";
    for (const char* moved : {"a 2.jpg", "B.PNG"})
        EXPECT_TRUE(
            fs::exists(ThumbnailCache::getThumbFileForPath(path(std::string(".Default Album/") + moved), false, false)))
            << moved;
    EXPECT_TRUE(rowOf("Default Album (4)")) << ::testing::PrintToString(rowTexts(0));
}

TEST_F(LooseMedia, AFileThatCannotMoveIsSkippedAndTheChainEnds) {
    write("empty.jpg", "");
    picture("good.jpg");
    show();
    ASSERT_TRUE(settle());
    EXPECT_EQ(in(""), std::vector<std::string>{"empty.jpg"}) << "an empty file stays";
    EXPECT_EQ(in(".Default Album"), std::vector<std::string>{"good.jpg"});
    const size_t steps = progress.size();
    // Later reloads find the unchanged file again and do not start over.
    for (int i = 0; i < 3; ++i) {
        list->reloadData();
        driver.advance(1);
    }
    EXPECT_EQ(progress.size(), steps);
    EXPECT_FALSE(list->isSearching());
    // Once it has content it moves. The content is a picture: the move makes its thumbnail, and bytes
    // that no picture loader knows send the thumbnailer through every loader it has (ImageMagick's
    // coder modules loaded one by one on first use), which under ThreadSanitizer and a busy machine
    // outlasts the wait; this test is about the chain, not about such bytes.
    picture("empty.jpg");
    list->reloadData();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(fs::exists(path(".Default Album/empty.jpg")));
}

TEST_F(LooseMedia, LeavingTheListStopsAfterTheCurrentFileAndReturningMovesTheRest) {
    picture("a.jpg");
    picture("b.jpg");
    picture("c.jpg");
    afterFile = [&](size_t n) {
        if (n == 1) nav->pushViewController(PhotoZeltoViewImages::instance(), false);
    };
    show();
    driver.runUntil([&] { return !list->isSearching() && progress.size() == 1; }, 30);
    driver.advance(1);
    EXPECT_EQ(progress.size(), 1u);
    EXPECT_EQ(in("").size(), 2u) << "two left for later";
    EXPECT_EQ(in(".Default Album").size(), 1u);
    afterFile = nullptr;
    nav->popViewController(false);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(in("").empty());
    EXPECT_EQ(in(".Default Album"), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
}

TEST_F(LooseMedia, AScanDuringTheChainJoinsIt) {
    picture("a.jpg");
    picture("b.jpg");
    afterFile = [&](size_t n) {
        if (n != 1) return;
        picture("late.jpg");
        list->reloadData();  // a second import while the first runs: its file joins the running one
    };
    show();
    ASSERT_TRUE(settle());
    EXPECT_EQ(in(".Default Album"), (std::vector<std::string>{"a.jpg", "b.jpg", "late.jpg"}));
    EXPECT_EQ(progress.size(), 3u) << "each file once";
}

TEST_F(LooseMedia, AFileFoundWhileAnotherJobOfTheListRunsWaitsForTheJobsEnd) {
    show();
    ASSERT_TRUE(settle());
    picture("late.jpg");
    std::vector<std::string> steps;
    list->startThread(
        [&steps](FileManagerJob& job) {
            // The job's own reload finds the loose file; the mover must not take the job's place.
            job.onMain([&steps](FileManagerController& s) {
                steps.push_back("reload");
                s.reloadData();
            });
            job.onMain([&steps](FileManagerController&) { steps.push_back("closing step"); });
        },
        false, "another job");
    ASSERT_TRUE(driver.runUntil([&] { return steps.size() == 2 && in("").empty(); }, 30))
        << ::testing::PrintToString(steps) << ::testing::PrintToString(in(""));
    ASSERT_TRUE(settle());
    EXPECT_EQ(in(".Default Album"), std::vector<std::string>{"late.jpg"});
    EXPECT_EQ(progress, std::vector<std::string>{"Importing...[0/1]"});
}

}  // namespace
