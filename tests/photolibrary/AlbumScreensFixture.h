// AlbumScreensFixture.h — the album list on screen in a window, driven as a finger drives it, over a
// fixture Documents folder and a device photo library filled on the spot.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "DocumentsScreenTest.h"
#include "MediaFixtures.h"
#include "browser/BrowserServices.h"
#include "photolibrary/PhotoZeltoManager.h"
#include "platform/foundation/Thread.h"
#include "platform/photos/ChangeRequest.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/ui/PhotoLibraryAlerts.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

namespace album_test {

namespace fs = std::filesystem;
namespace photos = platform::photos;

class AlbumScreens : public DocumentsScreenTest {
protected:
    void SetUp() override {
        DocumentsScreenTest::SetUp();
        BrowserServices::reset();
        // The library's questions are put in alerts, as the program with a console puts them.
        photos::PhotoLibrary::setQuestions(std::make_shared<photos::PhotoLibraryAlerts>());
        library = photos::PhotoLibrary::shared();
        ASSERT_TRUE(library);
        library->setAuthorizationStatus(photos::AuthorizationStatus::Authorized);
    }
    void TearDown() override {
        DocumentsScreenTest::TearDown();
        BrowserServices::reset();
        photos::PhotoLibrary::setQuestions(nullptr);
    }

    void picture(const std::string& rel) const {
        fs::create_directories(fs::path(path(rel)).parent_path());
        ASSERT_TRUE(fixtures::writeQuadrantPicture(path(rel), 64, 48)) << rel;
    }
    std::string password(const std::string& rel) const {
        return FileManagerUtil::getFilePassword(path(rel)).value_or("");
    }

    // A picture or video file made for the library, outside Documents.
    std::string mediaFile(const std::string& name, bool video = false) {
        const fs::path dir = container_.home() / "media";
        fs::create_directories(dir);
        const std::string p = (dir / name).string();
        if (video) EXPECT_TRUE(fixtures::writeTestVideo(p, 64, 48, 3));
        else EXPECT_TRUE(fixtures::writeQuadrantPicture(p, 64, 48));
        return p;
    }
    // A library album with new pictures and videos, at the top level or in a folder of albums;
    // answers its identifier.
    std::string libraryAlbum(const std::string& title, int pictures, int videos = 0, const std::string& folder = {}) {
        std::vector<std::string> files;
        for (int i = 0; i < pictures; ++i)
            files.push_back(mediaFile(title.substr(0, 3) + "_p" + std::to_string(++made_) + ".jpg"));
        for (int i = 0; i < videos; ++i)
            files.push_back(mediaFile(title.substr(0, 3) + "_v" + std::to_string(++made_) + ".mp4", true));
        std::string album;
        EXPECT_TRUE(library->performChangesAndWait([&](photos::ChangeRequest& r) {
            album = r.creationRequestForAssetCollectionWithTitle(title, folder);
            std::vector<std::string> assets;
            for (const auto& f : files)
                assets.push_back(f.size() > 4 && f.substr(f.size() - 4) == ".mp4"
                                     ? r.creationRequestForAssetFromVideoAtFileURL(f)
                                     : r.creationRequestForAssetFromImageAtFileURL(f));
            if (!assets.empty()) r.insertAssets(album, assets);
        })) << title;
        return album;
    }
    std::string libraryFolder(const std::string& title) {
        std::string id;
        EXPECT_TRUE(library->performChangesAndWait(
            [&](photos::ChangeRequest& r) { id = r.creationRequestForCollectionListWithTitle(title); }));
        return id;
    }

    // The album list in a navigation stack in a new window, on screen.
    std::shared_ptr<PhotoZeltoManager> show() {
        list = PhotoZeltoManager::instance();
        mount(list);
        return list;
    }
    // The list's covers, made off the main loop, have come and show in their rows.
    void waitForCovers() { ASSERT_TRUE(coversCame()) << "covers still being made"; }
    bool coversCame() {
        auto making = [] {
            const auto names = platform::Thread::runningNames();
            return std::find(names.begin(), names.end(), "album cover") != names.end();
        };
        return driver.runUntil([&] { return !making() && driver.pump() == 0; });
    }

    // The texts of a section's rows as shown (each row brought on screen first). What a row reads
    // off the main loop (a library album's count) is waited for, as the console waits for it.
    std::vector<std::string> rowTexts(int64_t section) {
        std::vector<std::string> out;
        auto t = list->tableView();
        for (int64_t r = 0; r < t->numberOfRowsInSection(section); ++r)
            t->scrollToRowAtIndexPath({section, r}, platform::ui::ScrollPosition::None, false);
        EXPECT_TRUE(coversCame()) << "what the rows read still on its way";
        for (int64_t r = 0; r < t->numberOfRowsInSection(section); ++r) {
            t->scrollToRowAtIndexPath({section, r}, platform::ui::ScrollPosition::None, false);
            auto cell = t->cellForRowAtIndexPath({section, r});
            out.push_back(cell ? cell->textLabel()->text() : "?");
        }
        return out;
    }
    std::string rowPicture(int64_t section, int64_t row) {
        auto t = list->tableView();
        t->scrollToRowAtIndexPath({section, row}, platform::ui::ScrollPosition::None, false);
        auto cell = t->cellForRowAtIndexPath({section, row});
        return cell ? cell->imageView()->image().label() : "";
    }
    std::optional<platform::ui::IndexPath> rowOf(const std::string& text) {
        for (int64_t s = 0; s < 3; ++s) {
            auto texts = rowTexts(s);
            for (size_t r = 0; r < texts.size(); ++r)
                if (texts[r] == text) return platform::ui::IndexPath{s, int64_t(r)};
        }
        return std::nullopt;
    }
    bool tapRow(const std::string& text) {
        auto ip = rowOf(text);
        bool ok = ip && driver.tapRow(ip->section, ip->row);
        driver.pump();
        return ok;
    }
    bool tapDetail(const std::string& text) {
        auto ip = rowOf(text);
        bool ok = ip && driver.tapAccessory(ip->section, ip->row);
        driver.pump();
        return ok;
    }
    bool answer(const std::string& button) {
        bool ok = driver.answerAlert(button);
        driver.pump();
        return ok;
    }
    bool answerPassword(const std::string& text) { return driver.typeIntoAlert(0, text) && answer("OK"); }
    std::string alertText() const {
        auto a = driver.topAlert();
        return a ? a->message().value_or("") : "";
    }
    // Until no screen runs a job, no worker runs (a grid's listing and thumbnails among them) and
    // what they handed over has run.
    bool waitIdle(double seconds = 20) {
        return driver.runUntil(
            [&] {
                if (anyExecuting() || platform::Thread::runningCount() > 0) return false;
                return driver.pump() == 0 && platform::Thread::runningCount() == 0 && !anyExecuting();
            },
            seconds);
    }

    std::shared_ptr<photos::PhotoLibrary> library;
    std::shared_ptr<PhotoZeltoManager> list;
    int made_ = 0;
};

}  // namespace album_test
