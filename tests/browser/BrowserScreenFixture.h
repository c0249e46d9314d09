// BrowserScreenFixture.h — a browser screen on a fixture folder, in a window, driven through the
// driver: rows, bar items, sheets and prompts are reached as a finger reaches them. The screen
// records what its hand-out hooks were asked (their own screens come with later work).
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "DocumentsScreenTest.h"
#include "ThreadGate.h"
#include "browser/BrowserServices.h"
#include "browser/FileManagerController.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"

namespace browser_test {

namespace fs = std::filesystem;

// A browser screen that records its hand-outs and can be given extra edit-sheet rows. Its rows
// get no thumbnails: the fixture's pictures are not pictures.
struct Browser : FileManagerController {
    Browser() {
        imageLoader()->setImageMaker([](const std::string&) { return platform::Image(); });
    }

    std::vector<std::string> openedIn;
    std::vector<std::vector<std::string>> shared, imported;
    std::vector<std::string> extraRows;
    std::function<void(Browser&, const std::string&)> onExtraRow;
    int looksRestored = 0;
    int reloads = 0;

    void handOpenIn(const std::shared_ptr<platform::ui::TableViewCell>&, const std::string& path) override {
        openedIn.push_back(path);
    }
    void shareImage() override { shared.push_back(selectedRows()); }
    void importAction() override { imported.push_back(selectedRows()); }
    void addItemToActionSheet(platform::ui::AlertController& sheet) override {
        for (auto& r : extraRows) sheet.addButton(r);
    }
    void checkActionOpenOther(const std::string& title) override {
        if (onExtraRow) onExtraRow(*this, title);
    }
    void restoreSearchState(bool done) override {
        if (done) ++looksRestored;
        FileManagerController::restoreSearchState(done);
    }
    std::shared_ptr<FileManagerController> createFileManager() override { return std::make_shared<Browser>(); }
    void reloadData() override {
        if (platform::RunLoop::isMainThread()) ++reloads;
        FileManagerController::reloadData();
    }
};

// A gate a job waits at until the test opens it.
using Latch = fixtures::ThreadGate;

class BrowserScreenTest : public DocumentsScreenTest {
public:
    void SetUp() override {
        DocumentsScreenTest::SetUp();
        BrowserServices::reset();
    }
    void TearDown() override {
        DocumentsScreenTest::TearDown();
        BrowserServices::reset();
    }
    // A new container and screen for the next case of a table.
    void restart() {
        TearDown();
        screen.reset();
        fresh_.reset();
        fresh_ = std::make_unique<TestContainer>();
        SetUp();
    }
    void folder(const std::string& rel) const { fs::create_directories(path(rel)); }
    // The test's items and screens live in Documents/`name`, a folder that lists everything (the
    // root of Documents shows only albums and archives): path() and show() start there.
    void workIn(const std::string& name) {
        home_ = name;
        docs += "/" + name;
        fs::create_directories(docs);
    }
    static bool exists(const std::string& p) {
        struct stat st;
        return ::lstat(p.c_str(), &st) == 0;
    }

    // The browser on `relative` ("" the root) on screen, in a navigation stack.
    std::shared_ptr<Browser> show(const std::string& relative = "") {
        return show(std::make_shared<Browser>(), relative);
    }
    // The same with a screen of the test's own making.
    template <class T>
    std::shared_ptr<T> show(std::shared_ptr<T> browser, const std::string& relative) {
        browser->setFolder(home_.empty() ? relative : relative.empty() ? home_ : home_ + "/" + relative);
        screen = browser;
        mount(screen);
        return browser;
    }
    std::shared_ptr<Browser> top() const { return std::dynamic_pointer_cast<Browser>(nav->topViewController()); }

    // The row of the item named `name` on the top screen.
    std::optional<platform::ui::IndexPath> rowOf(const std::string& name) const {
        auto s = top();
        for (size_t sec = 0; sec < s->sectionsArray().size(); ++sec)
            for (size_t r = 0; r < s->sectionsArray()[sec].size(); ++r)
                if (FileUtil::getFileName(s->sectionsArray()[sec][r]) == name)
                    return platform::ui::IndexPath{int64_t(sec), int64_t(r)};
        return std::nullopt;
    }
    bool tapItem(const std::string& name) {
        auto ip = rowOf(name);
        bool ok = ip && driver.tapRow(ip->section, ip->row);
        driver.pump();
        return ok;
    }
    // Edit mode, then a tap on each row.
    void select(const std::vector<std::string>& names) {
        ASSERT_TRUE(driver.tapBarItem("Edit")) << driver.dumpScreen();
        for (auto& n : names) ASSERT_TRUE(tapItem(n)) << n << "\n" << driver.dumpScreen();
    }
    // A finger held on the row, where a finger reaches it (the row scrolled into view first).
    bool longPress(const std::string& name) {
        auto ip = rowOf(name);
        bool ok = ip && driver.longPressRow(ip->section, ip->row);
        driver.pump();
        return ok;
    }
    std::vector<std::string> alertButtons() const {
        std::vector<std::string> out;
        if (auto a = driver.topAlert())
            for (int64_t i = 0; i < a->numberOfButtons(); ++i) out.push_back(a->buttonTitleAtIndex(i));
        return out;
    }
    int64_t alertTag() const { return driver.topAlert() ? driver.topAlert()->tag() : 0; }
    std::string alertTitle() const { return driver.topAlert() ? driver.topAlert()->title().value_or("") : ""; }
    std::string alertMessage() const { return driver.topAlert() ? driver.topAlert()->message().value_or("") : ""; }
    bool answer(const std::string& button) {
        bool ok = driver.answerAlert(button);
        driver.pump();
        return ok;
    }
    // Types into the prompt's password field and presses OK.
    bool answerPassword(const std::string& password) {
        if (!driver.typeIntoAlert(0, password)) return false;
        return answer("OK");
    }
    bool waitIdle(double seconds = 10) {
        return driver.runUntil(
            [&] {
                auto t = top();
                return !anyExecuting() && !(t && t->isSearching());
            },
            seconds);
    }

    std::shared_ptr<Browser> screen;
    std::unique_ptr<TestContainer> fresh_;
    std::string home_;  // see workIn
};

}  // namespace browser_test
